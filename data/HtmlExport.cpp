#include "data/HtmlExport.h"

#include "platform/Log.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

QString HtmlExport::escape(const QString& value)
{
    // Qt escapes &, <, > and "; the apostrophe is ours.
    return value.toHtmlEscaped().replace(u'\'', QLatin1String("&#39;"));
}

QString HtmlExport::escapeKeepingBreaks(const QString& value)
{
    const QString br = QStringLiteral("<br>");
    QStringList parts = value.split(br);
    for (QString& p : parts)
        p = escape(p);
    return parts.join(br);
}

QString HtmlExport::fileName(const QString& folder, const QString& title, const QDateTime& when)
{
    return folder + u'/' + title + u'_' + when.toString(QStringLiteral("yyyy년MM월dd일HH시mm분ss초"))
        + QStringLiteral(".xls");
}

QByteArray HtmlExport::encode(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append("\xFF\xFE", 2);
    for (const QChar c : text) {
        char le[2];
        qToLittleEndian<quint16>(c.unicode(), le);
        bytes.append(le, 2);
    }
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
    QSaveFile file(path);
    const QByteArray bytes = encode(m_text);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (file.write(bytes) != bytes.size())
        why = file.errorString();
    else if (!file.commit())
        why = file.errorString();
    if (why.isEmpty())
        return true;
    file.cancelWriting();
    qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("export not saved: %1 (%2)").arg(QFileInfo(path).fileName(), why));
    if (error)
        *error = why;
    return false;
}
