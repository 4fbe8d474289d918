/*
 * Builds a spreadsheet page as HTML text and writes it to disk as UTF-16LE. The builder methods
 * append to one string and return the object, so calls chain in document order. Cell, header and
 * title values go through escape, while raw takes markup unchanged. Saving hands the text to
 * HtmlExportStream, which must be opened, fed and then committed. A failure at any step is
 * remembered, turns the later steps into no-ops and surfaces in commit.
 */
#include "data/HtmlExport.h"

#include "platform/Log.h"
#include "platform/SafeWrite.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

QString HtmlExport::escape(const QString& value)
{
    // Most values need nothing: they are handed back as they are, without a copy.
    const auto special = [](QChar c) { return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\''; };
    if (std::none_of(value.cbegin(), value.cend(), special))
        return value;
    // Qt escapes &, <, > and "; the apostrophe is ours.
    return value.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;"));
}

QString HtmlExport::escapeKeepingBreaks(const QString& value)
{
    // The agent writes "<BR>", the host summary "<br>": each break stays as written.
    const QLatin1StringView br("<br>");
    QString out;
    // Room for a few breaks or entities; a value with more of them just makes the string grow.
    out.reserve(value.size() + 16);
    qsizetype from = 0;
    // For "a<BR>b&c" the break is found at 1, so "a" and "<BR>" are added and the search resumes
    // at 5; the tail then adds "b&amp;c".
    for (qsizetype at = value.indexOf(br, 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(br, from, Qt::CaseInsensitive)) {
        out += escape(value.mid(from, at - from));
        // Copied from the value, not from the search text, so that the case survives.
        out += QStringView(value).mid(at, br.size());
        from = at + br.size();
    }
    out += escape(value.mid(from));
    return out;
}

QString HtmlExport::fileName(const QString& folder, const QString& title, const QDateTime& when)
{
    // The time goes down to the second, so two exports of one title within the same second get the
    // same path.
    return folder + u'/' + title + u'_' + when.toString(QStringLiteral("yyyy년MM월dd일HH시mm분ss초"))
        + QStringLiteral(".xls");
}

QByteArray HtmlExport::encode(const QString& text)
{
    // The buffer may start uninitialized because every byte is filled below: "AB" needs 2 + 2 * 2
    // = 6 bytes, FF FE 41 00 42 00.
    QByteArray bytes(2 + text.size() * 2, Qt::Uninitialized);
    bytes[0] = '\xFF';
    bytes[1] = '\xFE';
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

HtmlExport HtmlExport::sheet(const QString& title, const QStringList& headers, const QList<QStringList>& rows,
                             int titleColumns)
{
    HtmlExport e;
    // The calls run in the order the markup must appear; rows are not padded or cut to the
    // header's width.
    e.meta().titleTable(title, titleColumns).beginTable().headerRow(headers);
    for (const QStringList& r : rows)
        e.row(r);
    e.endTable();
    return e;
}

HtmlExport& HtmlExport::reserve(qsizetype characters)
{
    m_text.reserve(characters);
    return *this;
}

HtmlExport& HtmlExport::raw(const QString& piece)
{
    m_text += piece;
    return *this;
}

HtmlExport& HtmlExport::meta()
{
    return raw(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\">"));
}

HtmlExport& HtmlExport::titleTable(const QString& title, int columns)
{
    // The title is appended after arg has run, so a "%1" inside it stays plain text.
    return raw(QStringLiteral("<table><tr><td colspan=%1 align=left><font size=4><bold>").arg(columns))
        .raw(escape(title))
        .raw(QStringLiteral("</td></tr></table>"));
}

HtmlExport& HtmlExport::beginTable()
{
    return raw(QStringLiteral("<table border=1>"));
}

HtmlExport& HtmlExport::headerRow(const QStringList& titles)
{
    raw(QStringLiteral("<tr>"));
    for (const QString& t : titles)
        raw(QStringLiteral("<td bgcolor=ffbf02>")).raw(escape(t)).raw(QStringLiteral("</td>"));
    return raw(QStringLiteral("</tr>"));
}

HtmlExport& HtmlExport::row(const QStringList& values)
{
    raw(QStringLiteral("<tr>"));
    for (const QString& v : values)
        cell(v);
    return raw(QStringLiteral("</tr>"));
}

HtmlExport& HtmlExport::cell(const QString& value)
{
    return raw(QStringLiteral("<td>")).raw(escape(value)).raw(QStringLiteral("</td>"));
}

HtmlExport& HtmlExport::endTable()
{
    return raw(QStringLiteral("</table>"));
}

bool HtmlExport::save(const QString& path, QString* error) const
{
    HtmlExportStream file(path);
    // commit runs even when open fails, because it is the place that fills in the error.
    if (file.open())
        file.append(m_text);
    return file.commit(error);
}

bool HtmlExport::saveUnderFixedName(const QString& path, QString* error) const
{
    return save(path, error);
}

HtmlExportStream::HtmlExportStream(const QString& path) : m_file(std::make_unique<platform::SafeWrite>(path, "export"))
{
}

HtmlExportStream::~HtmlExportStream() = default;

bool HtmlExportStream::open()
{
    static const char kMark[2] = {'\xFF', '\xFE'};
    // The mark goes first, before any text; if opening fails, no write is tried.
    m_failed = !m_file->open() || !m_file->write(kMark, 2);
    return !m_failed;
}

bool HtmlExportStream::append(QStringView text)
{
    // A chunk at a time: a long page never has an encoded copy of itself in memory.
    constexpr qsizetype kChunk = 32 * 1024;
    // 64 KiB on the stack. A text of 70000 units goes out as 32768, 32768 and 4464; a surrogate
    // pair split between two chunks still lands as adjacent bytes.
    char bytes[kChunk * 2];
    while (!m_failed && !text.isEmpty()) {
        const qsizetype n = std::min(kChunk, text.size());
        qToLittleEndian<quint16>(text.utf16(), n, bytes);
        m_failed = !m_file->write(bytes, n * 2);
        text = text.mid(n);
    }
    return !m_failed;
}

bool HtmlExportStream::commit(QString* error)
{
    // The writer replaces whatever is at the name, a link too, and never writes where
    // a link leads; a device, FIFO or socket is refused and left as it is.
    if (!m_failed && m_file->commit())
        return true;
    m_file->cancel();
    const QString why = m_file->outcome() == platform::SafeWrite::Outcome::NotRegular
                            ? QStringLiteral("not a regular file")
                            : m_file->errorString();
    if (m_file->outcome() != platform::SafeWrite::Outcome::NotRegular)
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("export not saved: %1").arg(why));
    // Set on failure only; after a success the caller's string is unchanged.
    if (error)
        *error = why;
    return false;
}
