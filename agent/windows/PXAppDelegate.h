#pragma once
// The agent's conductor. At launch it logs the reference-database versions, makes sure
// only one agent runs, checks the system version, prepares the main window and asks
// the checklist server whether a newer main checklist exists. Afterwards it answers the
// main window's commands, starts every inspection on a run thread that it owns and
// joins, receives the engine's reports, and refuses to quit while a run is in progress.
//
// Everything here runs on the GUI thread, except didUpdateInspectWithResult, which the
// engine calls from the run thread and which only hands the list to the result table;
// the run reads copies of the holder selection and document list taken here.
#include "agent/PXInspectControllerDelegate.h"
#include "agent/windows/OptionButtonsModel.h"
#include "agent/windows/PXProcessWindowController.h"
#include "agent/windows/PXinputUserInfoWindowController.h"
#include "agent/windows/ToolWindows.h"
#include "platform/InstanceLock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class ChecklistDateCheck;
class KeyDownWindow;
class PXAgentInfoWindowController;
class PXInputUserInfoController;
class PXMainView;
class PXResultWindowController;
class PXServerSettingsWindow;
namespace platform {
class Worker;
}

// The inspection engine as the delegate drives it: made and prepared on the GUI
// thread (it copies the run input there), run on the delegate's run thread.
class PXAppDelegateEngine {
public:
    virtual ~PXAppDelegateEngine() = default;
    virtual void prepareRun() = 0;
    // The plain or the copyright-holder run, as the prepared copies say.
    virtual void loadProcess() = 0;
};

// What the application delegate uses that tests replace; an empty member means the real one.
struct PXAppDelegateServices {
    // A new engine reporting to `progress` and `delegate`.
    std::function<std::unique_ptr<PXAppDelegateEngine>(PXProcessProgress* progress, PXInspectControllerDelegate* delegate)>
        makeEngine;
    // Whether this launch may run by the single-instance rule.
    std::function<platform::LaunchCheck()> launchCheck;
    // Releases the instance lock and starts a new agent; NO when it could not start.
    std::function<bool()> relaunch;
    // Ends the application's main loop with this status.
    std::function<void(int)> exit;
    // The reference-database downloader (runs modally).
    std::function<void()> openDownloader;
    // The checklist server's date request for the host.
    std::function<QUrl(const QString& host)> checklistDateUrl;
    // Time-out of the date request (ms); 0: ten seconds.
    int checklistDateTimeoutMs = 0;
};

