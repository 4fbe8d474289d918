#include "console/RstExport.h"

#include "console/RstTables.h"
#include "data/ResultRows.h"

#include <QHash>
#include <QList>

#include <algorithm>

using resultrows::intValue;

namespace rstexport {

namespace {

const QString kBr = QStringLiteral("<br>");
const QString kTrEnd = QStringLiteral("</tr>\n\n");
const QString kTableEnd = QStringLiteral("</table>\n");

// Column positions of a table, looked up once.
struct Columns {
    explicit Columns(const TableMulti& table, std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            at.append(table.getFieldIndex(QLatin1String(n)));
    }
    QList<qint64> at;
};

const QString& value(const QStringList& record, qint64 column)
{
    static const QString empty;
    return column >= 0 && column < record.size() ? record.at(qsizetype(column)) : empty;
}

// The first row of each ID text.
QHash<QString, int32_t> rowsById(const TableMulti& table)
{
    QHash<QString, int32_t> rows;
    const qint64 id = table.getFieldIndex(QStringLiteral("ID"));
    const int32_t count = int32_t(table.getCount());
    rows.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        const QString key = value(table.getAt(i).value_or(QStringList()), id);
        if (!rows.contains(key))
            rows.insert(key, i);
    }
    return rows;
}

// "<table><tr><td colspan=11 align=left><bold>a b</td></tr></table>\n\n"
void sectionTitle(HtmlExport& e, const QString& first, const QString& second)
{
    e.raw(QStringLiteral("<table><tr><td colspan=11 align=left><bold>"))
        .raw(first)
        .raw(QStringLiteral(" "))
        .raw(second)
        .raw(QStringLiteral("</td></tr></table>\n\n"));
}

// About the length of either export: a row of markup per installation, a heading and
// a header row per section.
qsizetype sizeHint(const Snapshot& t)
{
    return qsizetype(t.history.getCount()) * 220 + qsizetype(t.software.getCount() + t.users.getCount()) * 500;
}

void numberCell(HtmlExport& e, qsizetype n)
{
    e.raw(QStringLiteral("<tr>")).raw(QStringLiteral("<td>")).raw(QString::asprintf("%03lld", static_cast<long long>(n)))
        .raw(QStringLiteral("</td>"));
}

} // namespace

QString proposedName(bool byPC, const QDateTime& when)
{
    return (byPC ? QStringLiteral("PC별 설치내역_%1_mac") : QStringLiteral("SW별 설치내역_%1_mac"))
        .arg(when.toString(QStringLiteral("yyyy년MM월dd일HH시mm분ss초")));
}

HtmlExport bySoftware(const Snapshot& t)
{
    const Columns sw(t.software, {"ID", "GUBUN", "COMPANY", "PRODUCT"});
    const Columns user(t.users, {"GROUP_NAME", "USER_NAME", "PC_NAME", "PC_IP", "PC_KINDS"});
    const Columns hist(t.history, {"USER_ID", "SW_ID", "EXE_FILE", "PATH", "INSTALL_DATE", "SERIAL_NO"});

    // One pass over the history: its rows per software ID (integer value), in order.
    QHash<int32_t, QList<int32_t>> historyOf;
    const int32_t historyCount = int32_t(t.history.getCount());
    for (int32_t i = 0; i < historyCount; ++i)
        historyOf[intValue(value(t.history.getAt(i).value_or(QStringList()), hist.at[1]))].append(i);
    const QHash<QString, int32_t> userRow = rowsById(t.users);

    HtmlExport e;
    e.reserve(sizeHint(t));
    e.titleTable(QStringLiteral("SW별 설치내역"), 4).raw(kBr);
    static const QStringList headers = {"순번",   "회사(부서)명", "사용자명", "컴퓨터명",   "IP",
                                        "실행파일명", "파일경로",     "설치일",   "제품시리얼", "PC종류"};
    const int32_t softwareCount = int32_t(t.software.getCount());
    for (int32_t s = 0; s < softwareCount; ++s) {
        const QStringList program = t.software.getAt(s).value_or(QStringList());
        if (value(program, sw.at[1]) == QLatin1String("99"))
            continue;
        sectionTitle(e, HtmlExport::escape(value(program, sw.at[2])), HtmlExport::escape(value(program, sw.at[3])));
        e.beginTable().headerRow(headers);
        qsizetype n = 0;
        for (const int32_t h : historyOf.value(intValue(value(program, sw.at[0])))) {
            const QStringList install = t.history.getAt(h).value_or(QStringList());
            const auto u = userRow.constFind(value(install, hist.at[0]));
            const QStringList person = u == userRow.constEnd() ? QStringList() : t.users.getAt(u.value()).value_or(QStringList());
            numberCell(e, ++n);
            e.cell(value(person, user.at[0])).cell(value(person, user.at[1])).cell(value(person, user.at[2]));
            e.raw(QStringLiteral("<td>")).raw(HtmlExport::escapeKeepingBreaks(value(person, user.at[3])))
                .raw(QStringLiteral("</td>"));
            e.cell(value(install, hist.at[2])).cell(value(install, hist.at[3])).cell(value(install, hist.at[4]))
                .cell(value(install, hist.at[5]));
            const bool brand = !person.isEmpty() && intValue(value(person, user.at[4])) == 0;
            e.cell(brand ? QStringLiteral("브랜드") : QString()).raw(kTrEnd);
        }
        e.raw(kTableEnd).raw(kBr);
    }
    return e;
}

