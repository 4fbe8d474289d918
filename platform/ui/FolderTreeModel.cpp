#include "platform/ui/FolderTreeModel.h"

#include "platform/ui/FileIcon.h"

#include <functional>

FolderTreeModel::FolderTreeModel(FolderTickModel& ticks, QObject* parent) : QAbstractItemModel(parent), m_ticks(ticks)
{
}

PXFolderInfo* FolderTreeModel::nodeOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<PXFolderInfo*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::indexOf(PXFolderInfo* node) const
{
    if (!node)
        return {};
    if (PXFolderInfo* parent = node->parentFolderInfo()) {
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
        const QList<PXFolderInfo*>& children = p->subFolders();
        return row < children.size() ? createIndex(row, 0, children.at(row)) : QModelIndex();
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
    if (PXFolderInfo* p = nodeOf(parent))
        return int(p->valence());
    return int(m_ticks.roots().size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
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
    m_ticks.expand(node);
    const int n = rowCount(index);
    if (n > 0)
        emit dataChanged(this->index(0, 0, index), this->index(n - 1, 0, index), {Qt::CheckStateRole});
    m_ticks.displayed();
}

void FolderTreeModel::collapsed(const QModelIndex& index)
{
    m_ticks.collapse(nodeOf(index));
}

void FolderTreeModel::refreshTicks()
{
    // A tick can change the whole visible subtree and its ancestors' sets: redraw all.
    std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
        PXFolderInfo* p = nodeOf(parent);
        if (p && !m_ticks.isExpanded(p))
            return;
        const int n = p ? int(p->subFolders().size()) : int(m_ticks.roots().size());
        if (n == 0)
            return;
        emit dataChanged(index(0, 0, parent), index(n - 1, 0, parent), {Qt::CheckStateRole});
        for (int i = 0; i < n; ++i)
            visit(index(i, 0, parent));
    };
    visit(QModelIndex());
}
