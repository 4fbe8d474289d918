/*
 * Builds a tree of folders whose nodes create their children on first request. subFolders() reads
 * the names from disk and setSubFolderNames() turns them into nodes, ticked according to the lists
 * an installed source supplies. Names can also be gathered with listSubFolderNames() and handed
 * in, in which case the first set wins. The mutex here guards only the installed source, not the
 * nodes.
 */
#include "platform/PXFolderInfo.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_sourceMutex;
std::function<FolderTickLists()> g_tickListsSource;

FolderTickLists currentTickLists()
{
    // Copied under the lock but called outside it, so a source may call setTickListsSource()
    // without a deadlock.
    std::function<FolderTickLists()> source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_tickListsSource;
    }
    return source ? source() : FolderTickLists();
}

QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return platform::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return platform::homePath() + path.mid(1);
    // Anything else stays as given, "~name" included.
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
    // The suffix of the last component, as QFileInfo::suffix() has it, without building
    // one per folder listed.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // Only the text after the last dot counts, and the disk isn't consulted: "Foo.APP" is a
    // package, "Foo.app.old" is not.
    const QStringView suffix = name.mid(dot + 1);
    static const QStringList kinds = {
        QStringLiteral("app"),   QStringLiteral("bundle"), QStringLiteral("plugin"),
        QStringLiteral("kext"),  QStringLiteral("pkg"),    QStringLiteral("mpkg"),
        QStringLiteral("rtfd"),  QStringLiteral("xpc"),    QStringLiteral("appex"),
    };
    for (const QString& kind : kinds)
        if (suffix.compare(kind, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void PXFolderInfo::setTickListsSource(std::function<FolderTickLists()> source)
{
    std::lock_guard lock(g_sourceMutex);
    g_tickListsSource = std::move(source);
}

PXFolderInfo::PXFolderInfo(const QString& path) : mPath(expandTilde(path))
{
    // The name as the file manager shows it: the last component, "/" for the root.
    mName = QFileInfo(mPath).fileName();
    // A path ending in "/" has no last component either, so its whole path serves as the name.
    if (mName.isEmpty())
        mName = mPath;
}

PXFolderInfo::PXFolderInfo(const QString& path, const QString& name, PXFolderInfo* parent)
    : mName(name), mPath(path), _parentFolderInfo(parent)
{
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
    // The first call may read the folder from disk.
    return subFolders().size();
}

QStringList PXFolderInfo::listSubFolderNames(const QString& path)
{
    // Folders and links to folders, hidden ones left out. The listing knows each entry's
    // type, so only links cost a look at their target.
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    // Plain code-unit order, so "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    // The mount folder is never shown under the root folder.
    const bool atRoot = joinPath(path, QString()) == QLatin1String("/");
    QStringList out;
    out.reserve(names.size());
    for (const QString& name : std::as_const(names)) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // joinPath() yields "/" for the root but "/home/" for "/home", so /home/volumes is still
        // listed.
        if (atRoot && name.compare(QLatin1String("volumes"), Qt::CaseInsensitive) == 0)
            continue;
        if (isFilePackage(name))
            continue;
        out.append(name);
    }
    return out;
}

void PXFolderInfo::listSubFolders()
{
    setSubFolderNames(listSubFolderNames(mPath));
}

void PXFolderInfo::setSubFolderNames(const QStringList& names)
{
    // Later names are ignored, which keeps the child pointers already handed out valid.
    if (mListed)
        return;
    // Set before the source is called, so a source that asks this node for its subfolders gets the
    // still empty list instead of starting over. A folder without subfolders counts as listed too.
    mListed = true;
    // Fetched once, so that one set of lists decides for all the children made here.
    const FolderTickLists lists = currentTickLists();
    const QStringList& include = lists.include;
    const QStringList& exclude = lists.exclude;
    mOwned.reserve(std::size_t(names.size()));
    mSubfolders.reserve(names.size());
    for (const QString& name : names) {
        const QString full = joinPath(mPath, name);
        std::unique_ptr<PXFolderInfo> child(new PXFolderInfo(full, name, this));
        // Paths must match exactly: an entry "/home/a/" doesn't tick "/home/a". Include wins when
        // both lists hold the path, and a child in neither gets no state here.
        if (include.contains(full))
            child->setMmCheckState(QStringLiteral("1"));
        else if (exclude.contains(full))
            child->setMmCheckState(QStringLiteral("0"));
        // mSubfolders holds plain pointers in the same order as mOwned, which owns the nodes; each
        // node has its own allocation, so moving the owner leaves the pointer good.
        mSubfolders.append(child.get());
        mOwned.push_back(std::move(child));
    }
}
