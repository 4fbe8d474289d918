#include "data/ValidatedReplace.h"

#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FilePackage.h"
#include "platform/Log.h"
#include "platform/WriteTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::optional<DataFileKind> dataFileKindForName(const QString& fileName)
{
    if (fileName == QLatin1String("macchecklist.dat"))
        return DataFileKind::CheckList;
    if (fileName == QLatin1String("userchecklist.dat"))
        return DataFileKind::UserCheckList;
    if (fileName == QLatin1String("fontchecklist.dat"))
        return DataFileKind::FontList;
    if (fileName == QLatin1String("macfilterlist.dat"))
        return DataFileKind::Filter;
    if (fileName == QLatin1String("macpcklist.dat") || fileName == QLatin1String("package.dat"))
        return DataFileKind::Package;
    return std::nullopt;
}

namespace {

template <typename DataFile>
bool opensAs(const QString& path)
{
    DataFile f;
    return f.openWithFileName(path, true);
}

} // namespace

bool isValidDataFile(const QString& path, DataFileKind kind)
{
    switch (kind) {
    case DataFileKind::CheckList:
        return opensAs<FileCheckList>(path);
    case DataFileKind::UserCheckList:
        return opensAs<FileUserCheckList>(path);
    case DataFileKind::FontList:
        return opensAs<FileFontList>(path);
    case DataFileKind::Filter:
        return opensAs<FileFilter>(path);
    case DataFileKind::Package:
        return opensAs<FilePackage>(path);
    }
    return false;
}

namespace {

bool refuse(QString* reason, const QString& target, const QString& why)
{
    qCWarning(lcData).noquote() << QStringLiteral("%1 not replaced: %2").arg(QFileInfo(target).fileName(), why);
    if (reason)
        *reason = why;
    return false;
}

} // namespace

bool replaceDataFileValidated(const QString& requested, const QByteArray& body, DataFileKind kind, QString* reason)
{
    if (body.isEmpty())
        return refuse(reason, requested, QStringLiteral("empty body"));
    // A device, FIFO or socket keeps its name; a link to a file is written through.
    if (!platform::isWritableTarget(requested, "reference database"))
        return refuse(reason, requested, QStringLiteral("not a regular file"));
    const QString target = platform::replacementPath(requested);

    const QFileInfo info(target);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return refuse(reason, target, QStringLiteral("cannot create a temporary file: %1").arg(temp.errorString()));
    if (temp.write(body) != body.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return refuse(reason, target, QStringLiteral("cannot write %1 bytes: %2").arg(body.size()).arg(temp.errorString()));
    platform::keepOwner(target, temp.handle());
    temp.close();

    if (!isValidDataFile(temp.fileName(), kind))
        return refuse(reason, target, QStringLiteral("%1 bytes are not a file of this kind").arg(body.size()));

    // Keep the old file's permissions; the temporary file is private to its owner.
    const QFile::Permissions perms = info.exists()
        ? QFile::permissions(target)
        : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(temp.fileName(), perms);

    if (!platform::isWritableTarget(target, "reference database"))
        return refuse(reason, target, QStringLiteral("not a regular file"));
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        return refuse(reason, target, QStringLiteral("cannot rename: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    temp.setAutoRemove(false);
    qCInfo(lcData).noquote() << QStringLiteral("%1 replaced (%2 bytes)").arg(info.fileName()).arg(body.size());
    return true;
}
