/*
 * Finds the jpg files below a folder and picks the ones that belong to given PCs. The walk yields
 * paths relative to the folder, userKeys turns the records into prefixes, and a path belongs to a
 * PC when it starts with its prefix. pageReference makes such a path usable as a link.
 */
#include "console/EvidenceImages.h"

#include "console/ReportPage.h"
#include "platform/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace evidence {

QStringList jpegFiles(const QString& folder)
{
    QStringList out;
    walkJpegFiles(folder, [&out](const QString& path) {
        out << path;
        return true;
    });
    // The directory walk promises no order, so the sort is what makes the list repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

qsizetype walkJpegFiles(const QString& folder, const std::function<bool(const QString& relativePath)>& found)
{
    // An empty path would mean the current directory to QDir.
    if (folder.isEmpty())
        return 0;
    const QDir base(folder);
    qsizetype count = 0;
    // No symbolic link is followed: a link to a folder is not entered, a link to a file
    // is not listed.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    bool going = true;
    while (going && it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        if (info.suffix().toLower() == u"jpg") {
            // Counted before the call, so the file at which found answers false is included.
            ++count;
            going = found(base.relativeFilePath(info.filePath()));
        }
    }
    qCInfo(lcConsole).noquote() << QStringLiteral("evidence images found: %1").arg(count);
    return count;
}

QStringList userKeys(const Table& users)
{
    const reportpages::Rows rows(users, {QStringLiteral("GROUP_NAME"), QStringLiteral("USER_NAME")});
    QStringList keys;
    QSet<QString> seen;
    for (int32_t u = 0; u < rows.count(); ++u) {
        const QStringList r = rows.record(u);
        const QString key = rows.value(r, 0) + u'_' + rows.value(r, 1);
        // The set finds repeats quickly; the list keeps record order.
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    return keys;
}

QStringList imagesOfUsers(const QStringList& relativePaths, const Table& users)
{
    const QStringList keys = userKeys(users);
    QStringList out;
    for (const QString& path : relativePaths) {
        if (isImageOfUsers(path, keys))
            out << path;
    }
    return out;
}

bool isImageOfUsers(const QString& relativePath, const QStringList& keys)
{
    // The whole relative path is tested, so for an image in a sub-folder the folder's name comes
    // first.
    return std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return relativePath.startsWith(key); });
}

QString pageReference(const QString& relativePath)
{
    QStringList segments = relativePath.split(u'/');
    // Encoding by segment keeps the slashes as separators: "a b/c#1.jpg" becomes
    // "a%20b/c%231.jpg".
    for (QString& s : segments)
        s = QString::fromLatin1(QUrl::toPercentEncoding(s));
    return segments.join(u'/');
}

} // namespace evidence
