/*
 * Drives the console from launch to quit: it owns the main window, connects its actions to
 * commands, opens and saves documents through the result tabs, and runs one merge at a time.
 * Start-up passes from the splash window through a worker and a timer to finishStartUp, which
 * creates the two tab controllers; commands that come earlier find them null. Saves report to
 * saveFinished, which refreshes the file pane or tells of the failure. Quit commands meet in
 * terminate, which waits for running saves, asks about a merge and unsaved documents, and ends in
 * quitNow.
 */
#include "console/windows/PXAppDelegate.h"

#include "console/ConsoleDocuments.h"
#include "console/ConsoleLaunch.h"
#include "console/FilePaneLists.h"
#include "console/SnapshotSave.h"
#include "console/TlsDocument.h"
#include "console/windows/ConsoleAlerts.h"
#include "console/windows/ConsoleImages.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXExitSaveWindowController.h"
#include "console/windows/PXMainWindow.h"
#include "console/windows/PXNewFileWindowController.h"
#include "console/windows/PXPreferenceWindowController.h"
#include "console/windows/PXPrintWindowController.h"
#include "console/windows/PXSplashScreenWindowController.h"
#include "data/PXUserDefaults.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Delay.h"
#include "platform/LedgerpullLoader.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <utility>

using consoledocs::DocumentType;
using platform::ui::dialogs;
using namespace std::chrono_literals;

namespace {

const QString kMergeRunning = QStringLiteral("진행중인 프로세스가 있습니다.");

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

bool onGuiThread(const QObject* object)
{
    // Compares with the thread the object lives in, which for the delegate made in main is the GUI
    // thread.
    return QThread::currentThread() == object->thread();
}

} // namespace

