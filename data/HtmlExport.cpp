#include "data/HtmlExport.h"

#include "platform/Log.h"
#include "platform/WriteTarget.h"

#include <QFileInfo>
#include <QSaveFile>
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
    out.reserve(value.size() + 16);
    qsizetype from = 0;
    for (qsizetype at = value.indexOf(br, 0, Qt::CaseInsensitive); at >= 0;
         at = value.indexOf(br, from, Qt::CaseInsensitive)) {
        out += escape(value.mid(from, at - from));
        out += QStringView(value).mid(at, br.size());
        from = at + br.size();
    }
    out += escape(value.mid(from));
    return out;
}

QString HtmlExport::fileName(const QString& folder, const QString& title, const QDateTime& when)
{
    return folder + u'/' + title + u'_' + when.toString(QStringLiteral("yyyy년MM월dd일HH시mm분ss초"))
        + QStringLiteral(".xls");
}

QByteArray HtmlExport::encode(const QString& text)
{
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
    return write(path, true, error);
}

bool HtmlExport::saveUnderFixedName(const QString& path, QString* error) const
{
    return write(path, false, error);
}

bool HtmlExport::write(const QString& path, bool followLinks, QString* error) const
{
    const auto refuse = [&](const QString& why) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("export not saved: %1").arg(why));
        if (error)
            *error = why;
        return false;
    };
    // A device, FIFO or socket at the path is never replaced by the export.
    if (!platform::isWritableTarget(path, "export")) {
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    // The atomic writer writes where a link at the path leads: a page under a fixed name
    // takes the link's place instead.
    if (!followLinks && !platform::removeLinkAt(path))
        return refuse(QStringLiteral("a link in the way could not be removed"));
    QSaveFile file(path);
    const QByteArray bytes = encode(m_text);
    QString why;
    quint64 written = 0;
    // Unbuffered: a short write (a full disk) shows in what write() answers; a buffered
    // one would be flushed at commit, short, without an error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        why = file.errorString();
    } else if (!followLinks && platform::pathIdentity(path).isLink) {
        // Planted again between removing it and opening: the writer may have taken its target.
        why = QStringLiteral("a link is in the way");
    } else {
        platform::keepOwner(path, file.handle());
        written = platform::pathIdentity(QString(), file.handle()).inode;
        if (file.write(bytes) != bytes.size())
            why = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("short write");
        else if (!file.commit())
            why = file.errorString();
    }
    if (why.isEmpty()) {
        if (followLinks)
            return true;
        // The new file must be what the name now holds, not a file a link led to.
        const platform::PathIdentity now = platform::pathIdentity(path);
        if (now.exists && !now.isLink && now.entryInode == written)
            return true;
        return refuse(QStringLiteral("written where a link led"));
    }
    file.cancelWriting();
    return refuse(why);
}
