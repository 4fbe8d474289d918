/*
 * Builds two usage reports as HTML text, one with a row per program and one with a table per PC,
 * each returned as a Page. The caller's check states choose the columns, and a column's header and
 * cells test the same flag so that they stay aligned. Both reports read the software table through
 * programs(); the one by PC also gathers the history in a Findings object, which has to be filled,
 * finished and only then queried. That report can be handed on in parts through a callback, which
 * can also stop the build.
 */
#include "console/UsageReports.h"

#include "console/NumberText.h"
#include "data/ResultRows.h"

#include <QHash>

#include <cmath>
#include <span>

namespace reportpages {

namespace {

// Plain digits without separators, which matters because the result also goes into rowspan and
// colspan attributes.
void appendNumber(QString& out, qint64 value)
{
    out += QString::number(value);
}

// One program of "#SWLIST" as the pages read it.
struct Program {
    // programs() fills these members by position, so their order matters there. The price stays
    // text until a page calls priceValue().
    QString id, company, product, swType, price;
    int32_t install = 0, right = 0;
};

// The positions in this list are the numbers programs() passes to rows.value(); inserting a name
// shifts them.
const QStringList kProgramFields = {QStringLiteral("ID"),      QStringLiteral("COMPANY"),
                                    QStringLiteral("PRODUCT"), QStringLiteral("SW_TYPE"),
                                    QStringLiteral("INSTALL_CNT"), QStringLiteral("RIGHT_CNT"),
                                    QStringLiteral("PRICE")};

QList<Program> programs(const Table& software)
{
    const Rows rows(software, kProgramFields);
    QList<Program> out;
    out.reserve(rows.count());
    for (int32_t k = 0; k < rows.count(); ++k) {
        const QStringList r = rows.record(k);
        // The values follow the member order of Program, which is why field 6, PRICE, comes before
        // the two counts in fields 4 and 5.
        out.append(Program{rows.value(r, 0), rows.value(r, 1), rows.value(r, 2), rows.value(r, 3), rows.value(r, 6),
                           resultrows::intValue(rows.value(r, 4)), resultrows::intValue(rows.value(r, 5))});
    }
    return out;
}

} // namespace

// `box` is read at positions 0 to 8. Each switches one column, except 7, which switches two: price
// and amount.
Page usageBySoftware(const Tables& tables, const CheckStates& box)
{
    Page page;
    page.fileName = QStringLiteral("SW별 사용현황.html");
    const QList<Program> list = programs(tables.software);
    QString& out = page.text;
    // A rough size up front spares repeated reallocation while the text grows: 100 programs
    // reserve 42048 characters.
    out.reserve(2048 + list.size() * 400);
    appendHead(page, u"SW별 사용현황", u"SW별 사용현황", {kStyleTd, kStyleTitle, kStyleComment, kStyleTotal});

    // With no column chosen, table and totals are left out and the page is just head and tail; the
    // caller can tell from anyColumn.
    page.anyColumn = std::find(box.begin(), box.end(), true) != box.end();
    if (page.anyColumn) {
        out += u"<table width='100%' cellspacing='0' cellpadding='0' border='1' bordercolordark='white' "
               u"bordercolorlight='black'><tr bgcolor='#E6E6FA' height='50'> ";
        // Entry 7 holds two cells because box[7] also writes two cells in each row below. Changing
        // one without the other would shift the columns after it.
        static constexpr const char16_t* kHeaders[9] = {
            u"<td align='center'>순번</td>",   u"<td align='center'>유형</td>", u"<td align='center'>SW명</td>",
            u"<td align='center'>저작사</td>", u"<td align='center'>설치</td>", u"<td align='center'>정품</td>",
            u"<td align='center'>복제</td>",
            u"<td align='center'>소비자가</td><td align='center'>합계</td>", u"<td align='center'>비고</td>"};
        for (int b = 0; b < 9; ++b)
            if (box[b])
                out += QStringView(kHeaders[b]);
        out += u"</tr>";

        qint64 installed = 0, licensed = 0;
        double amounts = 0;
        for (qsizetype k = 0; k < list.size(); ++k) {
            const Program& p = list[k];
            // With the type column hidden, a non-commercial program is passed over before anything
            // of it is written or summed.
            if (!box[1] && isNonCommercial(p.swType))
                continue;
            // Widened before subtracting, so that extreme 32-bit values cannot overflow. The
            // result can be negative: 3 installed and 5 licensed give -2, and at a price of 1000
            // an amount of -2000.
            const qint64 copies = qint64(p.install) - qint64(p.right);
            const double price = priceValue(p.price);
            const double amount = double(copies) * price;
            out += u"<tr height='30'>";
            if (box[0]) {
                out += u"<td align='center'>";
                // This is the position in the list, not a count of rows written: if the second of
                // three programs is skipped, the numbers shown are 1 and 3.
                appendNumber(out, k + 1);
                out += u" </td>";
            }
            if (box[1]) {
                out += u"<td align='center'>";
                out += typeText(p.swType);
                out += u" </td>";
            }
            if (box[2]) {
                out += u"<td align='center'>";
                appendEscaped(out, p.product);
                out += u" </td>";
            }
            if (box[3]) {
                out += u"<td align='center'>";
                appendEscaped(out, p.company);
                out += u" </td>";
            }
            // The order matches boxes 4, 5 and 6, hence the index b - 4.
            const qint64 counts[3] = {p.install, p.right, copies};
            for (int b = 4; b < 7; ++b) {
                if (box[b]) {
                    out += u"<td align='center'>";
                    appendNumber(out, counts[b - 4]);
                    out += u" </td>";
                }
            }
            if (box[7]) {
                out += u"<td align='right' style='font-sizw:8pt'>";
                out += numbertext::money(price);
                out += u"&nbsp </td><td align='right' style='font-sizw:8pt'>";
                out += numbertext::money(amount);
                out += u"&nbsp</td>";
            }
            if (box[8]) {
                out += u"<td align='center'>";
                out += etcChangeStr(p.product);
                out += u" </td>";
            }
            out += u"</tr>";
            // Reached only for rows that were written, so a skipped program adds to none of these
            // sums.
            installed += p.install;
            licensed += p.right;
            amounts += amount;
        }

        const TotalColumns columns{0, {1, 2, 3}, 4, 5, 6, 7, 8};
        appendTotalRows(out, box, columns,
                        Totals{qint64(tables.users.getCount()), list.size(), installed, licensed, amounts});
    }
    out += kTail;
    return page;
}

namespace {

// One finding of a PC: the program's row and the serial number found.
// The findings of every PC, in file order, kept in a few flat blocks whatever their
// number: a build stopped half-way lets go of them at once, not a block per PC and per
// serial number.
class Findings {
public:
    // `program` is an index into the list made by programs(). The serial is kept as a position,
    // not as a view, because m_text can reallocate while it grows and would leave a view dangling.
    struct Entry {
        qsizetype program;
        qsizetype serialAt, serialLength; // in `m_text`
    };