PXAppDelegate::PXAppDelegate(Services services) : m_services(std::move(services))
{
    // The resources must be registered before a window asks for an image by name.
    consoleimages::load();
    // Functions the caller left empty get the real behaviour, so exit, agent start and login can
    // be replaced one by one. prepareUpdater gets no default and is tested where it is used.
    if (!m_services.exit)
        m_services.exit = [](int status) { QCoreApplication::exit(status); };
    if (!m_services.launchAgent)
        m_services.launchAgent = [](const QString& path) { return QProcess::startDetached(path, {}); };
    if (!m_services.login)
        m_services.login = [](QWidget* parent) { return runLoginIfNeeded(parent); };

    m_window = new PXMainWindow;
    m_window->installEventFilter(this);
    PXMainWindow* w = m_window;
    // The lambda drops the bool that triggered() carries. The parameter type also picks the
    // saveDocument overload without arguments.
    auto on = [this](QAction* action, void (PXAppDelegate::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    on(w->newMenu, &PXAppDelegate::newFiles);
    on(w->newItem, &PXAppDelegate::newFiles);
    on(w->openMenu, &PXAppDelegate::openDocument);
    on(w->openItem, &PXAppDelegate::openDocument);
    on(w->SaveMenu, &PXAppDelegate::saveDocument);
    on(w->saveItem, &PXAppDelegate::saveDocument);
    // Despite its name the command saves the selected document under a new name.
    on(w->SaveAsMenu, &PXAppDelegate::revertDocumentToSaved);
    on(w->printMenu, &PXAppDelegate::printDocument);
    on(w->standardPrintItem, &PXAppDelegate::printDocument);
    on(w->printItem, &PXAppDelegate::printResult);
    on(w->mergeAllMenu, &PXAppDelegate::allMergeHRFfiles);
    on(w->quitMenu, &PXAppDelegate::terminate);
    on(w->runAgentAppMenu, &PXAppDelegate::runAgentApp);
    on(w->runAgentAppItem, &PXAppDelegate::runAgentApp);
    on(w->checkListMenu, &PXAppDelegate::runCheckList);
    on(w->checkListItem, &PXAppDelegate::runCheckList);
    on(w->ledgerpullMenu, &PXAppDelegate::ledgerpull);
    on(w->preferenceMenu, &PXAppDelegate::preference);
    on(w->preferenceItem, &PXAppDelegate::preference);
    on(w->fileFinderMenu, &PXAppDelegate::fileFinder);
    connect(w->cancelButton, &QPushButton::clicked, this, &PXAppDelegate::cancelProcess);
    // Dragging the handle can collapse the file pane, so the menu's check mark has to follow it
    // here as well as in fileFinder. The tabs do not exist before finishStartUp, hence the null
    // test.
    connect(w->mainSplitView, &QSplitter::splitterMoved, this, [this] {
        m_window->fileFinderMenu->setChecked(!m_window->isFilePaneCollapsed());
        if (m_resultTabViewController)
            m_resultTabViewController->windowDidResize();
    });
    // Open and New work once the login (if any) has let the investigator in.
    w->openMenu->setEnabled(false);
    w->newMenu->setEnabled(false);
    // Registered last, so whoever reaches the delegate through consoleApplication() finds its
    // window and connections in place.
    setConsoleApplication(this);
}

PXAppDelegate::~PXAppDelegate()
{
    // Only its own registration is withdrawn; another object registered since then stays.
    if (consoleApplication() == this)
        setConsoleApplication(nullptr);
    // These go before m_window because the exit sheet and the preference window were given it as
    // their parent.
    m_checWinController.reset();
    m_exitSaveWindowController.reset();
    m_preferenceWindowController.reset();
    m_splashWindowController.reset();
    delete m_window;
}

// ---- start-up -------------------------------------------------------------------------

void PXAppDelegate::applicationDidFinishLaunching()
{
    if (!consolelaunch::systemSupported(platform::frameworkVersionNumber())) {
        platform::ui::Alert alert;
        alert.message = QStringLiteral("Scrutor는 OSx 10.6.0 이상에서 동작합니다.");
        alert.buttons = {QStringLiteral("확인")};
        dialogs().runAlert(alert, nullptr);
        // Nothing is open yet: no window size worth storing, nothing to save.
        quitNow();
        return;
    }
    m_splashWindowController = std::make_unique<PXSplashScreenWindowController>();
    m_splashWindowController->showWindow();
    // The start-up operation runs on a worker thread of its own and only hands the
    // rest of start-up back to the GUI thread.
    m_startUpOperation.start([this](const platform::Worker::Run& run) { run.post([this] { startUpCompletion(); }); });
}

void PXAppDelegate::startUpCompletion()
{
    qCInfo(lcConsole).noquote() << QStringLiteral("startUpCompletionOperation main thread? ANS - %1")
                                       .arg(yesNo(onGuiThread(this)));
    if (m_splashWindowController)
        m_splashWindowController->hide();
    m_splashWindowController.reset();
    qCInfo(lcConsole).noquote() << QStringLiteral("Now you can open/show the application main screen");
    loadStartUpObjects();
}

void PXAppDelegate::loadStartUpObjects()
{
    qCInfo(lcConsole).noquote() << QStringLiteral("loadStartUpObjects running on main thread? ANS - %1")
                                       .arg(yesNo(onGuiThread(this)));
    // The one-second pause before the main window: a timer, so the GUI thread never sleeps.
    QTimer::singleShot(platform::delayMs(1000ms), this, &PXAppDelegate::finishStartUp);
}

void PXAppDelegate::finishStartUp()
{
    PXMainWindow* w = m_window;
    w->setWindowTitle(QStringLiteral("스크루터2024 - 취합용(Kivo)"));
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    // The two values storeWindowSize leaves. If either is zero or less, the window keeps the size
    // it has.
    const float height = s->floatForKey(QStringLiteral("ScrutorWindowHeight"));
    const float width = s->floatForKey(QStringLiteral("ScrutorWindowWidth"));
    // A size remembered on a larger screen is fitted to this one.
    if (height > 0 && width > 0)
        w->placeWithin(QSize(int(width), int(height)));
    w->show();
    w->raise();
    w->activateWindow();

    m_fileTabViewController = new PXFileTabViewController(w->fileExplorerView);
    m_fileTabViewController->setDelegate(this);
    // Adding the controller to the layout makes it a child of the window's view, so it is deleted
    // with m_window and the destructor does not name it. The same holds for the result tabs below.
    w->fileExplorerView->layout()->addWidget(m_fileTabViewController);
    m_resultTabViewController = new PXResultTabViewController(w->resultBaseView);
    m_resultTabViewController->setDelegate(this);
    w->resultBaseView->layout()->addWidget(m_resultTabViewController);

    w->SaveAsMenu->setEnabled(false);
    w->SaveMenu->setEnabled(false);
    w->saveItem->setEnabled(false);
    PXMainWindow::setItemImage(w->saveItem, "03_sv_01_nm");
    setProgressHidden(true);
    // Drawn once while hidden, so the first merge does not pay for the strip's first
    // paint (style, Korean glyphs) on the GUI thread.
    w->progressBaseView->grab();

    // The login sits here: before the window takes input and before any document opens.
    const LoginOutcome login = m_services.login(w);
    // A cancelled login leaves through the normal quit path. openPending has not run yet, so
    // documents named at launch stay closed.
    if (login == LoginOutcome::Cancelled) {
        terminate();
        return;
    }
    w->openMenu->setEnabled(true);
    w->newMenu->setEnabled(true);
    if (login == LoginOutcome::LoggedIn) {
        w->raise();
        w->activateWindow();
    }

    // Documents asked for at launch open only here, when the tabs exist and the login has passed.
    // Once m_isAppOpen is set, application_openFiles opens them directly.
    openPending();
    m_isAppOpen = true;

    w->printItem->setEnabled(false);
    PXMainWindow::setItemImage(w->printItem, "05_pr_01_nm");
    w->printMenu->setEnabled(false);
    if (!m_agentAppPath)
        lookUpAgent(false);
    validateToolbarItems();
    w->validateToolbarMenu();
    emit startUpEnded();
}

void PXAppDelegate::lookUpAgent(bool fromValidation)
{
    // An absent path means that no search has run yet, an empty one that the search found nothing.
    // Callers test for absent, so the folder is searched once and the result kept.
    m_agentAppPath = consolelaunch::lookForAgent(platform::applicationDirPath());
    const bool found = !m_agentAppPath->isEmpty();
    m_window->runAgentAppMenu->setEnabled(found);
    // The toolbar validation sets the toolbar item itself after this call, so only the menu is
    // handled for it.
    if (fromValidation)
        return;
    m_window->runAgentAppItem->setEnabled(found);
    if (!found)
        PXMainWindow::setItemImage(m_window->runAgentAppItem, "04_ex_01_nm");
}

void PXAppDelegate::openPending()
{
    if (!m_openWithFile)
        return;
    // The list is taken out of the member before the loop, so a request arriving while a document
    // opens cannot change the list being walked.
    const QStringList pending = std::exchange(m_startFilePathArr, {});
    for (const QString& path : pending)
        m_resultTabViewController->addResultViewWithFilePath(path);
    m_openWithFile = false;
}

void PXAppDelegate::application_openFiles(const QStringList& paths)
{
    if (!m_isAppOpen) {
        // An earlier request that also came before the end of start-up is dropped.
        m_openWithFile = true;
        m_startFilePathArr = paths;
        return;
    }
    m_startFilePathArr = paths;
    const QStringList pending = std::exchange(m_startFilePathArr, {});
    for (const QString& path : pending)
        m_resultTabViewController->addResultViewWithFilePath(path);
}

bool PXAppDelegate::application_openFile(const QString& path)
{
    // After start-up a single request opens its document too, as the list form does.
    application_openFiles({path});
    return true;
}

// ---- toolbar and window state --------------------------------------------------------

void PXAppDelegate::validateToolbarItems()
{
    PXMainWindow* w = m_window;
    // The suffix is lower-cased, so "a.RST" counts as well. printItem is left out here because
    // selecting a file sets it by a stricter test.
    const bool rst = QFileInfo(m_selectedFilePath).suffix().toLower() == QLatin1String("rst");
    w->printMenu->setEnabled(rst);
    w->standardPrintItem->setEnabled(rst);

    // Saving needs a changed document and no merge under way. The null test covers a call made
    // before the tabs exist.
    const bool canSave = m_resultTabViewController && m_resultTabViewController->isNeedSave() && !m_merging;
    w->SaveMenu->setEnabled(canSave);
    w->saveItem->setEnabled(canSave);

    if (!m_agentAppPath)
        lookUpAgent(true);
    // The look-up above has filled the optional by now, so it can be read without a test.
    w->runAgentAppItem->setEnabled(!m_agentAppPath->isEmpty());

    for (QAction* item : {w->newItem, w->openItem, w->checkListItem, w->preferenceItem})
        item->setEnabled(true);
}

void PXAppDelegate::setProgressHidden(bool hidden)
{
    // A call from another thread posts itself to the GUI thread and returns at once, since widgets
    // may be touched only there. The change is then not yet visible to the caller.
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, hidden] { setProgressHidden(hidden); }, Qt::QueuedConnection);
        return;
    }
    if (hidden == m_progressHidden)
        return;
    m_progressHidden = hidden;
    // The split view takes the strip's 38 points when it goes, and gives them back.
    m_window->progressBaseView->setHidden(hidden);
}

