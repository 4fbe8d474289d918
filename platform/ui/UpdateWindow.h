#pragma once
// The reference-database update window of the agent and the update bundle: one status
// line, one progress bar and the window's close button. The controllers drive it; it
// holds no logic. While its close button is disabled the window refuses to close,
// whatever asks (the close button, Esc, the window manager).
//
// UpdaterBase holds what the two updaters share beside the window: the protocol's
// plain state and accessors, the window's creation and the alerts. Each updater keeps
// its own run (a worker with retries in the bundle, replies on the GUI thread in the
// agent).
#include "platform/LedgerpullProtocol.h"
#include "platform/ui/DialogService.h"

#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;

namespace platform::ui {

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    // Steps of the progress bar: 0 to 1 shown as 0 to 1000.
    static constexpr int kProgressSteps = 1000;

    explicit UpdateWindow(QWidget* parent = nullptr);

    // The status line wraps to two lines; what does not fit ends in "…" and the whole
    // text is the line's tooltip. statusText() answers the whole text.
    void setStatusText(const QString& text);
    QString statusText() const;
    // The lines the status line shows of `text` at `width`; `elided` says whether the
    // last one was cut.
    static QStringList fitStatusLines(const QString& text, const QFont& font, int width, bool* elided = nullptr);
    // A fraction from 0 to 1.
    void setProgress(double fraction);
    int progressValue() const;
    void setProgressVisible(bool visible);
    bool isProgressVisible() const;
    // Moves the status line down by `points` (the agent's "no connection" layout).
    void moveStatusDown(int points);
    int statusTop() const;

    void setCloseEnabled(bool enabled);
    bool isCloseEnabled() const { return m_closeEnabled; }

    QLabel* statusTextField() const { return m_status; }
    QProgressBar* downloadProgressBar() const { return m_progress; }

signals:
    // The window is closing (it has accepted its close event).
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString m_statusText;
    QLabel* m_status;
    QProgressBar* m_progress;
    bool m_closeEnabled = true;
};

// The alert of a code: "DOWNLOAD_FAIL", "DB_LATEST_VERSION" or "DOWNLOAD_DONE"; any
// other code has no text.
Alert updateCodeAlert(const QString& code);
// The alert shown when no Internet connection is found.
Alert noConnectionAlert();

class UpdaterBase : public LedgerpullProtocol {
public:
    UpdaterBase(const UpdaterBase&) = delete;
    UpdaterBase& operator=(const UpdaterBase&) = delete;

    void isWebScrutorCheck() override { m_isWebScrutor = true; }
    void setDelegate(void* delegate) override { m_delegate = delegate; }
    void* delegate() const override { return m_delegate; }
    qint64 updateStatus() const override { return m_updateStatus.load(); }
    bool isListVersion() const override { return m_isListVersion; }
    bool isWebScrutor() const override { return m_isWebScrutor; }

    void setIsListVersion(bool on) { m_isListVersion = on; }
    void setIsWebScrutor(bool on) { m_isWebScrutor = on; }
    // The window is closing; the updater decides what that means for its run.
    virtual void windowWillClose() = 0;
    // The alert of `code` on the window (GUI thread).
    void errorAlert(const QString& code);
    bool isNetworkEnable() const;

    UpdateWindow* window() const { return m_window.get(); }
    QLabel* statusTextField() const;
    QProgressBar* downloadProgressBar() const;

protected:
    UpdaterBase() = default;
    // Creates the window on first use, above `parent`, and calls windowWillClose()
    // whenever it closes.
    UpdateWindow& ensureWindow(QWidget* parent = nullptr);

    // Written by the GUI thread and, in the bundle, by its worker.
    std::atomic<qint64> m_updateStatus{kUpdateStatusNotRun};
    void* m_delegate = nullptr; // not owned, never called
    std::unique_ptr<UpdateWindow> m_window;
    bool m_isListVersion = false;
    bool m_isWebScrutor = false;
};

} // namespace platform::ui
