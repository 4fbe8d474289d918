#pragma once
// What the file search and the application-list test windows share: a window over its
// own volume list (a tick table that follows mounts and unmounts) and a worker that
// closing the window stops and joins.
#include "agent/PXInputUserInfoController.h"
#include "platform/Worker.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QTableView;

namespace platform::ui {
class CheckListModel;
}

class VolumeListWindow : public QWidget, public PXInputUserInfoControllerDelegate {
    Q_OBJECT
public:
    ~VolumeListWindow() override;

    // A mount or unmount: the volume table shows the list anew.
    void didVolumeValueChanged() override;

    bool workerRunning() const { return m_worker.isRunning(); }
    PXInputUserInfoController* infoController() const { return m_infoController.get(); }

protected:
    // `info`: the volume list; the system's when null (tests pass one over fake volumes).
    // The volume table is named `tableName` and titled `volumesTitle`.
    VolumeListWindow(std::unique_ptr<PXInputUserInfoController> info, const QString& tableName,
                     const QString& volumesTitle, QWidget* parent);

    QTableView* volumeTable() const { return m_volumeTable; }
    platform::ui::CheckListModel* volumeModel() const { return m_volumes; }
    // Paths of the ticked volumes in list order: the worker's own copy.
    QStringList tickedVolumePaths() const;

    // Stops the worker and waits for it; then the window's own state is tidied up.
    void stopAndJoin();
    virtual void workerJoined() {}
    void closeEvent(QCloseEvent* event) override;

    std::unique_ptr<PXInputUserInfoController> m_infoController;
    // Stopped and joined before anything it posts to goes away.
    platform::Worker m_worker{this};

private:
    void reloadVolumes();

    platform::ui::CheckListModel* m_volumes = nullptr;
    QTableView* m_volumeTable = nullptr;
};