void PXAppDelegate::resultTabViewController_selectFile(PXResultTabViewController*, const QString& key)
{
    PXMainWindow* w = m_window;
    // Set before the validation, which reads it; saving and printing use it later too.
    m_selectedFilePath = key;
    validateToolbarItems();
    w->SaveAsMenu->setEnabled(true);
    // The enabled state set here is provisional: the validation at the end turns the save items
    // off again if nothing needs saving. The picture stays as set here.
    if (!m_merging) {
        w->SaveMenu->setEnabled(true);
        w->saveItem->setEnabled(true);
        PXMainWindow::setItemImage(w->saveItem, "03_sv_02_pu");
    }
    // The print button takes only "rst" exactly; the standard print item lower-cases.
    const bool rst = QFileInfo(key).suffix() == QLatin1String("rst");
    // For "a.RST" this button is off, while the validation below turns the print menu back on.
    w->printItem->setEnabled(rst);
    PXMainWindow::setItemImage(w->printItem, rst ? "05_pr_02_pu" : "05_pr_01_nm");
    w->printMenu->setEnabled(rst);
    // What the toolbar's own validation then makes of it.
    validateToolbarItems();
}

void PXAppDelegate::resultTabViewControllerDeselectAllFile(PXResultTabViewController*)
{
    PXMainWindow* w = m_window;
    w->SaveAsMenu->setEnabled(false);
    w->SaveMenu->setEnabled(false);
    w->saveItem->setEnabled(false);
    PXMainWindow::setItemImage(w->saveItem, "03_sv_01_nm");
}

// ---- PXConsoleApplication -------------------------------------------------------------

QWidget* PXAppDelegate::window() const
{
    return m_window;
}

PXDocumentTabs* PXAppDelegate::resultTabViewController() const
{
    return m_resultTabViewController;
}

void PXAppDelegate::setChecWinController(std::unique_ptr<PXCheckListWindowController> viewer)
{
    // Takes ownership; a viewer held until now is destroyed.
    m_checWinController = std::move(viewer);
}

// ---- commands -------------------------------------------------------------------------

