/*
 * Keeps the ticks of a folder tree in step with two stored path lists, one of included and one of
 * excluded folders. The lists are read once at construction, and setVolumes() then builds the root
 * nodes. A tick change edits the lists, passes down through expanded nodes and is written to the
 * store at once. Nodes below a collapsed folder get their ticks from the lists when expand() runs.
 * The nearest listed folder on the way up decides whether a path is covered.
 */
#include "platform/ui/FolderTickModel.h"

#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"

#include <algorithm>

namespace {

// Tells a stored list, even an empty one, from a missing value, which toStringList() would also
// turn into an empty list.
bool holdsList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

} // namespace

QStringList FolderTickModel::pickerDefaultInclude()
{
    return {QStringLiteral("/Applications"), QStringLiteral("/Users")};
}

FolderTickModel::FolderTickModel(FolderSetsStore& store, const Keys& keys, const QStringList& defaultInclude)
    : m_store(store), m_keys(keys)
{
    const QVariant include = m_store.value(m_keys.readInclude);
    // The defaults apply only when no list is stored; a stored empty list stays empty.
    m_include = holdsList(include) ? include.toStringList() : defaultInclude;
    const QVariant exclude = m_store.value(m_keys.readExclude);
    if (holdsList(exclude))
        m_exclude = exclude.toStringList();
}

QList<FolderTickModel::Volume> FolderTickModel::acceptedVolumes(const QList<Volume>& mounted, AcceptedVolumes rule)
{
    const bool onlyLocal = rule == AcceptedVolumes::LocalOnly;
    QList<Volume> out;
    for (const Volume& v : mounted) {
        const platform::VolumeInfo info = platform::volumeInfoForPath(v.first);
        if (!info.found)
            continue;
        const QString type = info.fileSystemType.toLower();
        // Local disks are described "apfs" as well as "hfs" (every native Linux file
        // system is "apfs"); an hfs-only rule would list no volume at all.
        const bool local = !info.removable && info.writable && !info.unmountable
                           && (type == QLatin1String("hfs") || type == QLatin1String("apfs"));
        // A writable removable disk passes unless the rule is LocalOnly; a read-only volume passes
        // under no rule.
        const bool removable = !onlyLocal && info.removable && info.writable;
        const bool afp = !onlyLocal && !info.removable && info.writable && type == QLatin1String("afpfs");
        if (local || removable || afp)
            out.append(v);
    }
    return out;
}

QList<FolderTickModel::Volume> FolderTickModel::mountedVolumes(AcceptedVolumes rule)
{
    QList<Volume> mounted;
    for (const platform::MountedVolume& v : platform::mountedVolumeSource()->mountedVolumes())
        mounted.append({v.rootPath, v.name});
    // Moves the start-up volume to the front; the stable sort leaves the others in the order the
    // source gave.
    std::stable_sort(mounted.begin(), mounted.end(), [](const Volume& a, const Volume& b) {
        return a.first == QLatin1String("/") && b.first != QLatin1String("/");
    });
    return acceptedVolumes(mounted, rule);
}

void FolderTickModel::setVolumes(const QList<Volume>& volumes)
{
    m_roots.clear();
    m_rootNames.clear();
    // The set holds pointers to the nodes just destroyed with m_roots, so it must be emptied with
    // them.
    m_expanded.clear();
    for (const Volume& v : volumes) {
        auto root = std::make_unique<PXFolderInfo>(v.first);
        if (m_include.contains(root->path()))
            root->setCheckState(true);
        m_roots.push_back(std::move(root));
        m_rootNames.append(v.second);
    }
}

QString FolderTickModel::volumeName(const PXFolderInfo* root) const
{
    for (std::size_t i = 0; i < m_roots.size(); ++i)
        if (m_roots[i].get() == root)
            return m_rootNames.value(qsizetype(i));
    return QString();
}

