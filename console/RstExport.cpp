#include "console/RstExport.h"

#include "console/RstTables.h"
#include "data/ResultRows.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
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

// The values of history rows up to the last column an export reads, split in one pass.
class HistoryValues {
public:
    HistoryValues(const TableMulti& history, const QList<qint64>& columns) : m_history(history)
    {
        for (const qint64 c : columns)
            m_count = std::max(m_count, qsizetype(c + 1));
        m_values.resize(size_t(std::max<qsizetype>(m_count, 1)));
    }
    void read(qsizetype row) { m_found = m_history.firstValues(row, m_values.data(), m_count); }
    // Asks for a row's text ahead of its reading: the rows are read out of the order
    // their text lies in, and waiting for memory is most of what reading them costs.
    void prefetch(qsizetype row) const
    {
        if (const std::optional<QStringView> line = m_history.lineView(row)) {
            const char* at = reinterpret_cast<const char*>(line->data());
            const char* const end = reinterpret_cast<const char*>(line->data() + line->size());
            for (; at < end; at += 64)
                __builtin_prefetch(at);
        }
    }
    // The value at a column position; empty when the record has none there.
    QStringView at(qint64 column) const
    {
        return column >= 0 && column < m_found ? m_values[size_t(column)] : QStringView();
    }

private:
    const TableMulti& m_history;
    qsizetype m_count = 0;
    qsizetype m_found = 0;
    std::vector<QStringView> m_values;
};

// How many rows ahead of its reading a row's text is asked for.
constexpr int kAhead = 8;

