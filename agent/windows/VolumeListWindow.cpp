/*
 * Keeps a tick table and the info controller's volume list in step in both directions. A tick in
 * the table is passed to the controller, and a change the controller reports rebuilds the rows
 * from it, so the controller's state is the one that counts. Closing and destroying the window
 * both stop the worker and wait for it before going further.
 */
#include "agent/windows/VolumeListWindow.h"

#include "platform/Application.h"
#include "platform/ui/CheckListModel.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTableView>

VolumeListWindow::VolumeListWindow(std::unique_ptr<PXInputUserInfoController> info, const QString& tableName,
                                   const QString& volumesTitle, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_infoController(info ? std::move(info) : std::make_unique<PXInputUserInfoController>(platform::computerName()))
{
    m_infoController->setDelegate(this);
    m_volumes = new platform::ui::CheckListModel(platform::ui::CheckListModel::Layout::NameWithCheckBox, {},
                                                 volumesTitle, this);
    // The range test drops a tick on a row beyond the controller's present list.
    m_volumes->onTickChanged = [this](int row, bool ticked) {
        if (row < int(m_infoController->countOfVolumes()))
            m_infoController->setSelectVolume(ticked, (unsigned long)row);
    };
    m_volumeTable = new QTableView(this);
    m_volumeTable->setObjectName(tableName);
    m_volumeTable->setModel(m_volumes);
    m_volumeTable->horizontalHeader()->setStretchLastSection(true);
    m_volumeTable->verticalHeader()->hide();
    m_volumeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_volumeTable->setFixedWidth(200);
    reloadVolumes();
}

VolumeListWindow::~VolumeListWindow()
{
    // stopAndJoin() is not used here: it calls the virtual workerJoined(), and by now the derived
    // part of the window is already destroyed, so an override would not run.
    m_worker.requestStop();
    m_worker.join();
    m_infoController->volumeMountRemoveObserver();
}

void VolumeListWindow::didVolumeValueChanged()
{
    reloadVolumes();
}

void VolumeListWindow::reloadVolumes()
{
    QList<platform::ui::CheckItem> rows;
    for (unsigned long i = 0; i < m_infoController->countOfVolumes(); ++i)
        rows.append({m_infoController->volumeNameWithIndex(i), m_infoController->volumeSelected(i)});
    m_volumes->setRows(rows);
}

QStringList VolumeListWindow::tickedVolumePaths() const
{
    QStringList paths;
    for (const PXVolumeInfoController& v : m_infoController->selectedVolumes())
        paths << v.volumePathString;
    return paths;
}

void VolumeListWindow::stopAndJoin()
{
    m_worker.requestStop();
    m_worker.join();
    workerJoined();
}

void VolumeListWindow::closeEvent(QCloseEvent* event)
{
    // The GUI thread waits here until the worker has ended, so long work has to notice the stop
    // request soon.
    stopAndJoin();
    QWidget::closeEvent(event);
}
