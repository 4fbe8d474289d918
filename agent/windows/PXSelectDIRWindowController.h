#pragma once
// The folder picker of a precision inspection: the accepted volumes and their folders in
// an outline, each with a tick box. The rules live in FolderTickModel; this file holds
// the outline's item model and the window. Nothing in the agent opens it yet.
#include "agent/windows/FolderTickModel.h"

#include <QAbstractItemModel>
#include <QWidget>

class QTreeView;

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

    // The view expanded or collapsed a row.
    void expanded(const QModelIndex& index);
    void collapsed(const QModelIndex& index);

private:
    void refreshTicks();
    FolderTickModel& m_ticks;
};

class PXSelectDIRWindowController : public QWidget {
    Q_OBJECT
public:
    // Reads the sets from the settings and shows the accepted volumes (or `volumes`).
    explicit PXSelectDIRWindowController(QWidget* parent = nullptr);
    PXSelectDIRWindowController(const QList<FolderTickModel::Volume>& volumes, FolderSetsStore& store,
                                QWidget* parent = nullptr);
    ~PXSelectDIRWindowController() override;

    FolderTickModel& ticks() { return *m_ticks; }
    FolderTreeModel& treeModel() { return *m_model; }
    QTreeView* listOutlineView() const { return m_view; }

    bool hiddenOutlineView() const { return m_hiddenOutlineView; }
    void setHiddenOutlineView(bool hidden) { m_hiddenOutlineView = hidden; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build(const QList<FolderTickModel::Volume>& volumes);

    std::unique_ptr<SettingsFolderSetsStore> m_ownStore;
    std::unique_ptr<FolderTickModel> m_ticks;
    FolderTreeModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    bool m_hiddenOutlineView = false;
};
