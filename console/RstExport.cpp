#include "console/RstExport.h"

#include "console/RstTables.h"
#include "data/ResultRows.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <memory>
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

// A view as a string that refers to the table's text (no copy: it lives while the
// snapshot does).
QString rawString(QStringView v)
{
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

// "<td>v</td>", v escaped as HtmlExport::cell escapes it.
QString cellText(const QString& v)
{
    return QStringLiteral("<td>") + HtmlExport::escape(v) + QStringLiteral("</td>");
}

// "<table><tr><td colspan=11 align=left><bold>a b</td></tr></table>\n\n"
QString sectionTitle(const QString& first, const QString& second)
{
    return QStringLiteral("<table><tr><td colspan=11 align=left><bold>") + first + u' ' + second
        + QStringLiteral("</td></tr></table>\n\n");
}

// About the length of either export: a row of markup per installation, a heading and
// a header row per section.
qsizetype sizeHint(const Snapshot& t)
{
    return qsizetype(t.history.getCount()) * 220 + qsizetype(t.software.getCount() + t.users.getCount()) * 500;
}

// The text kept whole, for HtmlExport.
class TextOut {
public:
    explicit TextOut(qsizetype hint) { m_export.reserve(hint); }
    void put(QStringView piece) { m_export.raw(rawString(piece)); }
    bool failed() const { return false; }
    HtmlExport take() { return std::move(m_export); }

private:
    HtmlExport m_export;
};

// The text written as it is made, a buffer at a time.
class StreamOut {
public:
    explicit StreamOut(HtmlExportStream& file) : m_file(file) {}
    void put(QStringView piece)
    {
        if (m_used + piece.size() > kSize)
            flush();
        if (piece.size() >= kSize) {
            m_failed = m_failed || !m_file.append(piece);
            return;
        }
        std::copy(piece.utf16(), piece.utf16() + piece.size(), m_buffer.get() + m_used);
        m_used += piece.size();
    }
    void flush()
    {
        if (m_used > 0)
            m_failed = m_failed || !m_file.append(QStringView(m_buffer.get(), m_used));
        m_used = 0;
    }
    bool failed() const { return m_failed; }

private:
    static constexpr qsizetype kSize = 32 * 1024;
    HtmlExportStream& m_file;
    std::unique_ptr<char16_t[]> m_buffer = std::make_unique<char16_t[]>(kSize);
    qsizetype m_used = 0;
    bool m_failed = false;
};

// A value as HtmlExport::cell writes it: most need no escaping and go as they stand.
template <class Out>
void putCell(Out& out, QStringView v)
{
    out.put(u"<td>");
    const auto special = [](QChar c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\''; };
    if (std::none_of(v.begin(), v.end(), special))
        out.put(v);
    else
        out.put(HtmlExport::escape(v.toString()));
    out.put(u"</td>");
}

// "<tr><td>%03lld</td>"
template <class Out>
void putNumber(Out& out, qsizetype n)
{
    char16_t digits[32];
    qsizetype length = 0;
    for (unsigned long long v = static_cast<unsigned long long>(n); v > 0 || length < 3; v /= 10)
        digits[length++] = char16_t(u'0' + v % 10);
    std::reverse(digits, digits + length);
    out.put(u"<tr><td>");
    out.put(QStringView(digits, length));
    out.put(u"</td>");
}

// The pieces every section of an export repeats, made once through HtmlExport.
QString tableHead(const QStringList& headers)
{
    HtmlExport e;
    e.beginTable().headerRow(headers);
    return e.text();
}

template <class Out>
void writeBySoftware(const Snapshot& t, Out& out)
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
    // Each user's cells before and after the installation's own, made the first time
    // the user is met: a few users share every installation.
    std::vector<QString> before(people.size());
    std::vector<QString> after(people.size());
    const QString nobodyBefore = QStringLiteral("<td></td><td></td><td></td><td></td>");
    const QString nobodyAfter = QStringLiteral("<td></td>") + kTrEnd;
    const auto cellsOf = [&](int32_t p) {
        if (before[size_t(p)].isEmpty()) {
            const QStringList& person = people[size_t(p)];
            before[size_t(p)] = cellText(value(person, user.at[0])) + cellText(value(person, user.at[1]))
                + cellText(value(person, user.at[2])) + QStringLiteral("<td>")
                + HtmlExport::escapeKeepingBreaks(value(person, user.at[3])) + QStringLiteral("</td>");
            const bool brand = !person.isEmpty() && intValue(value(person, user.at[4])) == 0;
            after[size_t(p)] = cellText(brand ? QStringLiteral("브랜드") : QString()) + kTrEnd;
        }
    };

    {
        HtmlExport title;
        title.titleTable(QStringLiteral("SW별 설치내역"), 4).raw(kBr);
        out.put(title.text());
    }
    const QString head = tableHead({"순번", "회사(부서)명", "사용자명", "컴퓨터명", "IP", "실행파일명", "파일경로",
                                    "설치일", "제품시리얼", "PC종류"});
    RecordValues program;
    RecordValues install;
    const int32_t softwareCount = int32_t(t.software.size());
    for (int32_t s = 0; s < softwareCount && !out.failed(); ++s) {
        t.software.values(s, program);
        if (program.value(qsizetype(sw.at[1])) == u"99")
            continue;
        out.put(sectionTitle(HtmlExport::escape(rawString(program.value(qsizetype(sw.at[2])))),
                             HtmlExport::escape(rawString(program.value(qsizetype(sw.at[3]))))));
        out.put(head);
        qsizetype n = 0;
        for (const int32_t h : historyOf.value(intValue(program.value(qsizetype(sw.at[0]))))) {
            t.history.values(h, install);
            const auto u = userRow.constFind(rawString(install.value(qsizetype(hist.at[0]))));
            putNumber(out, ++n);
            if (u == userRow.constEnd()) {
                out.put(nobodyBefore);
            } else {
                cellsOf(u.value());
                out.put(before[size_t(u.value())]);
            }
            for (int c = 2; c < 6; ++c)
                putCell(out, install.value(qsizetype(hist.at[c])));
            out.put(u == userRow.constEnd() ? nobodyAfter : after[size_t(u.value())]);
        }
        out.put(kTableEnd);
        out.put(kBr);
    }
}