bool FolderTickModel::isBelow(const QString& path, const QString& nodePath)
{
    // The closing slash keeps "/Users2" from counting as below "/Users"; for the root, "//"
    // shrinks back to "/".
    QString prefix = nodePath + QLatin1Char('/');
    prefix.replace(QLatin1String("//"), QLatin1String("/"));
    if (!path.startsWith(prefix))
        return false;
    if (nodePath != QLatin1String("/"))
        return true;
    if (path.startsWith(QLatin1String("/volumes/"), Qt::CaseInsensitive))
        return false;
    // Below the start-up volume's root only what lies on the start-up volume.
    const platform::VolumeInfo info = platform::volumeInfoForPath(path);
    return !info.found || info.mountPoint == QLatin1String("/");
}

void FolderTickModel::removeBelow(QStringList& set, const QString& nodePath)
{
    // Runs backwards so that a removal does not shift entries still to be looked at.
    for (qsizetype i = set.size() - 1; i >= 0; --i)
        if (isBelow(set.at(i), nodePath))
            set.removeAt(i);
}

// `isChild` marks the calls made for nodes below the one the change started at. With /Users
// included, unticking /Users/a excludes it; ticking it again only drops that exclusion, since
// /Users covers it.
void FolderTickModel::checkSelectItem(PXFolderInfo* node, bool value, bool isChild)
{
    if (!node)
        return;
    const QString path = node->path();
    if (value) {
        node->setCheckState(true);
        if (!m_include.contains(path)) {
            removeBelow(m_include, path);
            bool add = true;
            for (PXFolderInfo* a = node->parentFolderInfo(); a; a = a->parentFolderInfo()) {
                if (m_include.contains(a->path())) {
                    add = false; // an included ancestor covers it
                    break;
                }
                // An exclusion met first cuts off any include above it, so the path needs its own
                // entry: with /Users included and /Users/a excluded, ticking /Users/a/b adds
                // /Users/a/b.
                if (m_exclude.contains(a->path()))
                    break;
            }
            if (add)
                m_include.append(path);
        }
        m_exclude.removeAll(path);
    } else {
        node->setCheckState(false);
        removeBelow(m_exclude, path);
        // A path listed itself just leaves the list; one covered by an ancestor needs an
        // exclusion. Children skip that step, because the entry changed for the top node already
        // covers them.
        if (m_include.contains(path)) {
            m_include.removeAll(path);
            removeBelow(m_include, path);
        } else if (!isChild) {
            for (PXFolderInfo* a = node->parentFolderInfo(); a; a = a->parentFolderInfo()) {
                if (m_include.contains(a->path())) {
                    if (!m_exclude.contains(path))
                        m_exclude.append(path);
                    break;
                }
            }
        }
    }
    if (isExpanded(node)) {
        const QList<PXFolderInfo*> children = node->subFolders();
        for (PXFolderInfo* child : children)
            checkSelectItem(child, value, true);
    }
    // Each level of the recursion gets here, but writeKey() skips a list that is already stored.
    writeSets();
}

// Recomputes the children's ticks from the lists: a child's own entry comes first, exclusion
// before inclusion, then the nearest listed folder from `node` upwards. Without a listed folder on
// that way the child stays unticked.
void FolderTickModel::expand(PXFolderInfo* node)
{
    if (!node)
        return;
    m_expanded.insert(node);
    for (PXFolderInfo* child : node->subFolders()) {
        child->setCheckState(false);
        if (m_exclude.contains(child->path()))
            continue;
        if (m_include.contains(child->path())) {
            child->setCheckState(true);
            continue;
        }
        for (PXFolderInfo* a = node; a; a = a->parentFolderInfo()) {
            if (m_include.contains(a->path())) {
                child->setCheckState(true);
                break;
            }
            if (m_exclude.contains(a->path()))
                break;
        }
    }
}

void FolderTickModel::collapse(PXFolderInfo* node)
{
    // Ticks and lists stay as they are; later tick changes just no longer descend into this node.
    m_expanded.remove(node);
}

void FolderTickModel::writeSets()
{
    writeKey(m_keys.writeInclude, m_include);
    writeKey(m_keys.writeExclude, m_exclude);
}

void FolderTickModel::writeKey(const QString& key, const QStringList& set)
{
    const QVariant stored = m_store.value(key);
    // Without the type check a missing value would equal an empty set, and the empty list would
    // never be stored.
    if (holdsList(stored) && stored.toStringList() == set)
        return; // would not change what is stored
    m_store.setValue(key, QVariant(set));
    ++m_writes;
}
