#pragma once
// The folder picker of a precision inspection: the accepted volumes and their folders in
// an outline, each with a tick box. The rules live in FolderTickModel and the outline's
// item model in FolderTreeModel (both shared with the console's preferences); this file
// holds the window. Nothing in the agent opens it yet.
#include "data/PXUserDefaults.h"
#include "platform/ui/FolderTreeModel.h"

#include <QWidget>

class QTreeView;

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