    // The finding (`program`, `serial`) of the PC with ID `user` (as text).
    void add(const QString& user, qsizetype program, const QString& serial)
    {
        // A PC gets the next free slot with its first finding. The slot indexes the per-PC lists,
        // so m_keyAt, m_keyLength and m_nextOfHash have to grow together.
        qsizetype slot = slotOf(user);
        if (slot < 0) {
            slot = m_keyAt.size();
            const size_t hash = qHash(user);
            // Noted before the ID is appended, since the current length is where the ID will
            // begin.
            m_keyAt << m_text.size();
            m_keyLength << user.size();
            m_text += user;
            const auto head = m_firstOfHash.constFind(hash);
            // Slots with an equal hash form a chain: the new slot points to the previous head, or
            // to -1 as the end, and then becomes the head itself.
            m_nextOfHash << (head == m_firstOfHash.constEnd() ? -1 : head.value());
            m_firstOfHash.insert(hash, slot);
        }
        // The position is again taken before the text is appended. Adding "AB" and then "C" for
        // user "12" to an empty object leaves "12ABC" in m_text, with the serials at 2 and 4.
        m_added << Added{slot, Entry{program, m_text.size(), serial.size()}};
        m_text += serial;
    }
    // Every finding added: grouped by PC, each PC's in file order.
    void finish()
    {
        // A counting sort by slot. For findings of slots 0, 1, 0 the counts, stored one place up,
        // are 0, 2, 1; summing them gives the starts 0, 2, 3. The findings then go to places 0, 2
        // and 1, so slot 0 holds the first and third in the order they were added.
        m_start = QList<qsizetype>(m_keyAt.size() + 1, 0);
        for (const Added& a : m_added)
            ++m_start[a.slot + 1];
        for (qsizetype i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        // A copy serves as the write positions, because of() needs m_start unchanged.
        QList<qsizetype> next = m_start;
        m_entries.resize(m_added.size());
        for (const Added& a : m_added)
            m_entries[next[a.slot]++] = a.entry;
        // Assigning a new list gives the buffer back, where clear() could keep its capacity.
        m_added = QList<Added>();
    }
    // The findings of the PC with ID `user` (after finish()).
    std::span<const Entry> of(const QString& user) const
    {
        const qsizetype slot = slotOf(user);
        // A PC without findings never got a slot; the empty result still lets usageByPc() write a
        // table for it.
        if (slot < 0)
            return {};
        // Two neighbouring starts bound a group: starts 0, 2, 3 give slot 0 two entries and slot 1
        // one. The extra last element of m_start closes the last group.
        return {m_entries.constData() + m_start[slot], size_t(m_start[slot + 1] - m_start[slot])};
    }
    // The view points into m_text, so it holds only while this object lives and no further add()
    // is made.
    QStringView serial(const Entry& e) const { return QStringView(m_text).mid(e.serialAt, e.serialLength); }

private:
    qsizetype slotOf(const QString& user) const
    {
        // Different IDs can have the same hash, so each slot on the chain is also compared by its
        // text.
        const auto head = m_firstOfHash.constFind(qHash(user));
        for (qsizetype slot = head == m_firstOfHash.constEnd() ? -1 : head.value(); slot >= 0;
             slot = m_nextOfHash[slot])
            if (QStringView(m_text).mid(m_keyAt[slot], m_keyLength[slot]) == user)
                return slot;
        return -1;
    }

    struct Added {
        qsizetype slot;
        Entry entry;
    };
    QString m_text; // every ID and serial number, one after another
    QHash<size_t, qsizetype> m_firstOfHash; // an ID's hash: the last PC with it
    QList<qsizetype> m_nextOfHash; // per PC: the one before it with the same hash
    // Per PC: where its ID starts in m_text, and its length.
    QList<qsizetype> m_keyAt, m_keyLength;
    // The findings in file order with their slots, held only until finish() has grouped them into
    // m_entries.
    QList<Added> m_added;
    QList<qsizetype> m_start; // per PC: its first entry, and the end
    QList<Entry> m_entries;
};

void appendMoneyCell(QString& out, double value)
{
    out += u"<td align='right'  style='font-size:8pt'>";
    out += numbertext::money(value);
    out += u"&nbsp;</td>";
}

// Escapes the value itself, so callers pass plain text, not markup.
void appendCentred(QString& out, QStringView value)
{
    out += u"<td align='center' >";
    appendEscaped(out, value);
    out += u"</td>";
}

} // namespace

Page usageByPc(const Tables& tables, const CheckStates& boxes)
{
    // With an empty callback the page is built whole, without interruption.
    return usageByPc(tables, boxes, {});
}

Page usageByPc(const Tables& tables, const CheckStates& box, const std::function<bool(Page&)>& partDone)
{
    Page page;
    page.fileName = QStringLiteral("PC별 사용현황.html");
    const QList<Program> list = programs(tables.software);

    // The first program row of each ID, then one pass over the history: the findings of
    // each PC, keyed by USER_ID as text, in file order.
    QHash<QString, qsizetype> programById;
    programById.reserve(list.size());
    // contains() comes first because insert() would overwrite, leaving the last row of a repeated
    // ID instead of the first.
    for (qsizetype k = 0; k < list.size(); ++k)
        if (!programById.contains(list[k].id))
            programById.insert(list[k].id, k);
    const Rows history(tables.history, {QStringLiteral("USER_ID"), QStringLiteral("SW_ID"), QStringLiteral("SERIAL_NO")});
    Findings findings;
    for (int32_t h = 0; h < history.count(); ++h) {
        const QStringList r = history.record(h);
        // IDs are compared as text here, so "07" does not match "7". A history row whose program
        // is not in the software table is dropped and counts nowhere.
        const auto program = programById.constFind(history.value(r, 1));
        if (program == programById.constEnd())
            continue;
        findings.add(history.value(r, 0), program.value(), history.value(r, 2));
    }
    // Has to run before the loop over the users, as of() depends on the grouping made here.
    findings.finish();

    const Rows users(tables.users, {QStringLiteral("ID"), QStringLiteral("GROUP_NAME"), QStringLiteral("PC_NAME"),
                                    QStringLiteral("USER_NAME"), QStringLiteral("PC_IP")});
    // A reference to page.text, so whatever the callback takes out of the page is gone from `out`
    // as well.
    QString& out = page.text;
    // Built whole, the page is given room for all of it at once; handed on part by part
    // (and let go as it is written), it grows only as far as what is still held.
    if (!partDone)
        out.reserve(4096 + users.count() * 1024 + history.count() * 200);
    appendHead(page, u"PC별 사용현황", u"PC별 사용현황",
               {kStyleTd, kStyleTitle, kStyleComment, kStyleTotal, kStylePageBreak});

    // This page has seven columns, so boxes after the first seven do not count.
    const bool any = std::find(box.begin(), box.begin() + 7, true) != box.begin() + 7;
    page.anyColumn = any;
    qint64 grandCount = 0;
    double grandSum = 0;
    for (int32_t u = 0; u < users.count(); ++u) {
        const QStringList user = users.record(u);
        const std::span<const Findings::Entry> entries = findings.of(users.value(user, 0));
        const qsizetype n = qsizetype(entries.size());
        double sum = 0;
        // Counts the header cells written; the total row derives its colspan from it.
        int c = 0;
        out += u"<table  width='100%' cellspacing='0'  cellpadding='0' border='1' bordercolordark='white' "
               u"bordercolorlight='black'>";
        if (any) {
            static constexpr const char16_t* kHeaders[7] = {
                u"<td align='center'>회사(부서)명</td>", u"<td align='center'>사용자</td>",
                u"<td align='center'>유형</td>",         u"<td align='center'>SW명</td>",
                u"<td align='center'>저작사</td>",       u"<td align='center'>제품시리얼</td>",
                u"<td align='center'>소비자가</td>"};
            out += u"<tr height='30' bgcolor='E6E6FA'>";
            for (int b = 0; b < 7; ++b) {
                if (box[b]) {
                    out += QStringView(kHeaders[b]);
                    ++c;
                }
            }
            out += u" </tr> <tr height='30'>";
            // The spanning cells cover one row per finding and at least one: three findings give
            // 3, none gives 1 for the row of blank cells below.
            const qsizetype m = n == 0 ? 1 : n;
            if (box[0]) {
                out += u"<td align='center' rowspan='";
                appendNumber(out, m);
                out += u"'>";
                appendEscaped(out, users.value(user, 1));
                out += u"</td>";
            }
            if (box[1]) {
                out += u"<td align='center' rowspan='";
                appendNumber(out, m);
                out += u"'>";
                appendEscaped(out, users.value(user, 3));
                out += u"<br>(";
                appendEscaped(out, users.value(user, 2));
                out += u")<br>";
                appendEscapedKeepingBreaks(out, users.value(user, 4));
                out += u"</td>";
            }
            // The first finding shares the row already opened for the spanning cells, which is why
            // the loop further down starts at 1.
            if (n > 0) {
                const Program& p = list[entries[0].program];
                if (box[2])
                    appendCentred(out, typeText(p.swType));
                if (box[3])
                    appendCentred(out, p.product);
                if (box[4])
                    appendCentred(out, p.company);
                if (box[5])
                    appendCentred(out, findings.serial(entries[0]));
                const double price = priceValue(p.price);
                if (box[6])
                    appendMoneyCell(out, price);
                sum = price;
            } else {
                // Blank cells keep the row as wide as the header.
                for (int b = 2; b < 7; ++b)
                    if (box[b])
                        out += u"<td align='center'>&nbsp;</td>";
            }
            out += u"</tr>";
            for (qsizetype e = 1; e < n; ++e) {
                const Program& p = list[entries[e].program];
                out += u"<tr>";
                if (box[2]) {
                    appendCentred(out, typeText(p.swType));
                } else if (isNonCommercial(p.swType)) {
                    continue; // the row stays open and empty; the spanning cells still count it
                }
                if (box[3]) {
                    out += u"<td align='center'>";
                    appendEscaped(out, p.product);
                    out += u"</td>";
                }
                if (box[4])
                    appendCentred(out, p.company);
                if (box[5])
                    appendCentred(out, findings.serial(entries[e]));
                const double price = priceValue(p.price);
                sum += price;
                if (box[6])
                    appendMoneyCell(out, price);
                out += u"</tr>";
            }
        }
        out += u"<tr> <td height='30' colspan='";
        // The price total has a cell of its own: with all seven columns the label spans 6 and the
        // sum takes the seventh. Without the price column the label spans all c.
        appendNumber(out, box[6] ? c - 1 : c);
        out += u"' align='center'><b>합 계 : ";
        appendNumber(out, n);
        out += u"개<b></td>";
        if (box[6]) {
            out += u"<td align='center' ><b>";
            out += numbertext::money(sum);
            out += u"</b></td>";
        }
        out += u"</tr></table>";
        out += u"<table width='100%' cellspacing='0'  cellpadding='0' border='0'><tr><td align='center' "
               u"height='10'></td></tr></table>";
        // Every PC but the last ends with its number and a page break. With three PCs, "-1-" and
        // "-2-" are written here and "-3-" follows the grand total.
        if (u + 1 < users.count()) {
            out += u'-';
            appendNumber(out, u + 1);
            out += u'-';
            // Counted from the start of the whole page, not of the text still held: with textFrom
            // at 5000 and 300 characters held, the position is 5300. It is taken before kPageBreak
            // is appended and so marks where the break begins.
            page.pageBreaks.append(page.textFrom + out.size());
            out += kPageBreak;
            appendHeading(out, u"PC별 사용현황");
            out += u"<br>";
            // A part ends after the heading for the next PC. When the callback returns false, the
            // page comes back without the grand total and the tail. No call follows the last PC,
            // so its text reaches the caller in the returned page.
            if (partDone && !partDone(page))
                return page;
        }
        grandSum += sum;
        grandCount += n;
    }
    out += u"<br><table  width='100%' cellspacing='0'  cellpadding='0' style='border:1px solid #000000' "
           u"bgcolor='#E6E6FA'> <tr> <td height='40' align='center' class='total'>총 합계 : ";
    appendNumber(out, grandCount);
    out += u"개</td>";
    if (box[6]) {
        out += u" <td height='40' align='center' class='total'><b>";
        out += numbertext::money(grandSum);
        out += u"</b></td>";
    }
    out += u"</tr></table>-";
    // The number of the last PC, closing the sequence begun in the loop; without users it reads
    // "-0-".
    appendNumber(out, users.count());
    out += u'-';
    out += kTail;
    return page;
}

} // namespace reportpages
