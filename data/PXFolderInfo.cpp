/*
 * Models a folder as a tree node whose child folders are read from disk on first request and then
 * kept. Each child starts with a tick taken from the include and exclude lists in the settings.
 * Asking for the children or their count triggers the listing, so unopened branches cost nothing.
 */
#include "data/PXFolderInfo.h"

#include "data/PXUserDefaults.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return platform::homePath();
    // Only the user's own home is expanded: "~/a" keeps its "/a" after the home path, while
    // "~bob/a" stays unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return platform::homePath() + path.mid(1);
    return path;
}

// Joins like a path-component append: no doubled "/" and no trailing one.
QString joinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace

bool PXFolderInfo::isFilePackage(const QString& path)
{
    const QFileInfo info(path);
    static const QStringList kinds = {
        QStringLiteral("app"),   QStringLiteral("bundle"), QStringLiteral("plugin"),
        QStringLiteral("kext"),  QStringLiteral("pkg"),    QStringLiteral("mpkg"),
        QStringLiteral("rtfd"),  QStringLiteral("xpc"),    QStringLiteral("appex"),
    };
    // Goes by the last suffix alone, without looking at the disk: "X.APP" counts, "x.app.old" does
    // not.
    return kinds.contains(info.suffix(), Qt::CaseInsensitive);
}

PXFolderInfo::PXFolderInfo(const QString& path) : mPath(expandTilde(path))
{
    // The name as the file manager shows it: the last component, "/" for the root.
    mName = QFileInfo(mPath).fileName();
    if (mName.isEmpty())
        mName = mPath;
}

PXFolderInfo::~PXFolderInfo() = default;

void PXFolderInfo::setCheckState(bool checked)
{
    _mmCheckState = checked ? QStringLiteral("1") : QStringLiteral("0");
}

const QList<PXFolderInfo*>& PXFolderInfo::subFolders()
{
    if (!mListed)
        listSubFolders();
    return mSubfolders;
}

qint64 PXFolderInfo::valence()
{
    return subFolders().size();
}

void PXFolderInfo::listSubFolders()
{
    // Marks the listing as done even if nothing is found; otherwise an empty folder would be read
    // again at each request.
    mListed = true;
    QStringList names = QDir(mPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::NoSort);
    // Plain character order, so "B" comes before "a".
    std::sort(names.begin(), names.end());

    PXUserDefaults* defaults = PXUserDefaults::standardUserDefaults();
    const QStringList include = defaults->selectedPathArrInPrecisionInspect().toStringList();
    const QStringList exclude = defaults->filterPathArrInPrecisionInspect().toStringList();

    for (const QString& name : std::as_const(names)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString full = joinPath(mPath, name);
        // The mount folder is never shown under the root folder.
        if (full.toLower() == QLatin1String("/volumes"))
            continue;
        const QFileInfo info(full);
        // isDir follows links, so a link to a folder is listed too.
        if (!info.isDir() || isFilePackage(full))
            continue;
        auto child = std::make_unique<PXFolderInfo>(full);
        child->setParentFolderInfo(this);
        // The include list wins when a path is in both; in neither, the child keeps its initial
        // state.
        if (include.contains(full))
            child->setMmCheckState(QStringLiteral("1"));
        else if (exclude.contains(full))
            child->setMmCheckState(QStringLiteral("0"));
        // mOwned owns the child and mSubfolders only points to it; the pointer is taken first
        // because the move empties `child`.
        mSubfolders.append(child.get());
        mOwned.push_back(std::move(child));
    }
}
