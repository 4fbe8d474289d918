#pragma once
// The update bundle's reference-database updater: a modal window whose worker thread
// downloads the main checklist, the package list, the filter list, the user checklist
// and the font checklist one after the other, five attempts each, and replaces each
// data file only with a body that opens as a file of its kind.
//
// Threads: the window, the alerts and every change of them live on the GUI thread; the
// worker downloads and pauses, reads bRun and posts to the GUI thread, never waiting on
// it. Closing the window aborts the request in flight and joins the worker before
// showWindow returns.
#include "platform/Download.h"
#include "platform/LedgerpullProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

class PXUserDefaults;
class QLabel;
class QProgressBar;

namespace platform::ui {
class UpdateWindow;
}

namespace ledgerpull {

class UpdateWindowController final : public LedgerpullProtocol {
public:
    // Download types, the argument of downloadKeyFile.
    enum KeyFileType { VersionFile = 0, CheckList = 1, Package = 2, Filter = 3, UserCheckList = 4, FontList = 5 };
    static constexpr int kAttempts = 5;

    // `init`: the settings object as the bundle's accessor makes it (the edition flag
    // of a new object stays off).
    UpdateWindowController();
    ~UpdateWindowController() override;
    UpdateWindowController(const UpdateWindowController&) = delete;
    UpdateWindowController& operator=(const UpdateWindowController&) = delete;

    // ---- LedgerpullProtocol -------------------------------------------------------
    void initWithIsKivo(bool isKivo) override;
    qint64 showWindow() override;
    void isWebScrutorCheck() override { m_isWebScrutor = true; }
    void setDelegate(void* delegate) override { m_delegate = delegate; }
    void* delegate() const override { return m_delegate; }
    qint64 updateStatus() const override { return m_updateStatus.load(); }
    bool isListVersion() const override { return m_isListVersion; }
    bool isWebScrutor() const override { return m_isWebScrutor; }
    const void* settingsObject() const override { return m_settings; }
    void applyTestHooks(const LedgerpullTestHooks& hooks) override;

    // ---- the updater's own operations ---------------------------------------------
    void windowDidLoad();
    // The window is closing: a run still going ends as stopped; the modal run ends.
    void windowWillClose();
    // After one second the window closes (GUI thread).
    void closeWindow();
    // The worker's body.
    void updateKeyFile();
    // The alert of a code ("DOWNLOAD_FAIL", "DB_LATEST_VERSION", "DOWNLOAD_DONE"); GUI thread.
    void errorAlert(const QString& code);
    // One attempt of one type; nothing on success, else what went wrong.
    std::optional<QString> downloadKeyFile(int type);
    // The Windows package list from the update host; nothing in the bundle calls it.
    std::optional<QString> downloadWindowsKeyFiles();
    bool isNetworkEnable() const;

    // The request address of a type in the current mode.
    QString addressFor(int type) const;

    void setIsListVersion(bool on) { m_isListVersion = on; }
    void setIsWebScrutor(bool on) { m_isWebScrutor = on; }
    QLabel* statusTextField() const;
    QProgressBar* downloadProgressBar() const;
    platform::ui::UpdateWindow* window() const { return m_window.get(); }

private:
    void startWorker();
    // Runs `fn` on the GUI thread during this window session; dropped once it ended.
    void post(std::function<void()> fn);
    void postStatus(const QString& text);
    void postProgress(double fraction);
    // The worker's ending after a failed type or after the last one.
    void finishRun(const QString& alertCode);

    std::atomic<qint64> m_updateStatus{kUpdateStatusNotRun};
    void* m_delegate = nullptr;
    std::unique_ptr<platform::ui::UpdateWindow> m_window;
    std::atomic<bool> m_bRun{false};
    bool m_isListVersion = false;
    bool m_isWebScrutor = false;
    PXUserDefaults* m_settings = nullptr;

    // GUI-thread context of one window session: posted work dies with it.
    std::unique_ptr<QObject> m_session;
    QTimer m_startTimer;
    std::unique_ptr<platform::DownloadCancel> m_cancel;
    std::thread m_worker;
};

} // namespace ledgerpull
