/*
 * Gathers lines in one buffer and hands it to the sink once it has reached the piece size. The
 * size is tested only after a complete line, so no piece ends inside one. Callers end with
 * `finish`, without which the last lines never reach the sink.
 */
#include "data/SectionText.h"

#include "data/FileFramework.h"

namespace {

bool breaksRecord(char16_t c, bool tabs)
{
    return c == u'\n' || c == u'\r' || c == 0 || (tabs && c == u'\t');
}

} // namespace

SectionText::SectionText(Sink sink, qsizetype pieceUnits) : m_sink(std::move(sink)), m_pieceUnits(pieceUnits)
{
    // The spare 1024 units let the line that crosses the piece size fit without regrowing the
    // buffer, unless it overshoots by more.
    m_buffer.reserve(pieceUnits + 1024);
}

void SectionText::endLine()
{
    m_buffer += QLatin1String("\r\n");
    if (m_buffer.size() >= m_pieceUnits) {
        m_sink(m_buffer);
        m_buffer.truncate(0);
    }
}

void SectionText::line(QStringView text)
{
    m_buffer += text;
    endLine();
}

void SectionText::startTag(const QString& tag)
{
    line(FileFramework::makeStartTag(tag));
}

void SectionText::endTag(const QString& tag)
{
    line(FileFramework::makeEndTag(tag));
}

void SectionText::cleanFrom(qsizetype from, bool tabs)
{
    const auto* s = reinterpret_cast<const char16_t*>(m_buffer.constData()) + from;
    const qsizetype n = m_buffer.size() - from;
    qsizetype i = 0;
    // Every breaking character lies below 0x20, so ordinary text is settled by the first
    // comparison.
    while (i < n && (s[i] >= 0x20 || !breaksRecord(s[i], tabs)))
        ++i;
    if (i == n)
        return;
    // The writable pointer, which may detach the string, is asked for only once something has to
    // be replaced.
    QChar* d = m_buffer.data() + from;
    for (; i < n; ++i) {
        if (breaksRecord(d[i].unicode(), tabs)) {
            d[i] = QLatin1Char(' ');
            ++m_replaced;
        }
    }
}

void SectionText::record(const QStringList& values)
{
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (v > 0)
            m_buffer += QLatin1Char('\t');
        // Cleaning starts after the separator just written, so that TAB stays while one inside the
        // value becomes a space.
        const qsizetype from = m_buffer.size();
        m_buffer += values.at(v);
        cleanFrom(from, true);
    }
    endLine();
}

void SectionText::record(const TableMulti& table, qsizetype row)
{
    if (const std::optional<QStringView> line = table.lineView(row)) {
        // Its TABs are the separators; only a NUL, CR or LF can be inside a value.
        const qsizetype from = m_buffer.size();
        m_buffer += *line;
        cleanFrom(from, false);
        endLine();
        return;
    }
    // A row not held as one line is joined from its values; one that yields no values is written
    // as an empty line.
    record(table.getAt(int32_t(row)).value_or(QStringList()));
}

void SectionText::section(const Table& table)
{
    startTag(table.getTag());
    if (const auto* multi = dynamic_cast<const TableMulti*>(&table)) {
        const qsizetype n = multi->size();
        for (qsizetype i = 0; i < n; ++i)
            record(*multi, i);
    } else {
        const std::size_t n = table.getCount();
        for (std::size_t i = 0; i < n; ++i)
            record(table.getAt(int32_t(i)).value_or(QStringList()));
    }
    endTag(table.getTag());
}

void SectionText::finish()
{
    if (!m_buffer.isEmpty())
        m_sink(m_buffer);
    m_buffer.truncate(0);
}
