/*
 * Supplies the building blocks of printable HTML pages: the opening, the heading, the closing
 * table rows, value texts and the split of a page at its forced breaks. appendHead() has to come
 * first on a page, because it records headLength from the text's current size; part() later
 * repeats that opening in front of each piece after a break. Rows looks up column positions once,
 * and value() then uses them on records fetched by record().
 */
#include "console/ReportPage.h"

#include "data/HtmlExport.h"
#include "data/ResultRows.h"
#include "console/NumberText.h"

namespace reportpages {

QStringList parts(const Page& page)
{
    QStringList out;
    const qsizetype count = partCount(page);
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out << part(page, i);
    return out;
}

qsizetype partCount(const Page& page)
{
    return page.pageBreaks.size() + 1;
}

QString part(const Page& page, qsizetype index)
{
    const QStringView text(page.text);
    const qsizetype breaks = page.pageBreaks.size();
    // An index equal to the number of breaks is valid: it is the piece after the last break.
    if (index < 0 || index > breaks)
        return {};
    if (breaks == 0)
        return page.text;
    if (index == 0)
        return text.left(page.pageBreaks.first()).toString();
    // Starts behind the marker, so the piece does not carry the forced break itself. With breaks
    // at 500 and 900 and a marker of 27 characters, part 1 is the opening plus [527, 900) and part
    // 2 the opening plus everything from 927.
    const qsizetype from = page.pageBreaks.at(index - 1) + kPageBreak.size();
    const qsizetype to = index < breaks ? page.pageBreaks.at(index) : text.size();
    return text.left(page.headLength).toString().append(text.mid(from, to - from));
}

void appendHead(Page& page, QStringView title, QStringView heading, const QList<QStringView>& styles)
{
    QString& out = page.text;
    out += u"<html><head><title>";
    out += title;
    out += u" - Scrutor2020</title>";
    out += kMeta;
    out += u"<style>";
    for (const QStringView style : styles)
        out += style;
    out += u"</style></head><body><body bgcolor='#FFFFFF' text='#000000' cellspacing='0' cellpadding='0'><center>";
    // Taken before the heading is added, so later parts repeat the styles but not the heading
    // block.
    page.headLength = out.size();
    appendHeading(out, heading);
    out += u"<br>";
}

void appendHeading(QString& out, QStringView heading)
{
    out += u"<table width='100%' height='60' cellspacing='0' cellpadding='0' style='border:1px solid #000000'>"
           u" <tr> <td align='center' colspan='4'>      <table border='0' cellspacing='0' cellpadding='0'>        "
           u"<tr><td class='title'>&nbsp;";
    out += heading;
    out += u"&nbsp;</td></tr>      </table>    </td>  </tr></table>";
}

void appendTotalRows(QString& out, const CheckStates& box, const TotalColumns& c, const Totals& t)
{
    // The sign test must come first: -1 marks a column the table lacks and would index outside the
    // array.
    const auto on = [&](int column) { return column >= 0 && box[size_t(column)]; };
    const auto number = [&](qint64 value) { out += QString::number(value); };
    int s = 0;
    for (const int n : c.names)
        s += on(n);
    // Width of the label in the ratio row: it covers the number, name and install cells, so the
    // percentages land under the right and copies columns. With all of them on, s is 3 and r is 5.
    const int r = int(on(c.number)) + s + int(on(c.install));

    out += u"<tr height='30'>";
    if (on(c.number))
        out += u"<td align='center'><b>합 계</td>";
    if (s > 0) {
        out += u"<td align='center' colspan = ";
        number(s);
        out += u"><b>총 ";
        number(t.pcs);
        out += u"대 PC ";
        number(t.programs);
        out += u" 종 SW ";
        number(t.installed);
        out += u"개</td>";
    }
    const std::pair<int, qint64> counts[3] = {
        {c.install, t.installed}, {c.right, t.licensed}, {c.copies, t.installed - t.licensed}};
    for (const auto& [column, value] : counts) {
        if (on(column)) {
            out += u"<td align='center'><b>";
            number(value);
            out += u"</td>";
        }
    }
    if (on(c.money)) {
        out += u"<td align='center' colspan = 2><b>";
        out += numbertext::money(t.amount);
        out += u"</td>";
    }
    if (on(c.remark))
        out += u"<td >&nbsp;</td>";
    out += u"</tr>";

    // The copied share: (I - R) * 100 as an integer, divided by I; none without installations.
    const double copied =
        t.installed == 0 ? 0 : double((t.installed - t.licensed) * 100) / double(t.installed);
    out += u"<tr height='30'>";
    if (r > 0) {
        out += u"<td align='center' colspan = ";
        number(r);
        out += u"><b>비 율</td>";
    }
    if (on(c.right)) {
        out += u"<td align='center'><b>";
        // Derived from the copied share so that both add up to 100. With 8 installed and 5
        // licensed, copied is 300 / 8 = 37.5, giving "62.50%" here and "37.50%" below. Without
        // installations the texts are "100.00%" and "0.00%".
        out += numbertext::fixed(100 - copied, 2);
        out += u"%</td>";
    }
    if (on(c.copies)) {
        out += u"<td align='center'><b>";
        out += numbertext::fixed(copied, 2);
        out += u"%</td>";
    }
    if (on(c.money))
        out += u"<td colspan=2>&nbsp;</td>";
    if (on(c.remark))
        out += u"<td>&nbsp;</td>";
    out += u"</tr></table>";
}

QString typeText(const QString& swType)
{
    if (swType == u"0" || swType == u"상용")
        return QStringLiteral("상용");
    if (swType == u"폰트")
        return QStringLiteral("폰트");
    return QStringLiteral("-");
}

bool isNonCommercial(const QString& swType)
{
    return swType == u"1" || swType == u"2";
}

QString etcChangeStr(const QString& product)
{
    return product.contains(u"Mac OS") ? QStringLiteral("OS") : QStringLiteral("-");
}

double priceValue(const QString& price)
{
    if (!price.contains(u','))
        return numbertext::decimalPrefix(price);
    // The commas must go first because the number reader stops at one: "1,234.5" would read as 1,
    // but reads as 1234.5 once stripped.
    QString digits = price;
    digits.remove(u',');
    return numbertext::decimalPrefix(digits);
}

void appendEscaped(QString& out, QStringView value)
{
    // Plain text is appended without building a QString. The first special character hands over
    // the whole value, not the rest, which is correct because nothing has been appended by then.
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'') {
            out += HtmlExport::escape(value.toString());
            return;
        }
    }
    out += value;
}

void appendEscapedKeepingBreaks(QString& out, const QString& value)
{
    out += HtmlExport::escapeKeepingBreaks(value);
}

QString memoHtml(const QString& memo)
{
    QString text = memo;
    // Unpacking has to precede escaping, which would otherwise break up the stored tags. Lines are
    // escaped one by one and joined afterwards, so the "<br>" put between them stays markup.
    text.replace(QStringLiteral("<TAB>"), QStringLiteral("\t")).replace(QStringLiteral("<BR>"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = HtmlExport::escape(line);
    return lines.join(QStringLiteral("<br>"));
}

// Keeps a reference, so the table must outlive this object. The count is taken once here and does
// not follow rows added later.
Rows::Rows(const Table& table, const QStringList& fields) : m_table(table), m_count(int32_t(table.getCount()))
{
    for (const QString& f : fields)
        m_columns << table.getFieldIndex(f);
}

QStringList Rows::record(int32_t n) const
{
    return m_table.getAt(n).value_or(QStringList());
}

const QString& Rows::value(const QStringList& record, int field) const
{
    // A `field` outside the list given to the constructor becomes -1 and is treated like a missing
    // column.
    return resultrows::valueAt(record, m_columns.value(field, -1));
}

} // namespace reportpages
