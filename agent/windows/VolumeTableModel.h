#pragma once
// The volume list of the user-information form as a one-column checkable table: the
// volume name, ticked or not. Reads and ticks through the info controller; reload()
// after the controller reported a change. GUI thread only.
#include <QAbstractTableModel>

class PXInputUserInfoController;

class VolumeTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VolumeTableModel(PXInputUserInfoController* info, QObject* parent = nullptr);

    // Forgets the controller (its form is closing); the table shows no rows.
    void setInfoController(PXInputUserInfoController* info);
    // The controller's list changed.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PXInputUserInfoController* m_info = nullptr;
};
