#pragma once
// The console's conductor: one object for the life of the process. It starts the
// console (system check, splash, a one-second pause, login, main window, documents
// named on the command line, agent lookup), keeps the toolbar and menu items in step
// with the selected document, answers every document command, runs merges on a
// worker it owns, and quits without ever losing unsaved work.
//
// Everything here runs on the GUI thread; the merge's reports reach it through
// ConsoleMerge in the order they were made.
#include "console/ConsoleMerge.h"
#include "console/windows/PXConsoleApplication.h"
#include "console/windows/PXFileTabViewController.h"
#include "console/windows/PXLoginWindowController.h"
#include "console/windows/PXResultTabViewController.h"
#include "data/PXProgressBarDelegate.h"
#include "platform/LedgerpullProtocol.h"
#include "platform/Worker.h"
#include "platform/ui/DialogService.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PXCheckListWindowController;
class PXExitSaveWindowController;
class PXMainWindow;
class PXPreferenceWindowController;
class PXSplashScreenWindowController;

// What the application delegate uses that tests replace; an empty member means the real one.
struct PXAppDelegateServices {
    // Ends the application's main loop with this status.
    std::function<void(int)> exit;
    // Starts the agent at this path, detached, without arguments; NO when it did not start.
    std::function<bool(const QString&)> launchAgent;
    // Runs before the update bundle's updater is initialised (tests hand it their hooks).
    std::function<void(LedgerpullProtocol&)> prepareUpdater;
    // The login at start-up.
    std::function<LoginOutcome(QWidget*)> login;
};

