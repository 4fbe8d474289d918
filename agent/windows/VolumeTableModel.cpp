/*
 * Shows the info controller's volumes to a Qt view without keeping a copy: count, name, path and
 * tick are asked of the controller at each call. A change of its list therefore has to be followed
 * by reload(). The controller is not owned, so setInfoController(nullptr) has to come before it is
 * destroyed.
 */
#include "agent/windows/VolumeTableModel.h"

#include "agent/PXInputUserInfoController.h"

VolumeTableModel::VolumeTableModel(PXInputUserInfoController* info, QObject* parent)
    : QAbstractTableModel(parent), m_info(info)
{
}

void VolumeTableModel::setInfoController(PXInputUserInfoController* info)
{
    beginResetModel();
    m_info = info;
    endResetModel();
}

void VolumeTableModel::reload()
{
    // There is nothing to fetch; the empty reset makes attached views ask for the rows again.
    beginResetModel();
    endResetModel();
}

int VolumeTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, as the table is flat. Zero rows without a controller also
    // makes data() and setData() return before they use the null pointer.
    if (parent.isValid() || !m_info)
        return 0;
    return int(m_info->countOfVolumes());
}

int VolumeTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant VolumeTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const auto row = static_cast<unsigned long>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_info->volumeNameWithIndex(row);
    case Qt::ToolTipRole:
        return m_info->volumePathStringWithIndex(row);
    case Qt::CheckStateRole:
        return m_info->volumeSelected(row) ? Qt::Checked : Qt::Unchecked;
    default:
        return QVariant();
    }
}

bool VolumeTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount())
        return false;
    // Only Qt::Checked ticks the volume; a partial state counts as unticked.
    m_info->setSelectVolume(value.toInt() == Qt::Checked, static_cast<unsigned long>(index.row()));
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags VolumeTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
}

QVariant VolumeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return QStringLiteral("점검 디스크");
    return QVariant();
}