template <class Out>
void writeByPC(const Snapshot& t, Out& out)
{
    const Columns sw(t.software, {"GUBUN", "SW_TYPE", "COMPANY", "PRODUCT", "ETC"});
    const Columns user(t.users, {"ID", "USER_NAME", "PC_IP"});
    const Columns hist(t.history, {"USER_ID", "SW_ID", "EXE_FILE", "PATH", "INSTALL_DATE", "SERIAL_NO"});

    // One pass over the history: its rows per user ID (text), in order, each with its
    // software ID's integer value for the order within a user. Users of one ID text
    // share their rows; rows of no user's ID are in no section.
    struct Install {
        int32_t swId;
        int32_t row;
    };
    QHash<QString, int32_t> bucketOf;
    std::vector<int32_t> bucketOfUser;
    const int32_t userCount = int32_t(t.users.size());
    bucketOfUser.reserve(size_t(userCount));
    for (int32_t p = 0; p < userCount; ++p) {
        const QString id = t.users.valueView(p, qsizetype(user.at[0])).toString();
        const auto it = bucketOf.constFind(id);
        bucketOfUser.push_back(it == bucketOf.constEnd() ? int32_t(bucketOf.size()) : it.value());
        if (it == bucketOf.constEnd())
            bucketOf.insert(id, bucketOfUser.back());
    }
    std::vector<std::vector<Install>> historyOf(size_t(bucketOf.size()));
    const int32_t historyCount = int32_t(t.history.size());
    for (int32_t i = 0; i < historyCount; ++i) {
        const auto it = bucketOf.constFind(rawString(t.history.valueView(i, qsizetype(hist.at[0]))));
        if (it != bucketOf.constEnd())
            historyOf[size_t(it.value())].push_back(Install{intValue(t.history.valueView(i, qsizetype(hist.at[1]))), i});
    }
    // Sorted once per user, on this copy: the document's order is not touched.
    for (std::vector<Install>& rows : historyOf)
        std::stable_sort(rows.begin(), rows.end(), [](const Install& a, const Install& b) { return a.swId < b.swId; });
    const std::vector<QStringList> programs = splitAll(t.software);
    const QHash<QString, int32_t> softwareRow = rowsById(programs, t.software.getFieldIndex(QStringLiteral("ID")));
    // Each program's cells before and after the installation's own, made the first
    // time the program is met.
    std::vector<QString> before(programs.size());
    std::vector<QString> after(programs.size());
    const QString unknownBefore = QStringLiteral("<td></td><td></td><td></td><td></td>");
    const QString unknownAfter = QStringLiteral("<td></td>") + kTrEnd;
    const auto cellsOf = [&](int32_t s) {
        if (before[size_t(s)].isEmpty()) {
            const QStringList& program = programs[size_t(s)];
            before[size_t(s)] = cellText(value(program, sw.at[0]))
                + cellText(rsttables::swTypeText(value(program, sw.at[1]))) + cellText(value(program, sw.at[2]))
                + cellText(value(program, sw.at[3]));
            const QString& etc = value(program, sw.at[4]);
            after[size_t(s)] = cellText(etc == QLatin1String("-") ? QString() : etc) + kTrEnd;
        }
    };

    {
        HtmlExport title;
        title.meta().titleTable(QStringLiteral("PC별 설치내역"), 4).raw(kBr);
        out.put(title.text());
    }
    const QString head = tableHead({"순번", "구분", "유형", "저작권사", "프로그램명", "실팽파일명", "파일경로", "설치일",
                                    "제품시리얼", "비고"});
    RecordValues person;
    RecordValues install;
    for (int32_t p = 0; p < userCount && !out.failed(); ++p) {
        t.users.values(p, person);
        out.put(sectionTitle(HtmlExport::escape(rawString(person.value(qsizetype(user.at[1])))),
                             HtmlExport::escapeKeepingBreaks(rawString(person.value(qsizetype(user.at[2]))))));
        out.put(head);
        qsizetype n = 0;
        for (const Install& i : historyOf[size_t(bucketOfUser[size_t(p)])]) {
            t.history.values(i.row, install);
            const auto s = softwareRow.constFind(rawString(install.value(qsizetype(hist.at[1]))));
            putNumber(out, ++n);
            if (s == softwareRow.constEnd()) {
                out.put(unknownBefore);
            } else {
                cellsOf(s.value());
                out.put(before[size_t(s.value())]);
            }
            for (int c = 2; c < 6; ++c)
                putCell(out, install.value(qsizetype(hist.at[c])));
            out.put(s == softwareRow.constEnd() ? unknownAfter : after[size_t(s.value())]);
        }
        out.put(kTableEnd);
        out.put(kBr);
    }
}