class PXAppDelegate : public QObject,
                      public PXConsoleApplication,
                      public PXFileTabViewControllerDelegate,
                      public PXResultTabViewControllerDelegate,
                      public PXProgressBarDelegate {
    Q_OBJECT
public:
    using Services = PXAppDelegateServices;
    enum class TerminateReply { TerminateCancel, TerminateNow };

    explicit PXAppDelegate(Services services = {});
    // Cancels a running merge and joins its worker.
    ~PXAppDelegate() override;

    // ---- application ------------------------------------------------------------------
    // The start-up sequence; the rest follows on the event loop (isAppOpen once done).
    void applicationDidFinishLaunching();
    // Documents from the system (the command line): queued before start-up has ended,
    // opened at once afterwards.
    void application_openFiles(const QStringList& paths);
    bool application_openFile(const QString& path);
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    // The second half of start-up, on the GUI thread: pauses one second (a timer), then
    // builds the window's contents.
    void loadStartUpObjects();
    // Stores the window size, asks about a running merge and about unsaved documents.
    TerminateReply applicationShouldTerminate();
    // The main window's close button: the merge question and the quit-time sheet.
    bool windowShouldClose();
    // Asks the application to terminate: quits when applicationShouldTerminate lets it.
    void terminate();

    // ---- commands ---------------------------------------------------------------------
    void openDocument();
    void newFiles();
    void saveDocument();
    // The same command run from a form's own button: its tab is brought forward first.
    void saveDocument(PXFormViewController* sender) override;
    // Save as.
    void revertDocumentToSaved();
    void printDocument();
    void printResult();
    void runAgentApp();
    void ledgerpull();
    void preference();
    void runCheckList() override;
    void cancelProcess();
    void fileFinder();
    void allMergeHRFfiles();

    // ---- toolbar and window state -----------------------------------------------------
    // Validates every toolbar item (and switches the menu items with them).
    void validateToolbarItems();
    void setProgressHidden(bool hidden);
    bool progressHidden() const { return m_progressHidden; }

    // ---- saving -----------------------------------------------------------------------
    // Path P of a document (or none), new path N (or none): saves P's document, or
    // the document of P to N, or the selected one under a name chosen in a panel.
    // Answers whether it saved now (a panel answers later).
    bool saveFileWithPath(const std::optional<QString>& path, const std::optional<QString>& newPath, bool open);
    void saveWhenExitWithFileArray(const QStringList& keys);
    void saveNewFile(const QString& key);

    // ---- PXConsoleApplication ---------------------------------------------------------
    bool isMerging() const override { return m_merging; }
    QWidget* window() const override;
    PXDocumentTabs* resultTabViewController() const override;
    PXCheckListWindowController* checWinController() const override { return m_checWinController.get(); }
    void setChecWinController(std::unique_ptr<PXCheckListWindowController> viewer) override;

    // ---- file pane --------------------------------------------------------------------
    void fileTabViewController_didDoubleClick(PXFileTabViewController* pane, const QStringList& paths) override;
    void fileTabViewController_mergeFiles(PXFileTabViewController* pane, const QStringList& paths,
                                          bool isHRFFiles) override;
    void fileTabViewController_removeTabWithFilePath(PXFileTabViewController* pane, const QString& path) override;

    // ---- document tabs ----------------------------------------------------------------
    void resultTabViewController_selectFile(PXResultTabViewController* tabs, const QString& key) override;
    void resultTabViewControllerDeselectAllFile(PXResultTabViewController* tabs) override;
    bool resultTabViewController_saveWithPath(PXResultTabViewController* tabs,
                                              const std::optional<QString>& path) override;
    bool resultTabViewController_saveWithPathNewFileName(PXResultTabViewController* tabs, const QString& key,
                                                         const QString& newPath, bool open) override;
    PXFileTabViewController* fileTabViewController() const override { return m_fileTabViewController; }

    // ---- progress ---------------------------------------------------------------------
    void controllerReadyProgress(QObject* sender, float max) override;
    bool controllerProgress(double value) override;
    void controllerfinishProgress(QObject* sender) override;

    // ---- state ------------------------------------------------------------------------
    bool isAppOpen() const { return m_isAppOpen; }
    PXMainWindow* mainWindow() const { return m_window; }
    PXResultTabViewController* tabs() const { return m_resultTabViewController; }
    QString selectedFilePath() const { return m_selectedFilePath; }
    // Unset until first looked up; empty when no agent lies beside the console.
    std::optional<QString> agentAppPath() const { return m_agentAppPath; }
    // A merge's worker or merged list still exists.
    bool hasMerge() const { return m_merge.isRunning(); }
    ConsoleMerge& merge() { return m_merge; }
    PXExitSaveWindowController* exitSaveWindowController() const { return m_exitSaveWindowController.get(); }
    PXSplashScreenWindowController* splashWindowController() const { return m_splashWindowController.get(); }
    PXPreferenceWindowController* preferenceWindowController() const { return m_preferenceWindowController.get(); }
    QStringList startFilePathArr() const { return m_startFilePathArr; }

signals:
    // Start-up has ended (the main window is shown and takes input).
    void startUpEnded();
    // A merge has ended and its end was handled.
    void mergeEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startUpCompletion();
    void finishStartUp();
    void lookUpAgent(bool fromValidation);
    void openPending();
    void mergeFiles(const QStringList& paths);
    void mergeEndedWith(const ConsoleMerge::Result& result);
    // Asks whether to cancel the running merge; YES when none runs or it was cancelled.
    bool askToCancelMerge();
    // Shows the quit-time sheet and acts on its answer (posted, once it has ended).
    void showExitSheet();
    void storeWindowSize();
    void quitNow();
    // While a save runs: the quit is put off until it has answered (YES).
    bool quitAfterSaves();
    void saveFinished(bool saved, const QString& path);
    // A save panel (as a sheet) for the selected tab, in the folder and file type of
    // `type`; the chosen path goes to `save` unless another tab holds that file.
    void beginSavePanelForSelected(platform::ui::SavePanel panel, consoledocs::DocumentType type,
                                   std::function<bool(PXResultTabViewController*, const QString&)> save);
    QString defaultNameOfSelected(consoledocs::DocumentType* type) const;

    Services m_services;
    PXMainWindow* m_window = nullptr; // owned; deleted by the destructor
    PXFileTabViewController* m_fileTabViewController = nullptr;
    PXResultTabViewController* m_resultTabViewController = nullptr;
    std::unique_ptr<PXSplashScreenWindowController> m_splashWindowController;
    std::unique_ptr<PXPreferenceWindowController> m_preferenceWindowController;
    std::unique_ptr<PXCheckListWindowController> m_checWinController;
    std::unique_ptr<PXExitSaveWindowController> m_exitSaveWindowController;
    ConsoleMerge m_merge{this};
    platform::Worker m_startUpOperation{this};

    QString m_selectedFilePath;
    std::optional<QString> m_agentAppPath;
    bool m_isAppOpen = false;
    bool m_openWithFile = false;
    QStringList m_startFilePathArr;
    QStringList m_needSaveFileArr;
    bool m_merging = false;
    bool m_progressHidden = false;
    // "Without saving" was answered for the quit attempt under way; used up by it.
    bool m_quitWithoutSaving = false;
    bool m_quitting = false;
    // A quit asked for during a save waits for it.
    bool m_quitAfterSaves = false;
    bool m_exitSheetRunning = false;
};
