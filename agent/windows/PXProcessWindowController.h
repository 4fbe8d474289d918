#pragma once
// The progress display of an inspection run: status line, product / elapsed-time line,
// percentage, bar and cancel button, with the stopwatch and the history lines. The
// engine reports through PXProcessProgress from its run thread; every call is moved to
// the GUI thread in call order and returns at once. The display state follows every
// call; the widgets follow at most about ten times a second (a run reports far more
// often than anyone reads), the latest state always shown at the end. The cancel button and F1 only post
// "progressStop"; the engine reports when the run has really stopped, and nothing here
// closes a window.
//
// The application delegate owns it for the process (GUI thread):
//     m_progress.setDelegate(this);
//     m_progress.setWindow(mainWindow);          // F1 there posts "progressStop"
//     layout->addWidget(m_progress.view());      // or set the four outlets
//     m_progress.setRunOptionsSource([this] { return currentOptions(); });
//     m_progress.initProgress();
//     m_progress.setLabelColor(true);
// Destroy it only after the run thread that reports to it has ended.
#include "agent/PXInspectControllerDelegate.h"
#include "platform/GuiCallQueue.h"
#include "agent/windows/ProgressDisplay.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <QWidget>

class HistoryLogger;

class PXProcessWindowControllerDelegate {
public:
    virtual ~PXProcessWindowControllerDelegate() = default;
    // startLoad asks the owner to start the run (before the stopwatch starts).
    virtual void didLoadProcessWindow() = 0;
};

class PXProcessWindowController : public QObject, public PXProcessProgress {
    Q_OBJECT
public:
    explicit PXProcessWindowController(QObject* parent = nullptr);
    ~PXProcessWindowController() override;

    // ---- GUI thread ---------------------------------------------------------------------
    void initProgress();
    // true: status and product lines dark grey (70, 70, 70); false: white.
    void setLabelColor(bool dark);
    // Tells the delegate didLoadProcessWindow, then starts the stopwatch anew.
    void startLoad();
    // The status line reads "점검 완료" (end of every run, stopped ones included).
    void finish();
    // Key 122 / Qt::Key_F1 posts "progressStop"; other keys do nothing.
    void keyDown(int qtKey);
    // The cancel button: posts "progressStop".
    void cancelBtn();
    // The elapsed-time text of the stopwatch now.
    QString getFormattedString() const;
    // While busy (a result file is being opened) the bar runs indeterminate; the texts
    // stay as they are.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    // ---- PXProcessProgress: any thread, queued to the GUI thread in call order ----------
    void setStatusMakeReady() override;
    void setStatusFinishReady() override;
    bool setProgressMax(double maximum) override;
    bool setProgressCount(qint64 value, qint64 allCount) override;
    void setProduct(const QString& product) override;
    void resetProgress();

    // ---- outlets and accessors (GUI thread) ---------------------------------------------
    // The standard view: the three labels, the bar and the cancel button ("statusField",
    // "searchTimeField", "percentField", "progressIndicator", "cancelButton"); made on
    // the first call with `parent`, which then owns it.
    QWidget* view(QWidget* parent = nullptr);
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    void setProgressIndicator(QProgressBar* bar);
    void setStatusField(QLabel* label);
    void setSearchTimeField(QLabel* label);
    void setPercentField(QLabel* label);
    QLabel* statusField() const { return m_statusField; }
    QLabel* searchTimeField() const { return m_searchTimeField; }
    QLabel* percentField() const { return m_percentField; }

    PXProcessWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXProcessWindowControllerDelegate* delegate) { m_delegate = delegate; }
    // The window whose F1 key posts "progressStop" (not owned, not closed by stops).
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window);

    int timerCount() const { return m_display.timerCount(); }
    void setTimerCount(int tenths) { m_display.setTimerCount(tenths); }
    bool isStopwatchRunning() const { return m_display.isStopwatchRunning(); }
    // The display state after the last applied call.
    const ProgressDisplay& display() const { return m_display; }
    // Whether engine calls are still waiting for the GUI thread, or their latest state
    // for the widgets.
    bool hasPendingUpdates() const { return !m_queue.isEmpty() || m_widgetsStale; }
    // The least time between two widget updates caused by engine calls (100 ms).
    void setRefreshInterval(int ms) { m_refreshTimer.setInterval(ms); }

    // ---- what the run reads -------------------------------------------------------------
    void setRunOptionsSource(std::function<PXRunOptions()> source);
    // Milliseconds of a monotonic clock (tests); empty: a steady clock. Set it before a run.
    void setClock(ProgressDisplay::Clock clock);
    // Where the history lines go (tests); nullptr: HistoryLogger::sharedInstance().
    void setHistoryLogger(HistoryLogger* logger);

signals:
    // After every applied change of the display state (GUI thread).
    void displayChanged();

private:
    void apply();
    void applyToWidgets();
    void refreshSoon();
    void runOnGui(std::function<void(ProgressDisplay&)> op);

    ProgressDisplay m_display;
    GuiCallQueue m_queue;
    PXProcessWindowControllerDelegate* m_delegate = nullptr;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_view;
    QPointer<QProgressBar> m_progressIndicator;
    QPointer<QLabel> m_statusField;
    QPointer<QLabel> m_searchTimeField;
    QPointer<QLabel> m_percentField;
    QPointer<QObject> m_windowShortcut; // the F1 shortcut on m_window
    HistoryLogger* m_historyLogger = nullptr;
    bool m_busy = false;
    QTimer m_refreshTimer;
    bool m_widgetsStale = false;
};
