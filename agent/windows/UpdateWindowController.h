#pragma once
// The agent's own reference-database downloader: the Windows package list, then the
// main checklist, the user checklist, the font checklist, the filter list and the
// package list from the checklist server over HTTPS, one after the other, in a modal
// window. Everything runs on the GUI thread: each request answers inside the modal
// loop, which starts the next one. There are no retries; a body replaces its file only
// when it opens as a file of that kind.
//
// Use: UpdateWindowController c; c.initWithIsKivo(true); c.setDelegate(this); c.showWindow();
#include "platform/Download.h"
#include "platform/ui/UpdateWindow.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class PXUserDefaults;
class QWidget;

class UpdateWindowController final : public platform::ui::UpdaterBase {
public:
    static constexpr int kEntries = 5;

    // `init` / `initWithWindow`: `parent` (optional) is the window it stays above.
    explicit UpdateWindowController(QWidget* parent = nullptr);
    ~UpdateWindowController() override;

    // ---- LedgerpullProtocol -------------------------------------------------------
    void initWithIsKivo(bool isKivo) override;
    qint64 showWindow() override;
    const void* settingsObject() const override { return m_settings; }

    // ---- its own operations -------------------------------------------------------
    void setWindowCloseButtonStatus(bool enabled);
    void windowDidLoad();
    void windowWillClose() override;
    // Closes the window and ends the modal run at once.
    void closeWindow();
    // Starts the download of list entry `index`.
    void download_file(int index);
    // errorAlert (the bundle's alert of a code) comes with the base; nothing in the
    // agent calls it.
    // Starts the first download, the Windows package list.
    void downloadWindowsKeyFiles();

    const QStringList& arr_filename() const { return m_arrFilename; }
    const QStringList& arr_filepath() const { return m_arrFilepath; }
    const QStringList& arr_url() const { return m_arrUrl; }
    const QStringList& arr_progress() const { return m_arrProgress; }
    const QStringList& arr_completed() const { return m_arrCompleted; }

private:
    void start(int stage, const QString& url);
    void onFinished(const platform::DownloadResult& result);
    void judgeWindowsPackage(const platform::DownloadResult& result);
    void judgeEntry(int index, const platform::DownloadResult& result);
    // Shows why the run stopped and lets the user close the window.
    void stopRun(const QString& status);
    void finishRun();
    QString checklistServer() const;

    static constexpr int kWindowsPackageStage = -1;

    bool m_bRun = false;
    QStringList m_arrFilename;
    QStringList m_arrFilepath;
    QStringList m_arrUrl;
    QStringList m_arrProgress;
    QStringList m_arrCompleted;

    QPointer<QWidget> m_parent;
    PXUserDefaults* m_settings = nullptr;
    std::unique_ptr<platform::Download> m_download;
    int m_stage = kWindowsPackageStage; // what the request in flight fetches
};