// Rows grouped by a bucket number, each bucket's rows in row order (a counting sort:
// no list per bucket).
struct Groups {
    std::vector<int32_t> start; // bucket b: rows[start[b], start[b + 1])
    std::vector<int32_t> rows;
};
Groups group(const std::vector<int32_t>& bucketOfRow, int32_t buckets)
{
    Groups g;
    g.start.assign(size_t(buckets) + 1, 0);
    for (const int32_t b : bucketOfRow)
        if (b >= 0)
            ++g.start[size_t(b) + 1];
    for (size_t b = 1; b < g.start.size(); ++b)
        g.start[b] += g.start[b - 1];
    g.rows.resize(size_t(g.start.back()));
    std::vector<int32_t> next(g.start.begin(), g.start.end() - 1);
    for (int32_t i = 0; i < int32_t(bucketOfRow.size()); ++i)
        if (bucketOfRow[size_t(i)] >= 0)
            g.rows[size_t(next[size_t(bucketOfRow[size_t(i)])]++)] = i;
    return g;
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

// A value as HtmlExport::cell writes it (most need no escaping and are not copied).
template <class Out>
void putCell(Out& out, QStringView v)
{
    out.put(u"<td>");
    out.put(HtmlExport::escape(rawString(v)));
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

// The export by software: what every section needs, made once; then any run of
// sections (the software rows not of kind "99", in table order) written on its own.
class BySoftware {
public:
    explicit BySoftware(const Snapshot& t)
        : m_t(t),
          m_sw(t.software, {"ID", "GUBUN", "COMPANY", "PRODUCT"}),
          m_hist(t.history, {"USER_ID", "SW_ID", "EXE_FILE", "PATH", "INSTALL_DATE", "SERIAL_NO"})
    {
        const Columns user(t.users, {"GROUP_NAME", "USER_NAME", "PC_NAME", "PC_IP", "PC_KINDS"});
        // One pass over the history: its rows per software ID (integer value), in order.
        QHash<int32_t, int32_t> bucketOfId;
        std::vector<int32_t> bucketOfRow;
        const int32_t historyCount = int32_t(t.history.size());
        bucketOfRow.reserve(size_t(historyCount));
        HistoryValues ids(t.history, {m_hist.at[1]});
        for (int32_t i = 0; i < historyCount; ++i) {
            if (i + kAhead < historyCount)
                ids.prefetch(i + kAhead);
            ids.read(i);
            const int32_t id = intValue(ids.at(m_hist.at[1]));
            const auto it = bucketOfId.constFind(id);
            bucketOfRow.push_back(it == bucketOfId.constEnd() ? int32_t(bucketOfId.size()) : it.value());
            if (it == bucketOfId.constEnd())
                bucketOfId.insert(id, bucketOfRow.back());
        }
        m_history = group(bucketOfRow, int32_t(bucketOfId.size()));
        // The sections and the rows of each.
        RecordValues program;
        for (int32_t s = 0; s < int32_t(t.software.size()); ++s) {
            t.software.values(s, program);
            if (program.value(qsizetype(m_sw.at[1])) == u"99")
                continue;
            const auto bucket = bucketOfId.constFind(intValue(program.value(qsizetype(m_sw.at[0]))));
            m_sections.push_back(Section{s, bucket == bucketOfId.constEnd() ? -1 : bucket.value()});
        }
        // Each user's cells before and after the installation's own, made once: a few
        // users share every installation.
        m_people = splitAll(t.users);
        m_userRow = rowsById(m_people, t.users.getFieldIndex(QStringLiteral("ID")));
        for (const QStringList& person : m_people) {
            m_before.push_back(cellText(value(person, user.at[0])) + cellText(value(person, user.at[1]))
                               + cellText(value(person, user.at[2])) + QStringLiteral("<td>")
                               + HtmlExport::escapeKeepingBreaks(value(person, user.at[3])) + QStringLiteral("</td>"));
            const bool brand = !person.isEmpty() && intValue(value(person, user.at[4])) == 0;
            m_after.push_back(cellText(brand ? QStringLiteral("브랜드") : QString()) + kTrEnd);
        }
        m_head = tableHead({"순번", "회사(부서)명", "사용자명", "컴퓨터명", "IP", "실행파일명", "파일경로", "설치일",
                            "제품시리얼", "PC종류"});
    }

    template <class Out>
    void title(Out& out) const
    {
        HtmlExport title;
        title.titleTable(QStringLiteral("SW별 설치내역"), 4).raw(kBr);
        out.put(title.text());
    }
    int32_t sections() const { return int32_t(m_sections.size()); }
    qsizetype rowsOf(int32_t section) const { return rows(m_sections[size_t(section)]).size(); }

    template <class Out>
    void write(int32_t from, int32_t to, Out& out) const
    {
        static const QString nobodyBefore = QStringLiteral("<td></td><td></td><td></td><td></td>");
        static const QString nobodyAfter = QStringLiteral("<td></td>") + kTrEnd;
        RecordValues program;
        HistoryValues install(m_t.history, m_hist.at);
        for (int32_t k = from; k < to && !out.failed(); ++k) {
            const Section& section = m_sections[size_t(k)];
            m_t.software.values(section.record, program);
            out.put(sectionTitle(HtmlExport::escape(rawString(program.value(qsizetype(m_sw.at[2])))),
                                 HtmlExport::escape(rawString(program.value(qsizetype(m_sw.at[3]))))));
            out.put(m_head);
            const std::span<const int32_t> list = rows(section);
            for (size_t r = 0; r < list.size(); ++r) {
                if (r + kAhead < list.size())
                    install.prefetch(list[r + kAhead]);
                install.read(list[r]);
                const auto u = m_userRow.constFind(rawString(install.at(m_hist.at[0])));
                const bool known = u != m_userRow.constEnd();
                putNumber(out, qsizetype(r) + 1);
                out.put(known ? m_before[size_t(u.value())] : nobodyBefore);
                for (int c = 2; c < 6; ++c)
                    putCell(out, install.at(m_hist.at[c]));
                out.put(known ? m_after[size_t(u.value())] : nobodyAfter);
            }
            out.put(kTableEnd);
            out.put(kBr);
        }
    }

private:
    struct Section {
        int32_t record;
        int32_t bucket; // -1: no installation
    };
    std::span<const int32_t> rows(const Section& s) const
    {
        if (s.bucket < 0)
            return {};
        const auto first = size_t(m_history.start[size_t(s.bucket)]);
        return {m_history.rows.data() + first, size_t(m_history.start[size_t(s.bucket) + 1]) - first};
    }

    const Snapshot& m_t;
    Columns m_sw;
    Columns m_hist;
    Groups m_history;
    std::vector<Section> m_sections;
    std::vector<QStringList> m_people;
    QHash<QString, int32_t> m_userRow;
    std::vector<QString> m_before;
    std::vector<QString> m_after;
    QString m_head;
};

// The export by PC: a section per user row, in table order.
class ByPC {
public:
    explicit ByPC(const Snapshot& t)
        : m_t(t),
          m_user(t.users, {"ID", "USER_NAME", "PC_IP"}),
          m_hist(t.history, {"USER_ID", "SW_ID", "EXE_FILE", "PATH", "INSTALL_DATE", "SERIAL_NO"})
    {
        const Columns sw(t.software, {"GUBUN", "SW_TYPE", "COMPANY", "PRODUCT", "ETC"});
        // The history rows per user ID (text), in order, each with its software ID's
        // integer value for the order within a user. Users of one ID text share their
        // rows; rows of no user's ID are in no section.
        QHash<QString, int32_t> bucketOf;
        const int32_t userCount = int32_t(t.users.size());
        m_bucketOfUser.reserve(size_t(userCount));
        for (int32_t p = 0; p < userCount; ++p) {
            const QString id = t.users.valueView(p, qsizetype(m_user.at[0])).toString();
            const auto it = bucketOf.constFind(id);
            m_bucketOfUser.push_back(it == bucketOf.constEnd() ? int32_t(bucketOf.size()) : it.value());
            if (it == bucketOf.constEnd())
                bucketOf.insert(id, m_bucketOfUser.back());
        }
        const int32_t historyCount = int32_t(t.history.size());
        std::vector<int32_t> bucketOfRow(size_t(historyCount), -1);
        std::vector<int32_t> swIdOfRow(size_t(historyCount), 0);
        HistoryValues ids(t.history, {m_hist.at[0], m_hist.at[1]});
        for (int32_t i = 0; i < historyCount; ++i) {
            if (i + kAhead < historyCount)
                ids.prefetch(i + kAhead);
            ids.read(i);
            const auto it = bucketOf.constFind(rawString(ids.at(m_hist.at[0])));
            if (it == bucketOf.constEnd())
                continue;
            bucketOfRow[size_t(i)] = it.value();
            swIdOfRow[size_t(i)] = intValue(ids.at(m_hist.at[1]));
        }
        const Groups groups = group(bucketOfRow, int32_t(bucketOf.size()));
        m_start = groups.start;
        m_installs.resize(groups.rows.size());
        for (size_t k = 0; k < m_installs.size(); ++k)
            m_installs[k] = Install{swIdOfRow[size_t(groups.rows[k])], groups.rows[k]};
        // Sorted once per user, on this copy: the document's order is not touched.
        for (size_t b = 0; b + 1 < m_start.size(); ++b)
            std::stable_sort(m_installs.begin() + m_start[b], m_installs.begin() + m_start[b + 1],
                             [](const Install& a, const Install& c) { return a.swId < c.swId; });
        // Each program's cells before and after the installation's own, made once.
        m_programs = splitAll(t.software);
        m_softwareRow = rowsById(m_programs, t.software.getFieldIndex(QStringLiteral("ID")));
        m_before.reserve(m_programs.size());
        m_after.reserve(m_programs.size());
        for (const QStringList& program : m_programs) {
            // A record without values has no type either.
            const QString type = program.isEmpty() ? QString() : rsttables::swTypeText(value(program, sw.at[1]));
            m_before.push_back(cellText(value(program, sw.at[0])) + cellText(type) + cellText(value(program, sw.at[2]))
                               + cellText(value(program, sw.at[3])));
            const QString& etc = value(program, sw.at[4]);
            m_after.push_back(cellText(etc == QLatin1String("-") ? QString() : etc) + kTrEnd);
        }
        m_head = tableHead({"순번", "구분", "유형", "저작권사", "프로그램명", "실팽파일명", "파일경로", "설치일",
                            "제품시리얼", "비고"});
    }

    template <class Out>
    void title(Out& out) const
    {
        HtmlExport title;
        title.meta().titleTable(QStringLiteral("PC별 설치내역"), 4).raw(kBr);
        out.put(title.text());
    }
    int32_t sections() const { return int32_t(m_bucketOfUser.size()); }
    qsizetype rowsOf(int32_t section) const
    {
        const size_t b = size_t(m_bucketOfUser[size_t(section)]);
        return m_start[b + 1] - m_start[b];
    }

    template <class Out>
    void write(int32_t from, int32_t to, Out& out) const
    {
        static const QString unknownBefore = QStringLiteral("<td></td><td></td><td></td><td></td>");
        static const QString unknownAfter = QStringLiteral("<td></td>") + kTrEnd;
        RecordValues person;
        HistoryValues install(m_t.history, m_hist.at);
        for (int32_t p = from; p < to && !out.failed(); ++p) {
            m_t.users.values(p, person);
            out.put(sectionTitle(HtmlExport::escape(rawString(person.value(qsizetype(m_user.at[1])))),
                                 HtmlExport::escapeKeepingBreaks(rawString(person.value(qsizetype(m_user.at[2]))))));
            out.put(m_head);
            const size_t b = size_t(m_bucketOfUser[size_t(p)]);
            const Install* const first = m_installs.data() + m_start[b];
            const Install* const last = m_installs.data() + m_start[b + 1];
            for (const Install* i = first; i != last; ++i) {
                if (last - i > kAhead)
                    install.prefetch(i[kAhead].row);
                install.read(i->row);
                const auto s = m_softwareRow.constFind(rawString(install.at(m_hist.at[1])));
                const bool known = s != m_softwareRow.constEnd();
                putNumber(out, qsizetype(i - first) + 1);
                out.put(known ? m_before[size_t(s.value())] : unknownBefore);
                for (int c = 2; c < 6; ++c)
                    putCell(out, install.at(m_hist.at[c]));
                out.put(known ? m_after[size_t(s.value())] : unknownAfter);
            }
            out.put(kTableEnd);
            out.put(kBr);
        }
    }

private:
    struct Install {
        int32_t swId;
        int32_t row;
    };

    const Snapshot& m_t;
    Columns m_user;
    Columns m_hist;
    std::vector<int32_t> m_bucketOfUser;
    std::vector<int32_t> m_start;
    std::vector<Install> m_installs;
    std::vector<QStringList> m_programs;
    QHash<QString, int32_t> m_softwareRow;
    std::vector<QString> m_before;
    std::vector<QString> m_after;
    QString m_head;
};

template <class Export>
HtmlExport wholeText(const Snapshot& t)
{
    const Export e(t);
    TextOut out(sizeHint(t));
    e.title(out);
    e.write(0, e.sections(), out);
    return out.take();
}

template <class Export>
bool saveStreamed(const Snapshot& tables, const QString& path, QString* error)
{
    HtmlExportStream file(path);
    if (file.open()) {
        const Export e(tables);
        StreamOut out(file);
        e.title(out);
        e.write(0, e.sections(), out);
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
    return wholeText<BySoftware>(t);
}

HtmlExport byPC(const Snapshot& t)
{
    return wholeText<ByPC>(t);
}

bool saveBySoftware(const Snapshot& tables, const QString& path, QString* error)
{
    return saveStreamed<BySoftware>(tables, path, error);
}

bool saveByPC(const Snapshot& tables, const QString& path, QString* error)
{
    return saveStreamed<ByPC>(tables, path, error);
}

} // namespace rstexport
