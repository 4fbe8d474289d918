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
    return write(path, error);
}

bool HtmlExport::saveUnderFixedName(const QString& path, QString* error) const
{
    return write(path, error);
}

bool HtmlExport::write(const QString& path, QString* error) const
{
    // The writer replaces whatever is at the name, a link too, and never writes where
    // a link leads; a device, FIFO or socket is refused and left as it is.
    platform::SafeWrite file(path, "export");
    const QByteArray bytes = encode(m_text);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    const QString why = file.outcome() == platform::SafeWrite::Outcome::NotRegular ? QStringLiteral("not a regular file")
                                                                                    : file.errorString();
    if (file.outcome() != platform::SafeWrite::Outcome::NotRegular)
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("export not saved: %1").arg(why));
    if (error)
        *error = why;
    return false;
}