void PXAppDelegate::openDocument()
{
    if (!m_resultTabViewController)
        return;
    platform::ui::OpenPanel panel;
    panel.directory = PXUserDefaults::standardUserDefaults()->checkOutPath();
    panel.fileTypes = {QStringLiteral("hrf"), QStringLiteral("tls"), QStringLiteral("rst")};
    panel.allowsMultipleSelection = false;
    dialogs().beginOpenPanel(panel, m_window, [this](const QStringList& paths) {
        // An empty list means the panel was closed without a choice.
        if (!paths.isEmpty())
            m_resultTabViewController->addResultViewWithFilePath(paths.first());
    });
}

void PXAppDelegate::newFiles()
{
    PXNewFileWindowController chooser(m_window);
    chooser.run();
}

QString PXAppDelegate::defaultNameOfSelected(DocumentType* type) const
{
    // Without tabs `type` keeps the caller's value, which is why the callers start it at None.
    return m_resultTabViewController ? m_resultTabViewController->getDefaultFileName(type) : QString();
}

void PXAppDelegate::saveDocument()
{
    PXResultTabViewController* tabs = m_resultTabViewController;
    // Nothing selected, nothing to save; a merge running disables the command.
    if (!tabs || tabs->selectedFileName().isEmpty() || m_merging)
        return;
    const QString key = tabs->selectedFileName();
    const QString path = m_selectedFilePath;
    // The question about licence counts concerns investigation results; the conditions below test
    // the type first, so other documents are saved without it.
    auto confirmed = [this] {
        const platform::ui::Alert question = consolealerts::alert(
            QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)"),
            {QStringLiteral("예"), QStringLiteral("아니요")});
        return dialogs().runAlert(question, m_window) == platform::ui::kAlertFirstButtonReturn;
    };
    DocumentType type = DocumentType::None;
    // A document that already has a file is written there without a panel. A new one, or a path
    // without a suffix, goes on to the save panel.
    if (!QFileInfo(path).suffix().isEmpty() && !tabs->isNewFileWithFilePath(key)) {
        defaultNameOfSelected(&type);
        if (type == DocumentType::None || (type == DocumentType::Result && !confirmed()))
            return;
        saveFinished(tabs->saveCurrentFileTabWithFilePath(path), path);
        return;
    }
    platform::ui::SavePanel panel;
    panel.fileName = defaultNameOfSelected(&type);
    if (type == DocumentType::Result) {
        // The form's own check comes before the question, so nobody confirms the counts of a form
        // that cannot be saved yet.
        PXFormViewController* form = tabs->formForKey(key);
        if (!form || !form->canSave() || !confirmed())
            return;
    }
    beginSavePanelForSelected(panel, type, [](PXResultTabViewController* t, const QString& chosen) {
        return t->saveCurrentFileTabWithFilePath(chosen);
    });
}

void PXAppDelegate::saveDocument(PXFormViewController* sender)
{
    PXResultTabViewController* tabs = m_resultTabViewController;
    if (!tabs || !sender)
        return;
    for (const QString& key : tabs->keys()) {
        if (tabs->formForKey(key) != sender)
            continue;
        // saveDocument works on the selected tab, so the sender's tab is brought to the front
        // first. For a sender that no tab holds, the loop ends and nothing is saved.
        if (tabs->selectedFileName() != key)
            tabs->activeWithButton(tabs->buttonForKey(key));
        saveDocument();
        return;
    }
}

void PXAppDelegate::revertDocumentToSaved()
{
    if (!m_resultTabViewController || m_resultTabViewController->selectedFileName().isEmpty())
        return;
    // With both paths absent, saveFileWithPath reaches its last branch, the panel for a new name.
    saveFileWithPath(std::nullopt, std::nullopt, true);
}

// Takes one of three ways. If `path` names a document that already has a file, it is saved there.
// Otherwise, with a `newPath`, the tab of `path` is saved under that name, the only case that uses
// `open`. Otherwise a save panel opens for the selected tab; the answer is then false because the
// outcome is not awaited and goes to saveFinished.
bool PXAppDelegate::saveFileWithPath(const std::optional<QString>& path, const std::optional<QString>& newPath,
                                     bool open)
{
    PXResultTabViewController* tabs = m_resultTabViewController;
    if (!tabs)
        return false;
    if (path && !tabs->isNewFileWithFilePath(*path)) {
        const bool saved = tabs->saveCurrentFileTabWithFilePath(*path);
        saveFinished(saved, *path);
        return saved;
    }
    if (newPath) {
        const bool saved = tabs->saveFileTabWithName(path.value_or(QString()), *newPath, open);
        saveFinished(saved, *newPath);
        return saved;
    }
    const QString key = tabs->selectedFileName();
    if (key.isEmpty())
        return false;
    DocumentType type = DocumentType::None;
    platform::ui::SavePanel panel;
    panel.fileName = defaultNameOfSelected(&type);
    beginSavePanelForSelected(panel, type, [](PXResultTabViewController* t, const QString& chosen) {
        return t->saveCurrentFileTabWithNewFilePath(chosen);
    });
    return false;
}

