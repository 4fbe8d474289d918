#pragma once
// The file search window: tick volumes, type a name with "*" and "?", and a worker walks
// the volumes and lists the matches; the list sorts by column, reveals its files and
// exports as a spreadsheet. The walk runs on a worker the window owns: closing the
// window stops and joins it, and a newer search ignores what an older one still posts.
#include "agent/windows/VolumeListWindow.h"

#include <memory>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace platform::ui {
template <typename Row>
class ListTableModel;
}

// The result list: full paths, shown as name, size and location. A header click sorts
// the list itself, so the export follows the order shown.
using PXFileSearchResultModel = platform::ui::ListTableModel<QString>;

class PXFileSearchWindowController : public VolumeListWindow {
    Q_OBJECT
public:
    explicit PXFileSearchWindowController(std::unique_ptr<PXInputUserInfoController> info = nullptr,
                                          QWidget* parent = nullptr);
    ~PXFileSearchWindowController() override;

    // The search button: starts a search, or asks the running one to stop.
    void search();
    void saveExcel();
    void showInFinder();
    void progressing();

    bool isSearching() const { return m_isSearching; }
    PXFileSearchResultModel* results() const { return m_results; }

signals:
    // A search ended, stopped or finished (tests and the benchmark wait on it).
    void searchEnded(bool finished);
    // An export was written (true) or failed (false).
    void exportEnded(bool saved);

private:
    void startWorker(const QStringList& volumes, const QString& scanString);
    void workerEnded(bool finished, double seconds);
    void writeExport(const QString& folder);
    void workerJoined() override;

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

    // Last member: joined before anything it posts to goes away.
    platform::Worker m_exportWorker{this};
};
