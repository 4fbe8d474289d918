#pragma once
// The folder outline's item model over a FolderTickModel, shared by the agent's folder
// picker and the console's preferences.
#include "platform/ui/FolderTickModel.h"

#include <QAbstractItemModel>

#include <functional>

// The outline's data source: one column, the node's name with its icon and tick box.
// Children are listed when the view asks for them (a node's first expansion or the
// test whether it has any), never ahead.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(FolderTickModel& ticks, QObject* parent = nullptr);

    static PXFolderInfo* nodeOf(const QModelIndex& index);
    QModelIndex indexOf(PXFolderInfo* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Called after each tick the user changes through the model.
    void setTickObserver(std::function<void()> observer) { m_tickObserver = std::move(observer); }

    // The view expanded or collapsed a row.
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);

private:
    void refreshTicks();
    FolderTickModel& m_ticks;
    std::function<void()> m_tickObserver;
};