// Shared by Save and Save As, which differ in the `save` function they pass. That function runs
// only after a path was chosen and the checks in the callback have passed.
void PXAppDelegate::beginSavePanelForSelected(platform::ui::SavePanel panel, DocumentType type,
                                              std::function<bool(PXResultTabViewController*, const QString&)> save)
{
    // Remembered before the panel opens and compared with the selection when it answers: `save`
    // acts on the selected tab, so after a change of tabs the chosen path would receive the wrong
    // document.
    const QString key = m_resultTabViewController->selectedFileName();
    // A type without a panel set-up leaves folder and file types at the panel's defaults.
    if (const auto setup = consoledocs::panelFor(type)) {
        panel.directory = setup->folder;
        panel.fileTypes = {setup->fileType};
    }
    dialogs().beginSavePanel(panel, m_window, platform::ui::askingAtLinks(m_window, [this, key, save](const QString& chosen) {
        PXResultTabViewController* t = m_resultTabViewController;
        if (chosen.isEmpty() || !t || t->selectedFileName() != key)
            return;
        // The file of another open tab is not written over.
        if (t->isHeldByAnotherTab(chosen, key)) {
            dialogs().runAlert(consolealerts::heldByAnotherTab(chosen), m_window);
            return;
        }
        saveFinished(save(t, chosen), chosen);
    }));
}

void PXAppDelegate::saveFinished(bool saved, const QString& path)
{
    if (saved) {
        if (m_fileTabViewController)
            m_fileTabViewController->initFileArr();
    } else if (snapshotsave::declined(path)) {
        // The person chose not to replace the file found at its name: nothing to tell.
        qCInfo(lcConsole).noquote() << PX_WHERE(QStringLiteral("a document was not saved over another file"));
    } else {
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("a document was not saved"));
        dialogs().runAlert(consolealerts::saveFailed(path), m_window);
    }
    // Runs whatever the outcome, so the save items follow what isNeedSave answers now.
    validateToolbarItems();
}

bool PXAppDelegate::resultTabViewController_saveWithPath(PXResultTabViewController*, const std::optional<QString>& path)
{
    return saveFileWithPath(path, std::nullopt, true);
}

bool PXAppDelegate::resultTabViewController_saveWithPathNewFileName(PXResultTabViewController*, const QString& key,
                                                                    const QString& newPath, bool open)
{
    return saveFileWithPath(key, newPath, open);
}

void PXAppDelegate::printDocument()
{
    printResult();
}

void PXAppDelegate::printResult()
{
    PXPrintWindowController print(m_window);
    print.setRSTFileName(m_selectedFilePath);
    print.run();
}

void PXAppDelegate::runAgentApp()
{
    // An absent path means not searched yet, an empty one not found; neither can be started.
    if (!m_agentAppPath || m_agentAppPath->isEmpty())
        return;
    if (!m_services.launchAgent(*m_agentAppPath))
        qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("the agent did not start"));
}

void PXAppDelegate::ledgerpull()
{
    std::unique_ptr<LedgerpullProtocol> updater =
        platform::createLedgerpullObject(platform::ledgerpullPluginPath(), QStringLiteral("UpdateWindowController"));
    // Logs 1 when the updater object was created and 0 when not; in the second case the command
    // ends here.
    qCInfo(lcConsole).noquote() << QStringLiteral("%1").arg(updater ? 1 : 0);
    if (!updater)
        return;
    // The hook runs before initWithIsKivo, so its caller sees the object while it is not yet set
    // up.
    if (m_services.prepareUpdater)
        m_services.prepareUpdater(*updater);
    updater->initWithIsKivo(true);
    updater->setDelegate(this);
    updater->showWindow();
}

void PXAppDelegate::preference()
{
    if (!m_preferenceWindowController)
        m_preferenceWindowController = std::make_unique<PXPreferenceWindowController>(m_window);
    m_preferenceWindowController->run();
}

void PXAppDelegate::runCheckList()
{
    // Uses the viewer already held, whether made here earlier or handed in through
    // setChecWinController.
    if (!m_checWinController)
        m_checWinController = std::make_unique<PXCheckListWindowController>();
    m_checWinController->showWindow();
}

void PXAppDelegate::fileFinder()
{
    m_window->toggleFilePane();
    m_window->fileFinderMenu->setChecked(!m_window->isFilePaneCollapsed());
}

// ---- merging --------------------------------------------------------------------------

void PXAppDelegate::fileTabViewController_didDoubleClick(PXFileTabViewController*, const QStringList& paths)
{
    if (!m_resultTabViewController)
        return;
    for (const QString& path : paths)
        m_resultTabViewController->addResultViewWithFilePath(path);
}

void PXAppDelegate::fileTabViewController_removeTabWithFilePath(PXFileTabViewController*, const QString& path)
{
    if (m_resultTabViewController)
        m_resultTabViewController->removeTabWithFilePath(path);
}

void PXAppDelegate::fileTabViewController_mergeFiles(PXFileTabViewController*, const QStringList& paths,
                                                     bool isHRFFiles)
{
    // Investigation results are not merged.
    if (!isHRFFiles || paths.isEmpty())
        return;
    mergeFiles(paths);
}