template <void (*Write)(const Snapshot&, StreamOut&)>
bool saveStreamed(const Snapshot& tables, const QString& path, QString* error)
{
    HtmlExportStream file(path);
    if (file.open()) {
        StreamOut out(file);
        Write(tables, out);
        out.flush();
    }
    return file.commit(error);
}

} // namespace

QString proposedName(bool byPC, const QDateTime& when)
{
    return (byPC ? QStringLiteral("PC별 설치내역_%1_mac") : QStringLiteral("SW별 설치내역_%1_mac"))
        .arg(when.toString(QStringLiteral("yyyy년MM월dd일HH시mm분ss초")));
}

HtmlExport bySoftware(const Snapshot& t)
{
    TextOut out(sizeHint(t));
    writeBySoftware(t, out);
    return out.take();
}

HtmlExport byPC(const Snapshot& t)
{
    TextOut out(sizeHint(t));
    writeByPC(t, out);
    return out.take();
}

bool saveBySoftware(const Snapshot& tables, const QString& path, QString* error)
{
    return saveStreamed<writeBySoftware<StreamOut>>(tables, path, error);
}

bool saveByPC(const Snapshot& tables, const QString& path, QString* error)
{
    return saveStreamed<writeByPC<StreamOut>>(tables, path, error);
}

} // namespace rstexport
