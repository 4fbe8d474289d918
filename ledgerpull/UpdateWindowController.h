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
#include "platform/Worker.h"
#include "platform/ui/UpdateWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

class PXUserDefaults;

namespace ledgerpull {

class UpdateWindowController final : public platform::ui::UpdaterBase {
public:
    // Download types, the argument of downloadKeyFile.
    enum KeyFileType { VersionFile = 0, CheckList = 1, Package = 2, Filter = 3, UserCheckList = 4, FontList = 5 };
    static constexpr int kAttempts = 5;

    // `init`: the settings object as the bundle's accessor makes it (the edition flag
    // of a new object stays off).
    UpdateWindowController();
    ~UpdateWindowController() override;

    // ---- LedgerpullProtocol -------------------------------------------------------
    void initWithIsKivo(bool isKivo) override;
    qint64 showWindow() override;
    const void* settingsObject() const override { return m_settings; }
    void applyTestHooks(const LedgerpullTestHooks& hooks) override;

    // ---- the updater's own operations ---------------------------------------------
    void windowDidLoad();
    // The window is closing: a run still going ends as stopped; the modal run ends.
    void windowWillClose() override;
    // After one second the window closes (GUI thread).
    void closeWindow();
    // The worker's body.
    void updateKeyFile();
    // One attempt of one type; nothing on success, else what went wrong.
    std::optional<QString> downloadKeyFile(int type);
    // The Windows package list from the update host; nothing in the bundle calls it.
    std::optional<QString> downloadWindowsKeyFiles();

    // The request address of a type in the current mode.
    QString addressFor(int type) const;

private:
    void startWorker();
    // Runs `fn` on the GUI thread during this window session; dropped once it ended.
    // From the worker it goes through its run, from the GUI thread straight.
    void post(std::function<void()> fn);
    void postStatus(const QString& text);
    void postProgress(double fraction);
    // The worker's ending after a failed type or after the last one.
    void finishRun(const QString& alertCode);

    std::atomic<bool> m_bRun{false};
    PXUserDefaults* m_settings = nullptr;

    // GUI-thread context of one window session: posted work dies with it.
    std::unique_ptr<QObject> m_session;
    QTimer m_startTimer;
    std::unique_ptr<platform::DownloadCancel> m_cancel;
    std::unique_ptr<platform::Worker> m_worker; // of the session; joined when it ends
    const platform::Worker::Run* m_run = nullptr; // the worker's own run, on its thread
};

} // namespace ledgerpull