void PXAppDelegate::allMergeHRFfiles()
{
    // Two signs are tested: m_merging follows the progress calls, isRunning asks the merge itself.
    // Either one is enough to refuse.
    if (m_merging || m_merge.isRunning()) {
        dialogs().beginSheet(consolealerts::alert(kMergeRunning), m_window, [](int) {});
        return;
    }
    const platform::ui::Alert question = consolealerts::alert(
        QStringLiteral("HRF 파일을 전체 취합하시겠습니까?\n('예' 를 선택하시면 전체 취합됩니다.)"),
        {QStringLiteral("예"), QStringLiteral("아니요")});
    if (dialogs().runAlert(question, m_window) != platform::ui::kAlertFirstButtonReturn)
        return;
    // Listed after the question is answered, so files that arrive while it is up are included.
    const QStringList files =
        filepane::listFolder(PXUserDefaults::standardUserDefaults()->HRFFolderPath(), QStringLiteral("hrf"));
    if (files.isEmpty())
        return;
    mergeFiles(files);
}

void PXAppDelegate::mergeFiles(const QStringList& paths)
{
    // One merge at a time: a second request is refused and the user told why.
    auto refused = [this] {
        if (!m_merging && !m_merge.isRunning())
            return false;
        qCInfo(lcConsole).noquote() << QStringLiteral("merge request refused: a merge is running");
        dialogs().beginSheet(consolealerts::alert(kMergeRunning), m_window, [](int) {});
        return true;
    };
    // Asked here to spare a pointless panel, and again when the panel answers, because another
    // merge may have started while it was open.
    if (refused())
        return;
    platform::ui::SavePanel panel;
    panel.directory = PXUserDefaults::standardUserDefaults()->TLSFolderPath();
    panel.fileTypes = {QStringLiteral("tls")};
    panel.fileName = consoledocs::mergedDefaultName(platform::Clock::now());
    dialogs().beginSavePanel(panel, m_window, platform::ui::askingAtLinks(m_window, [this, paths, refused](const QString& savePath) {
        if (savePath.isEmpty() || refused())
            return;
        // No tab key is passed as an exception: the merge has no tab of its own yet, so any tab
        // holding this file stops it.
        if (m_resultTabViewController && m_resultTabViewController->isHeldByAnotherTab(savePath)) {
            dialogs().runAlert(consolealerts::heldByAnotherTab(savePath), m_window);
            return;
        }
        // Called before the start, so m_merging is set and saving is off by the time the worker
        // begins. Its maximum is the number of files to merge.
        controllerReadyProgress(nullptr, float(paths.size()));
        m_merge.start(paths, savePath, [this](const ConsoleMerge::Result& result) { mergeEndedWith(result); });
    }));
}

void PXAppDelegate::mergeEndedWith(const ConsoleMerge::Result& result)
{
    auto tell = [this](const QString& text) { dialogs().beginSheet(consolealerts::alert(text), m_window, [](int) {}); };
    const QString unreadable = QStringLiteral("결과 파일을 열 수 없습니다.");
    switch (result.outcome) {
    case ConsoleMerge::Outcome::Written:
        if (m_resultTabViewController) {
            // A document still in memory is handed to the tabs, which spares reading the new file
            // back. `result` is const but what it points to is not, so the document can be moved
            // out; it must not be used here afterwards. Without one the file is opened from disk.
            if (result.document && *result.document)
                m_resultTabViewController->addMergedListView(result.savePath, std::move(*result.document));
            else
                m_resultTabViewController->addResultViewWithFilePath(result.savePath);
        }
        // A written merge may still have left files out; they are named after the result has
        // opened.
        if (!result.skipped.isEmpty())
            tell(consolealerts::withFiles(unreadable, result.skipped));
        break;
    case ConsoleMerge::Outcome::NothingMerged:
        tell(consolealerts::withFiles(unreadable, result.skipped) + QStringLiteral("\n\n취합 결과를 저장하지 않았습니다."));
        break;
    case ConsoleMerge::Outcome::WriteFailed:
        tell(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + result.savePath);
        break;
    // Nothing is told, since the stop was asked for.
    case ConsoleMerge::Outcome::Cancelled:
        break;
    }
    // Emitted for each outcome, cancelled ones included.
    emit mergeEnded();
}

void PXAppDelegate::cancelProcess()
{
    // Asks the merge to stop without waiting for it; the quit path adds cancelAndWait.
    m_merge.cancel();
}

// ---- progress -------------------------------------------------------------------------

void PXAppDelegate::controllerReadyProgress(QObject* sender, float max)
{
    // Off the GUI thread the call is queued and returns at once; `sender` is only passed along.
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, sender, max] { controllerReadyProgress(sender, max); },
                                  Qt::QueuedConnection);
        return;
    }
    PXMainWindow* w = m_window;
    m_merging = true;
    // The range and value are set only when the strip was hidden, so a second call during a merge
    // does not throw the bar back to zero.
    if (m_progressHidden) {
        // For 12 files the bar runs from 0 to 12. A maximum below 1 gives the range 0 to 0, which
        // QProgressBar shows as a busy bar.
        w->progressIndicator->setRange(0, std::max(0, int(max)));
        w->progressIndicator->setValue(0);
        setProgressHidden(false);
    }
    validateToolbarItems();
    // The validation does not handle this item, so it is turned off here.
    w->SaveAsMenu->setEnabled(false);
    w->SaveMenu->setEnabled(false);
    w->saveItem->setEnabled(false);
    PXMainWindow::setItemImage(w->saveItem, "03_sv_01_nm");
}

