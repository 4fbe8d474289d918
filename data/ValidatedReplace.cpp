/*
 * Replaces a data file only after the new content has been written to a temporary file and opened
 * successfully by the reader class for its kind. The order is open, write, validate, commit, so
 * content that fails the check never takes the target's name. Each failure goes through one helper
 * that logs it, fills in the optional reason and gives false.
 */
#include "data/ValidatedReplace.h"

#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FilePackage.h"
#include "platform/Log.h"
#include "platform/SafeWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// The comparison is exact and case-sensitive against a bare file name, so a name with a directory
// in front gives no kind. Two names share the package kind.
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
bool opensAs(int fd, const QString& shownName)
{
    // The object serves only as a check: what it loaded is dropped on return and just the success
    // flag is kept.
    DataFile f;
    return f.openFromDescriptor(fd, shownName);
}

} // namespace

bool isValidDataFile(int fd, const QString& shownName, DataFileKind kind)
{
    switch (kind) {
    case DataFileKind::CheckList:
        return opensAs<FileCheckList>(fd, shownName);
    case DataFileKind::UserCheckList:
        return opensAs<FileUserCheckList>(fd, shownName);
    case DataFileKind::FontList:
        return opensAs<FileFontList>(fd, shownName);
    case DataFileKind::Filter:
        return opensAs<FileFilter>(fd, shownName);
    case DataFileKind::Package:
        return opensAs<FilePackage>(fd, shownName);
    }
    // Reached only by a value outside the enumerators, which counts as not valid.
    return false;
}

namespace {

// Always false, so callers can return its result directly. The log shows the file name without its
// directory, and `reason` may be null.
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
    // A device, FIFO or socket keeps its name; a link at the name is replaced by the
    // new file, never written through.
    platform::SafeWrite out(requested, "reference database");
    // Reads the writer's state when called, so it must run right after the step that failed. For a
    // target that is not a regular file, the step's text is dropped for a fixed one.
    const auto failed = [&](const QString& step) {
        return refuse(reason, requested,
                      out.outcome() == platform::SafeWrite::Outcome::NotRegular
                          ? QStringLiteral("not a regular file")
                          : QStringLiteral("%1: %2").arg(step, out.errorString()));
    };
    if (!out.open())
        return failed(QStringLiteral("cannot create a temporary file"));
    if (!out.write(body))
        return failed(QStringLiteral("cannot write %1 bytes").arg(body.size()));
    // Checked in place, through the open file (which may have no name), before it can
    // take the name.
    if (!isValidDataFile(out.handle(), requested, kind)) {
        // Given up before reporting, so the rejected bytes are not committed.
        out.cancel();
        return refuse(reason, requested, QStringLiteral("%1 bytes are not a file of this kind").arg(body.size()));
    }
    // Until this succeeds nothing is reported as replaced; on success `reason` is left untouched.
    if (!out.commit())
        return failed(QStringLiteral("cannot rename"));
    const QFileInfo info(requested);
    qCInfo(lcData).noquote() << QStringLiteral("%1 replaced (%2 bytes)").arg(info.fileName()).arg(body.size());
    return true;
}
