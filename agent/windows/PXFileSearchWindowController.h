#pragma once
// The file search window: tick volumes, type a name with "*" and "?", and a worker walks
// the volumes and lists the matches; the list sorts by column, reveals its files and
// exports as a spreadsheet. The walk runs on a worker the window owns: closing the
// window stops and joins it, and a newer search ignores what an older one still posts.
#include "agent/PXInputUserInfoController.h"
#include "platform/Worker.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace platform::ui {
class CheckListModel;
template <typename Row>
class ListTableModel;
}

// The result list: full paths, shown as name, size and location. A header click sorts
// the list itself, so the export follows the order shown.
using PXFileSearchResultModel = platform::ui::ListTableModel<QString>;

class PXFileSearchWindowController : public QWidget, public PXInputUserInfoControllerDelegate {
    Q_OBJECT
public:
    // `info`: the volume list; the system's when null (tests pass one over fake volumes).
    explicit PXFileSearchWindowController(std::unique_ptr<PXInputUserInfoController> info = nullptr,
                                          QWidget* parent = nullptr);
    ~PXFileSearchWindowController() override;

    void didVolumeValueChanged() override;

    // The search button: starts a search, or asks the running one to stop.
    void search();
    void saveExcel();
    void showInFinder();
    void progressing();

    bool isSearching() const { return m_isSearching; }
    bool workerRunning() const { return m_worker.isRunning(); }
    PXFileSearchResultModel* results() const { return m_results; }
    PXInputUserInfoController* infoController() const { return m_infoController.get(); }

signals:
    // A search ended, stopped or finished (tests and the benchmark wait on it).
    void searchEnded(bool finished);
    // An export was written (true) or failed (false).
    void exportEnded(bool saved);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void reloadVolumes();
    void startWorker(const QStringList& volumes, const QString& scanString);
    void workerEnded(bool finished, double seconds);
    void writeExport(const QString& folder);
    void stopAndJoin();

    std::unique_ptr<PXInputUserInfoController> m_infoController;
    QTableView* m_hddListView = nullptr;
    platform::ui::CheckListModel* m_volumes = nullptr;
    QTableView* m_searchResultListView = nullptr;
    QLineEdit* m_inputTextField = nullptr;
    QPushButton* m_searchBtn = nullptr;
    QPushButton* m_saveBtn = nullptr;
    QProgressBar* m_progressBar = nullptr;
    PXFileSearchResultModel* m_results = nullptr;
    QTimer* m_timer = nullptr;
    quint64 m_objectCount = 0;
    QString m_scanString;
    bool m_isSearching = false;

    // Last members: stopped and joined before anything they post to goes away.
    platform::Worker m_exportWorker{this};
    platform::Worker m_worker{this};
};