HtmlExport byPC(const Snapshot& t)
{
    const Columns sw(t.software, {"GUBUN", "SW_TYPE", "COMPANY", "PRODUCT", "ETC"});
    const Columns user(t.users, {"ID", "USER_NAME", "PC_IP"});
    const Columns hist(t.history, {"USER_ID", "SW_ID", "EXE_FILE", "PATH", "INSTALL_DATE", "SERIAL_NO"});

    // One pass over the history: its rows per user ID (text), in order, each with its
    // software ID's integer value for the order within a user.
    struct Install {
        int32_t swId;
        int32_t row;
    };
    QHash<QString, QList<Install>> historyOf;
    const int32_t historyCount = int32_t(t.history.getCount());
    for (int32_t i = 0; i < historyCount; ++i) {
        const QStringList install = t.history.getAt(i).value_or(QStringList());
        historyOf[value(install, hist.at[0])].append(Install{intValue(value(install, hist.at[1])), i});
    }
    // Sorted once per user, on this copy: the document's order is not touched.
    for (QList<Install>& rows : historyOf)
        std::stable_sort(rows.begin(), rows.end(), [](const Install& a, const Install& b) { return a.swId < b.swId; });
    const QHash<QString, int32_t> softwareRow = rowsById(t.software);

    HtmlExport e;
    e.reserve(sizeHint(t));
    e.meta().titleTable(QStringLiteral("PC별 설치내역"), 4).raw(kBr);
    static const QStringList headers = {"순번",   "구분",     "유형",   "저작권사",   "프로그램명",
                                        "실팽파일명", "파일경로", "설치일", "제품시리얼", "비고"};
    const int32_t userCount = int32_t(t.users.getCount());
    for (int32_t p = 0; p < userCount; ++p) {
        const QStringList person = t.users.getAt(p).value_or(QStringList());
        sectionTitle(e, HtmlExport::escape(value(person, user.at[1])),
                     HtmlExport::escapeKeepingBreaks(value(person, user.at[2])));
        e.beginTable().headerRow(headers);
        qsizetype n = 0;
        for (const Install& i : historyOf.value(value(person, user.at[0]))) {
            const QStringList install = t.history.getAt(i.row).value_or(QStringList());
            const auto s = softwareRow.constFind(value(install, hist.at[1]));
            const QStringList program =
                s == softwareRow.constEnd() ? QStringList() : t.software.getAt(s.value()).value_or(QStringList());
            const bool known = !program.isEmpty();
            numberCell(e, ++n);
            e.cell(value(program, sw.at[0]))
                .cell(known ? rsttables::swTypeText(value(program, sw.at[1])) : QString())
                .cell(value(program, sw.at[2]))
                .cell(value(program, sw.at[3]));
            e.cell(value(install, hist.at[2])).cell(value(install, hist.at[3])).cell(value(install, hist.at[4]))
                .cell(value(install, hist.at[5]));
            const QString& etc = value(program, sw.at[4]);
            e.cell(etc == QLatin1String("-") ? QString() : etc).raw(kTrEnd);
        }
        e.raw(kTableEnd).raw(kBr);
    }
    return e;
}

} // namespace rstexport
