#include "console/RstExport.h"

#include "console/RstTables.h"
#include "data/ResultRows.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <vector>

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

// A value of a record read with TableMulti::values, as a string that refers to the
// table's text (no copy: it lives while the snapshot does); empty when missing.
QString view(const RecordValues& record, qint64 column)
{
    const QStringView v = record.value(qsizetype(column));
    return QString::fromRawData(reinterpret_cast<const QChar*>(v.data()), v.size());
}

// Every record, split once: the users and programs are looked up once per installation.
std::vector<QStringList> splitAll(const TableMulti& table)
{
    std::vector<QStringList> records;
    records.reserve(table.getCount());
    RecordValues values;
    for (qsizetype i = 0; i < table.size(); ++i) {
        table.values(i, values);
        records.push_back(values.toStringList());
    }
    return records;
}

// The first row of each ID text.
QHash<QString, int32_t> rowsById(const std::vector<QStringList>& records, qint64 id)
{
    QHash<QString, int32_t> rows;
    rows.reserve(qsizetype(records.size()));
    for (int32_t i = 0; i < int32_t(records.size()); ++i) {
        const QString& key = value(records[size_t(i)], id);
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
    const int32_t historyCount = int32_t(t.history.size());
    for (int32_t i = 0; i < historyCount; ++i)
        historyOf[intValue(t.history.valueView(i, qsizetype(hist.at[1])))].append(i);
    const std::vector<QStringList> people = splitAll(t.users);
    const QHash<QString, int32_t> userRow = rowsById(people, t.users.getFieldIndex(QStringLiteral("ID")));
    static const QStringList nobody;

    HtmlExport e;
    e.reserve(sizeHint(t));
    e.titleTable(QStringLiteral("SW별 설치내역"), 4).raw(kBr);
    static const QStringList headers = {"순번",   "회사(부서)명", "사용자명", "컴퓨터명",   "IP",
                                        "실행파일명", "파일경로",     "설치일",   "제품시리얼", "PC종류"};
    RecordValues program;
    RecordValues install;
    const int32_t softwareCount = int32_t(t.software.size());
    for (int32_t s = 0; s < softwareCount; ++s) {
        t.software.values(s, program);
        if (program.value(qsizetype(sw.at[1])) == u"99")
            continue;
        sectionTitle(e, HtmlExport::escape(view(program, sw.at[2])), HtmlExport::escape(view(program, sw.at[3])));
        e.beginTable().headerRow(headers);
        qsizetype n = 0;
        for (const int32_t h : historyOf.value(intValue(program.value(qsizetype(sw.at[0]))))) {
            t.history.values(h, install);
            const auto u = userRow.constFind(view(install, hist.at[0]));
            const QStringList& person = u == userRow.constEnd() ? nobody : people[size_t(u.value())];
            numberCell(e, ++n);
            e.cell(value(person, user.at[0])).cell(value(person, user.at[1])).cell(value(person, user.at[2]));
            e.raw(QStringLiteral("<td>")).raw(HtmlExport::escapeKeepingBreaks(value(person, user.at[3])))
                .raw(QStringLiteral("</td>"));
            e.cell(view(install, hist.at[2])).cell(view(install, hist.at[3])).cell(view(install, hist.at[4]))
                .cell(view(install, hist.at[5]));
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
    const int32_t historyCount = int32_t(t.history.size());
    for (int32_t i = 0; i < historyCount; ++i) {
        const QStringView owner = t.history.valueView(i, qsizetype(hist.at[0]));
        historyOf[owner.toString()].append(Install{intValue(t.history.valueView(i, qsizetype(hist.at[1]))), i});
    }
    // Sorted once per user, on this copy: the document's order is not touched.
    for (QList<Install>& rows : historyOf)
        std::stable_sort(rows.begin(), rows.end(), [](const Install& a, const Install& b) { return a.swId < b.swId; });
    const std::vector<QStringList> programs = splitAll(t.software);
    const QHash<QString, int32_t> softwareRow = rowsById(programs, t.software.getFieldIndex(QStringLiteral("ID")));
    static const QStringList none;

    HtmlExport e;
    e.reserve(sizeHint(t));
    e.meta().titleTable(QStringLiteral("PC별 설치내역"), 4).raw(kBr);
    static const QStringList headers = {"순번",   "구분",     "유형",   "저작권사",   "프로그램명",
                                        "실팽파일명", "파일경로", "설치일", "제품시리얼", "비고"};
    RecordValues person;
    RecordValues install;
    const int32_t userCount = int32_t(t.users.size());
    for (int32_t p = 0; p < userCount; ++p) {
        t.users.values(p, person);
        sectionTitle(e, HtmlExport::escape(view(person, user.at[1])),
                     HtmlExport::escapeKeepingBreaks(view(person, user.at[2])));
        e.beginTable().headerRow(headers);
        qsizetype n = 0;
        for (const Install& i : historyOf.value(view(person, user.at[0]))) {
            t.history.values(i.row, install);
            const auto s = softwareRow.constFind(view(install, hist.at[1]));
            const QStringList& program = s == softwareRow.constEnd() ? none : programs[size_t(s.value())];
            const bool known = !program.isEmpty();
            numberCell(e, ++n);
            e.cell(value(program, sw.at[0]))
                .cell(known ? rsttables::swTypeText(value(program, sw.at[1])) : QString())
                .cell(value(program, sw.at[2]))
                .cell(value(program, sw.at[3]));
            e.cell(view(install, hist.at[2])).cell(view(install, hist.at[3])).cell(view(install, hist.at[4]))
                .cell(view(install, hist.at[5]));
            const QString& etc = value(program, sw.at[4]);
            e.cell(etc == QLatin1String("-") ? QString() : etc).raw(kTrEnd);
        }
        e.raw(kTableEnd).raw(kBr);
    }
    return e;
}

} // namespace rstexport
