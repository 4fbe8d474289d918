/*
 * Shows the folder tree of a FolderTickModel to Qt views: an index carries its PXFolderInfo
 * pointer, and its row is the node's place among its siblings. Ticks pass through setData() to the
 * tick model, and refreshTicks() then announces the rows that may have changed. When listing on a
 * worker, an expansion puts the folder in a queue, listNext() hands one path at a time to the
 * worker, and listed() inserts the children, ticks them if the folder is still expanded and starts
 * the next.
 */
#include "platform/ui/FolderTreeModel.h"

#include "platform/ui/FileIcon.h"

#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>

FolderTreeModel::FolderTreeModel(FolderTickModel& ticks, QObject* parent, Listing listing)
    : QAbstractItemModel(parent), m_ticks(ticks), m_listing(listing)
{
    // Without a worker nothing may reach listNext(): canFetchMore() refuses in the other mode, and
    // fetchMore() asks it first.
    if (m_listing == Listing::OnWorker)
        m_worker = std::make_unique<platform::Worker>(this);
}

FolderTreeModel::~FolderTreeModel() = default;

PXFolderInfo* FolderTreeModel::nodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<PXFolderInfo*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::indexOf(PXFolderInfo* node) const
{
    if (!node)
        return {};
    if (PXFolderInfo* parent = node->parentFolderInfo()) {
        // A linear search among the siblings; a node its parent does not hold gives an invalid
        // index.
        const qsizetype row = parent->subFolders().indexOf(node);
        return row < 0 ? QModelIndex() : createIndex(int(row), 0, node);
    }
    const auto& roots = m_ticks.roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (roots[i].get() == node)
            return createIndex(int(i), 0, node);
    return {};
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (PXFolderInfo* p = nodeOf(parent)) {
        // While a folder waits for its worker listing, rowCount() is 0, so this returns before
        // subFolders() is touched.
        if (row >= rowCount(parent))
            return {};
        return createIndex(row, 0, p->subFolders().at(row));
    }
    const auto& roots = m_ticks.roots();
    return std::size_t(row) < roots.size() ? createIndex(row, 0, roots[std::size_t(row)].get()) : QModelIndex();
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    PXFolderInfo* node = nodeOf(child);
    return node ? indexOf(node->parentFolderInfo()) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    if (PXFolderInfo* p = nodeOf(parent)) {
        if (m_listing == Listing::OnWorker && !p->isListed())
            return 0; // not listed yet: fetchMore() lists it
        return int(p->valence());
    }
    return int(m_ticks.roots().size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    // A folder not listed yet may hold folders: it is listed when it is expanded, so
    // showing a folder of thousands never lists each of them ahead (an empty one loses
    // its arrow once tried).
    if (PXFolderInfo* p = nodeOf(parent); p && !p->isListed())
        return true;
    return rowCount(parent) > 0;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    PXFolderInfo* node = nodeOf(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A volume shows under its own name, as the file manager shows it.
        const QString volume = node->parentFolderInfo() ? QString() : m_ticks.volumeName(node);
        return volume.isEmpty() ? node->name() : volume;
    }
    case Qt::ToolTipRole:
        return node->path();
    case Qt::DecorationRole:
        return platform::ui::iconForPath(node->path());
    case Qt::CheckStateRole:
        // Unset shows as unticked.
        return node->mmCheckState() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool FolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    PXFolderInfo* node = nodeOf(index);
    if (!node || role != Qt::CheckStateRole)
        return false;
    // Only Qt::Checked (2) ticks; a partial state (1) unticks like 0.
    m_ticks.tick(node, value.toInt() == Qt::Checked);
    refreshTicks();
    if (m_tickObserver)
        m_tickObserver();
    return true;
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void FolderTreeModel::expanded(const QModelIndex& index)
{
    PXFolderInfo* node = nodeOf(index);
    if (!node)
        return;
    // The mark outlives this call, so listed() can finish the expansion. If the folder is already
    // queued or being listed, only the mark is added.
    if (m_listing == Listing::OnWorker && !node->isListed()) {
        m_expandWhenListed.insert(node);
        if (canFetchMore(index))
            fetchMore(index);
        return;
    }
    tickChildrenShown(node, index);
}

void FolderTreeModel::tickChildrenShown(PXFolderInfo* node, const QModelIndex& index)
{
    // The tick model sets the children's ticks first, so views told of the change below read the
    // new values.
    m_ticks.expand(node);
    const int n = rowCount(index);
    if (n > 0)
        emit dataChanged(this->index(0, 0, index), this->index(n - 1, 0, index), {Qt::CheckStateRole});
    m_ticks.displayed();
}

void FolderTreeModel::collapsed(const QModelIndex& index)
{
    PXFolderInfo* node = nodeOf(index);
    // Collapsed before its listing came: listed() still inserts the children but no longer ticks
    // them or counts the folder as expanded.
    m_expandWhenListed.remove(node);
    m_ticks.collapse(node);
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    PXFolderInfo* node = nodeOf(parent);
    // The folder being listed has already left the queue, so it is checked apart from the search
    // below; otherwise it could be listed twice.
    if (m_listing != Listing::OnWorker || !node || node->isListed() || node == m_current)
        return false;
    return std::find(m_queue.cbegin(), m_queue.cend(), node) == m_queue.cend();
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    m_queue.push_back(nodeOf(parent));
    listNext();
}

void FolderTreeModel::listNext()
{
    // Called after each queueing and after each listing, so a folder queued while another is
    // listed waits here for the next call.
    if (m_current || m_queue.empty())
        return;
    m_current = m_queue.front();
    m_queue.pop_front();
    // The path is taken before the run starts; the worker's part uses only that text and never the
    // node.
    m_worker->start([this, path = m_current->path()](const platform::Worker::Run& run) {
        const QStringList names = PXFolderInfo::listSubFolderNames(path);
        run.post([this, names] { listed(names); });
    });
}

void FolderTreeModel::listed(const QStringList& names)
{
    // Cleared first, as listNext() at the end does nothing while a current node is set.
    PXFolderInfo* node = std::exchange(m_current, nullptr);
    const QModelIndex index = indexOf(node);
    if (!node->isListed()) {
        // Three names announce rows 0 to 2, so setSubFolderNames() must make one child per name,
        // between the two calls. No names would give the range 0 to -1, so no insertion is
        // announced, yet the names are still set.
        if (!names.isEmpty())
            beginInsertRows(index, 0, int(names.size()) - 1);
        node->setSubFolderNames(names);
        if (!names.isEmpty())
            endInsertRows();
    }
    if (m_expandWhenListed.remove(node))
        tickChildrenShown(node, index);
    // Sent for an empty folder too, and before the next listing starts.
    emit folderListed(index);
    listNext();
}

void FolderTreeModel::refreshTicks()
{
    // A tick can change the whole visible subtree and its ancestors' sets: redraw all.
    std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        PXFolderInfo* p = nodeOf(parent);
        // Children of a folder that is not expanded are skipped; expand() sets their ticks when
        // they are shown.
        if (p && !m_ticks.isExpanded(p))
            return;
        const int n = p ? int(p->subFolders().size()) : int(m_ticks.roots().size());
        if (n == 0)
            return;
        // Both corners of dataChanged must have the same parent, hence one signal per group of
        // siblings.
        emit dataChanged(index(0, 0, parent), index(n - 1, 0, parent), {Qt::CheckStateRole});
        for (int i = 0; i < n; ++i)
            visit(index(i, 0, parent));
    };
    visit(QModelIndex());
}

QTreeView* makeFolderOutlineView(FolderTreeModel* model, QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("listOutlineView"));
    view->setHeaderHidden(true);
    view->setUniformRowHeights(true);
    // The view does not take ownership of the model, so the caller keeps it alive.
    view->setModel(model);
    QObject::connect(view, &QTreeView::expanded, model, &FolderTreeModel::expanded);
    QObject::connect(view, &QTreeView::collapsed, model, &FolderTreeModel::collapsed);
    return view;
}