bool PXAppDelegate::controllerProgress(double value)
{
    if (!onGuiThread(this)) {
        // The caller gets true without waiting, so the worker is not held up by the drawing.
        QMetaObject::invokeMethod(this, [this, value] { controllerProgress(value); }, Qt::QueuedConnection);
        return true;
    }
    QProgressBar* bar = m_window->progressIndicator;
    // The fraction is cut off: 3.0 of 12 files shows "3 / 12".
    bar->setValue(int(value));
    m_window->progressLabel->setText(QStringLiteral("%1 / %2").arg(int(value)).arg(bar->maximum()));
    return true;
}

void PXAppDelegate::controllerfinishProgress(QObject* sender)
{
    if (!onGuiThread(this)) {
        QMetaObject::invokeMethod(this, [this, sender] { controllerfinishProgress(sender); }, Qt::QueuedConnection);
        return;
    }
    PXMainWindow* w = m_window;
    // The strip is hidden before the bar changes, so the jump to 100 is not seen. The next start
    // finds it hidden and sets a new range.
    if (!m_progressHidden) {
        setProgressHidden(true);
        w->progressIndicator->setRange(100, 100);
        w->progressIndicator->setValue(100);
    }
    // Cleared before the validation, which would otherwise keep saving off.
    m_merging = false;
    validateToolbarItems();
    w->SaveAsMenu->setEnabled(true);
    w->SaveMenu->setEnabled(true);
    w->saveItem->setEnabled(true);
    PXMainWindow::setItemImage(w->saveItem, "03_sv_02_pu");
}

// ---- quitting -------------------------------------------------------------------------

void PXAppDelegate::storeWindowSize()
{
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    QVariantMap size;
    // The same keys finishStartUp reads through floatForKey; a height of 800 is stored as 800.0.
    size.insert(QStringLiteral("ScrutorWindowHeight"), double(float(m_window->height())));
    size.insert(QStringLiteral("ScrutorWindowWidth"), double(float(m_window->width())));
    s->setObjects(size);
    // Written out now, because the program may exit right after this.
    s->synchronize();
}

bool PXAppDelegate::askToCancelMerge()
{
    // True means that the quit may go on: no merge was running, or the person agreed and it has
    // been stopped.
    if (!m_merging && !m_merge.isRunning())
        return true;
    platform::ui::Alert question = consolealerts::alert(
        QStringLiteral("진행중인 프로세스가 있습니다. 취소 후 종료 하시겠습니까?"),
        {QStringLiteral("확인"), QStringLiteral("아니요")});
    if (dialogs().runAlert(question, m_window) != platform::ui::kAlertFirstButtonReturn)
        return false;
    cancelProcess();
    // The worker stops before its next file; it is joined before the quit goes on.
    m_merge.cancelAndWait();
    return true;
}

PXAppDelegate::TerminateReply PXAppDelegate::applicationShouldTerminate()
{
    // "Without saving" holds for the quit attempt it answered, nothing later.
    const bool withoutSaving = std::exchange(m_quitWithoutSaving, false);
    // Stored on each attempt, even one that a later question calls off.
    storeWindowSize();
    if (!askToCancelMerge())
        return TerminateReply::TerminateCancel;
    const bool unsaved = m_resultTabViewController && !m_resultTabViewController->unsavedKeys().isEmpty();
    // The checklist viewer is closed only once nothing can call the quit off any more.
    if (!unsaved || withoutSaving) {
        if (m_checWinController) {
            m_checWinController->close();
            m_checWinController.reset();
        }
        return TerminateReply::TerminateNow;
    }
    // This attempt is answered with a cancel whatever the person chooses; a choice that leads to
    // quitting starts a new terminate() after the sheet has gone.
    showExitSheet();
    return TerminateReply::TerminateCancel;
}

bool PXAppDelegate::windowShouldClose()
{
    // The same questions as applicationShouldTerminate. After a true answer eventFilter calls
    // terminate(), which checks again but has nothing left to ask about a merge stopped here.
    if (!askToCancelMerge())
        return false;
    if (m_resultTabViewController && !m_resultTabViewController->unsavedKeys().isEmpty()) {
        showExitSheet();
        return false;
    }
    return true;
}

void PXAppDelegate::terminate()
{
    // While the quit-time sheet is up, its answer decides what follows.
    if (m_quitting || m_exitSheetRunning || quitAfterSaves())
        return;
    // The other reply leaves the console open; the exit sheet may by then have queued another
    // terminate().
    if (applicationShouldTerminate() == TerminateReply::TerminateNow)
        quitNow();
}

bool PXAppDelegate::quitAfterSaves()
{
    // A quit asked for while a save runs would judge the documents before the save has
    // answered: it waits for the answer and then goes through the quit sequence.
    if (!snapshotsave::saving())
        return false;
    // The exchange answers the old value, so only the first request during a save registers a
    // callback. Later ones just learn that they have to wait.
    if (!std::exchange(m_quitAfterSaves, true)) {
        snapshotsave::afterSaves(this, [this] {
            // Cleared first, so that the terminate() below can register a new wait if another save
            // has begun.
            m_quitAfterSaves = false;
            // The quit-time chain of save panels asks to quit by itself at its end.
            if (m_needSaveFileArr.isEmpty())
                terminate();
        });
    }
    return true;
}

