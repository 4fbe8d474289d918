#pragma once
// The result table in the agent's main window: the rows of the current run or of an
// opened result file, with delete, save (re-save into the result file), reveal on
// double-click and the quit button. setResultArray may be called from the run thread;
// lists are coalesced so the table changes at most about ten times a second, and a
// list set on the GUI thread (a run's final list, an opened file) shows at once.
//
// The application delegate owns it for the process (GUI thread):
//     layout->addWidget(m_result.view());
//     connect(&m_result, &PXResultWindowController::terminateRequested, ...quit...);
// and calls startInspect at every run start, setResultArray / setSavePath with a saved
// run's final list and path, and endInspect at every run end (stopped ones included).
#include "agent/PXResultController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class ResultMailbox;
class ResultTableModel;
namespace platform {
class Worker;
}

class PXResultWindowController : public QObject {
    Q_OBJECT
public:
    // Builds the view (table and buttons) with `parent`.
    explicit PXResultWindowController(QWidget* parent = nullptr);
    // Waits for a save still writing.
    ~PXResultWindowController() override;

    // The table and its buttons, for the owner's layout.
    QWidget* view() const { return m_view; }

    // ---- application delegate (GUI thread unless said otherwise) ------------------------
    // A run starts: rows emptied, save path cleared, quit and save disabled.
    void startInspect();
    // A run ended (saved or not): quit enabled; save enabled when there is a save path.
    void endInspect();
    // Any thread. On the GUI thread the list shows at once and replaces anything waiting.
    // From another thread a list is taken only when the table is due for a change (at
    // most about ten times a second) and skipped otherwise, so a growing list is not
    // copied for every record; the run's final list comes through the GUI thread.
    void setResultArray(const QList<PXResultController>& list);
    QString savePath() const { return m_savePath; }
    void setSavePath(const QString& path);

    // The rows shown (GUI thread).
    const QList<PXResultController>& resultArray() const;
    bool isStartCheck() const { return m_isStartCheck; }
    // Whether a re-save is writing now.
    bool isSaving() const { return m_saving; }

    // ---- actions ---------------------------------------------------------------------
    // Reveals the selected row's file (opens its existing containing folder).
    void doubleClickOnHRFTable();
    // Asks "삭제하시겠습니까?"; on "예" removes the selected rows.
    void removeBtn();
    // Asks "저장하시겠습니까?"; on "예" starts the re-save.
    void saveBtn();
    // Asks the application to quit (emits terminateRequested).
    void terminateBtn();
    void closeBtn() {}
    // Writes the shown rows to the save path on a worker; resaveFinished reports the
    // outcome. A failed save shows "결과 파일을 저장하지 못했습니다." and leaves save enabled.
    void resaveHrf();

    // ---- outlets (tests, layout) ------------------------------------------------------
    QTableView* table() const { return m_table; }
    ResultTableModel* model() const { return m_model; }
    QPushButton* saveButton() const { return m_saveBT; }
    QPushButton* removeButton() const { return m_removeBT; }
    QPushButton* terminateButton() const { return m_programTerminateBt; }

    // GUI thread: shows a list still waiting in the mailbox now (tests, run end).
    void flushPendingResults();
    // Milliseconds of a monotonic clock, read from any thread; tests step their own so
    // that the update rate is checked in counts. Set before a run starts.
    using Clock = std::function<qint64()>;
    void setClockForTesting(Clock clock) { m_clock = std::move(clock); }

signals:
    void terminateRequested();
    void resaveFinished(bool saved);

private:
    void buildView(QWidget* parent);
    void deliverPending();
    void scheduleDelivery();
    void showRecords(QList<PXResultController> records);
    void updateButtons();
    void resaveDone(bool saved);

    // The view may go with its window before this controller does.
    QPointer<QWidget> m_view;
    QPointer<QTableView> m_table;
    ResultTableModel* m_model = nullptr; // child of this object
    QPointer<QPushButton> m_saveBT;
    QPointer<QPushButton> m_removeBT;
    QPointer<QPushButton> m_programTerminateBt;

    QString m_savePath;
    bool m_isStartCheck = false;
    bool m_saveWanted = false;   // rows changed since they were last written
    bool m_removeEnabled = false;
    bool m_saving = false;

    std::unique_ptr<ResultMailbox> m_mailbox;
    Clock m_clock;
    std::atomic<bool> m_deliveryPosted{false};
    std::unique_ptr<QObject> m_context; // queued deliveries die with the controller
    std::unique_ptr<platform::Worker> m_saver;
};