class PXAppDelegate : public QObject,
                      public PXinputUserInfoWindowControllerDelegate,
                      public PXInspectControllerDelegate,
                      public PXProcessWindowControllerDelegate,
                      public PXSelectSearchWindowControllerDelegate,
                      public PXFontSearchWindowControllerDelegate {
    Q_OBJECT
public:
    using Engine = PXAppDelegateEngine;
    using Services = PXAppDelegateServices;

    explicit PXAppDelegate(const QStringList& arguments, Services services = {});
    // Asks a run still going to stop and joins its thread.
    ~PXAppDelegate() override;

    // ---- application callbacks ------------------------------------------------------
    // The launch sequence; false when the application was told to end.
    bool applicationDidFinishLaunching();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // NO while a run is in progress.
    bool applicationShouldTerminate() const { return !m_isRunningInspect; }
    // Asks to update a missing main checklist and opens the downloader on "확인". The
    // launch opens the downloader without asking, so nothing calls this.
    void init_isChecklistFileExist();

    // ---- commands ---------------------------------------------------------------------
    void checkStart();
    void detailInspectAction();
    void fontInspectAction();
    void onlyFontInspectAction();
    void selecteInspectAction();
    void fontInFileAction();
    void openDocument();
    // Starts opening a result file on a worker, the progress bar running meanwhile; the
    // table gets all its rows at once. False when refused (a run or another open is
    // going on); resultFileOpened reports the outcome, and an unreadable file shows
    // "결과 파일을 열 수 없습니다.".
    bool openTheHrfFile(const QString& fullPath);
    // A result file is being opened.
    bool isOpeningResultFile() const { return m_isOpening; }
    void menuOpen();
    void userCheckList();
    void fileSearch();
    void testWindows();
    void agentInfo();
    void ledgerpull() { ledgerpullShare(); }
    void ledgerpullShare();
    void selectAll();
    void deselect();
    void windowMini();
    // Asks the application to terminate; refused while a run is in progress.
    bool windowClose();
    void webScrutorPreferenceOK();
    void webScrutorPreferenceCancel();
    void webScrutorPreferenceCheck() {}
    // Relaunch with the server settings cleared; refused while a run is in progress.
    bool webScrutorSettingClear();
    // The forced run over "/"; refused while a run is in progress.
    bool forceStartInspect();

    // ---- PXinputUserInfoWindowControllerDelegate ----------------------------------------
    void didConfirmWithInfoController(PXInputUserInfoController* infoController) override;
    void userInfoWindowClose() override;
    // ---- PXSelectSearchWindowControllerDelegate ---------------------------------------
    void selectSearchConfirm(const QStringList& holders) override;
    // ---- PXFontSearchWindowControllerDelegate -----------------------------------------
    void didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController> info) override;
    void fontSearchWindowClose() override;
    // ---- PXProcessWindowControllerDelegate --------------------------------------------
    void didLoadProcessWindow() override;
    // ---- PXInspectControllerDelegate --------------------------------------------------
    void didStartInspect() override;
    void didUpdateInspectWithResult(const QList<PXResultController>& result) override;
    void didFinishInspectWithResult(const std::optional<QList<PXResultController>>& result,
                                    const std::optional<QString>& saveFullPath) override;
    void willShowInspectEnd(const QList<PXResultController>& result) override;
    bool isRunByForceInspect() const override { return m_isRunByForceInspect.load(); }
    bool doNotShowFinishAlert() const override { return m_doNotShowFinishAlert.load(); }
    PXInspectRunInput inspectRunInput() const override;
    void clearSearchInfo() override;
    void setIsRunningInspect(bool running) override { m_isRunningInspect = running; }
    void terminateApplication() override;
    void showAlert(const QString& message, AlertStyle style, std::function<void()> whenEnded) override;

    // ---- state --------------------------------------------------------------------------
    bool isRunningInspect() const { return m_isRunningInspect; }
    bool isSelectedSearch() const { return m_isSelectedSearch; }
    QStringList selectedSearchArray() const { return m_selectedSearchArray; }
    PXInputUserInfoController* searchInfo() const { return m_searchInfo.get(); }
    // Whether a run thread exists that was not joined yet.
    bool hasRunThread() const { return m_runThread.joinable(); }

    // The windows and their parts. The main window and the second window are one
    // top-level KeyDownWindow: it carries the title, takes the space bar and F1, and
    // is the parent of the finish sheet and of every modal window.
    KeyDownWindow* window() const { return m_window; }
    KeyDownWindow* secondWindow() const { return m_window; }
    PXMainView* mainView() const { return m_view; }
    const OptionButtonsModel& options() const { return m_options; }
    PXProcessWindowController* processWindowController() { return &m_processWindowController; }
    PXResultWindowController* resultWindowController() const { return m_resultWindowController.get(); }
    PXServerSettingsWindow* webScrutorPreferenceWindow() const;
    ChecklistDateCheck* checklistDateCheck() const { return m_dateCheck; }

signals:
    // A run thread ended and was joined.
    void runThreadJoined();
    // Opening a result file ended: its rows are in the table (true) or it was unreadable.
    void resultFileOpened(bool opened);

protected:
    // Closing the main window is a quit request.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Launch steps.
    void init_setControls();
    void init_setForceScrutorFlag();
    void init_setButtonImages();
    void init_checkChecklist();
    void init_misc();

    void syncOptions();
    bool refuseWhileRunning(const char* what) const;
    // Refuses starting a run or opening a file while either a run or an open goes on.
    bool refuseWhileBusy(const char* what) const;
    void resultFileRead(bool opened, QList<PXResultController> records, const QString& path);
    // A new engine for a run; the previous run's thread is joined and its engine freed.
    void makeEngine();
    void joinRunThread();
    void runThreadEnded();
    void dropSelection();
    void terminate(int status);

    QStringList m_arguments;
    Services m_services;

    KeyDownWindow* m_window = nullptr; // owned; deleted by the destructor
    PXMainView* m_view = nullptr;
    QPointer<PXServerSettingsWindow> m_webScrutorPreferenceWindow;
    OptionButtonsModel m_options;
    PXProcessWindowController m_processWindowController;
    std::unique_ptr<PXResultWindowController> m_resultWindowController;
    ChecklistDateCheck* m_dateCheck = nullptr;
    std::unique_ptr<platform::InstanceLock> m_instanceLock;

    std::unique_ptr<PXinputUserInfoWindowController> m_userInfoWindowController;
    std::unique_ptr<PXInputUserInfoController> m_searchInfo;

    std::unique_ptr<Engine> m_inspectController;
    std::thread m_runThread;
    // Opens result files; stopped and joined before this object goes.
    std::unique_ptr<platform::Worker> m_opener;
    bool m_isOpening = false;

    bool m_isSelectedSearch = false;
    QStringList m_selectedSearchArray;
    bool m_isRunningInspect = false;
    std::atomic<bool> m_isRunByForceInspect{false};
    std::atomic<bool> m_doNotShowFinishAlert{false};
    bool m_runStartedByConfirm = false; // a form's confirm started a run (not its cancel)
};