void PXAppDelegate::quitNow()
{
    // Set before anything else, so further quit commands and close events are ignored from here
    // on.
    m_quitting = true;
    // Joins the worker before the event loop is told to end; this also covers quits that skipped
    // the merge question.
    m_merge.cancelAndWait();
    m_services.exit(0);
}

void PXAppDelegate::showExitSheet()
{
    PXResultTabViewController* tabs = m_resultTabViewController;
    m_exitSaveWindowController = std::make_unique<PXExitSaveWindowController>(tabs, tabs->unsavedKeys(), m_window);
    PXExitSaveWindowController* sheet = m_exitSaveWindowController.get();
    // run() returns only with the person's choice, and a quit command may arrive meanwhile; this
    // flag makes terminate() ignore it.
    m_exitSheetRunning = true;
    const PXExitSaveWindowController::Choice choice = sheet->run();
    m_exitSheetRunning = false;
    // What follows runs once the sheet has ended.
    switch (choice) {
    case PXExitSaveWindowController::Choice::Save:
        if (sheet->saveFailed())
            break; // told already; the tab stays and the quit is off
        // Documents without a file need a save panel each, so their keys go to the chain in
        // saveWhenExitWithFileArray. With no such document the quit is asked for again at once.
        if (!sheet->newFileArray().isEmpty()) {
            const QStringList keys = sheet->newFileArray();
            QTimer::singleShot(0, this, [this, keys] { saveWhenExitWithFileArray(keys); });
        } else {
            QTimer::singleShot(0, this, [this] { terminate(); });
        }
        break;
    case PXExitSaveWindowController::Choice::WithoutSave:
        // The flag is set inside the timer, right before the terminate() it is meant for, and
        // applicationShouldTerminate takes it back.
        QTimer::singleShot(0, this, [this] {
            m_quitWithoutSaving = true;
            terminate();
        });
        break;
    case PXExitSaveWindowController::Choice::Cancel:
    case PXExitSaveWindowController::Choice::None:
        break;
    }
}

void PXAppDelegate::saveWhenExitWithFileArray(const QStringList& keys)
{
    // The list drives the chain: saveNewFile saves one key, removes it and goes on to the first
    // one left. Two keys give two panels and then terminate(). An empty list starts nothing.
    m_needSaveFileArr = keys;
    if (!m_needSaveFileArr.isEmpty())
        saveNewFile(m_needSaveFileArr.first());
}

void PXAppDelegate::saveNewFile(const QString& key)
{
    PXResultTabViewController* tabs = m_resultTabViewController;
    if (!tabs)
        return;
    DocumentType type = DocumentType::None;
    platform::ui::SavePanel panel;
    panel.fileName = tabs->getDefaultFileNameWithName(key, &type);
    if (type == DocumentType::Result) {
        PXFormViewController* form = tabs->formForKey(key);
        // Clearing the list ends the chain and leaves the console open. It has to be cleared
        // because quitAfterSaves leaves the quitting to the chain as long as keys remain.
        if (!form || !form->canSave()) {
            m_needSaveFileArr.clear();
            return;
        }
    } else if (type != DocumentType::PerPc) {
        m_needSaveFileArr.clear();
        return;
    }
    const auto setup = consoledocs::panelFor(type);
    panel.directory = setup->folder;
    panel.fileTypes = {setup->fileType};
    dialogs().beginSavePanel(panel, m_window, platform::ui::askingAtLinks(m_window, [this, key](const QString& chosen) {
        PXResultTabViewController* t = m_resultTabViewController;
        if (chosen.isEmpty() || !t) {
            m_needSaveFileArr.clear(); // the chain stops; the console stays open
            return;
        }
        // The tab's own key is passed, so only a file held by a different tab is refused.
        if (t->isHeldByAnotherTab(chosen, key)) {
            m_needSaveFileArr.clear();
            dialogs().runAlert(consolealerts::heldByAnotherTab(chosen), m_window);
            return;
        }
        const bool saved = t->saveFileTabWithName(key, chosen, false);
        saveFinished(saved, chosen);
        if (!saved) {
            m_needSaveFileArr.clear();
            return;
        }
        // Removed only after a successful save, so the chain reaches its end, and the quit, only
        // when each document in it was saved.
        m_needSaveFileArr.removeAll(key);
        if (!m_needSaveFileArr.isEmpty()) {
            const QString next = m_needSaveFileArr.first();
            QTimer::singleShot(0, this, [this, next] { saveNewFile(next); });
        } else {
            // Goes through the full quit sequence again, which looks at the unsaved documents
            // afresh.
            QTimer::singleShot(0, this, [this] { terminate(); });
        }
    }));
}

bool PXAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Closing the main window would quit: it goes through the quit questions.
        event->ignore();
        if (!m_quitting) {
            // Deferred until the close event has been handled, because the questions run dialogs.
            // If a save is running, quitAfterSaves has arranged the quit itself and nothing more
            // is done here.
            QTimer::singleShot(0, this, [this] {
                if (!quitAfterSaves() && windowShouldClose())
                    terminate();
            });
        }
        // Keeps the event from the window, which stays open until quitNow ends the event loop.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
