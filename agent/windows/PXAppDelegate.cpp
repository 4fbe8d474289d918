/*
 * Connects the main window with launch checks, option buttons, the forms that start a run, the
 * engine and result files. A form's confirm leads to makeEngine() and startLoad();
 * didLoadProcessWindow() runs the engine on its own thread, and didFinishInspectWithResult()
 * unlocks the window again. m_isRunningInspect is set from confirm to that finish report,
 * m_isOpening while a worker reads a result file. Actions that would collide with either ask
 * refuseWhileBusy() or refuseWhileRunning() first, and syncOptions() carries both flags to the
 * widgets, so it must follow each change of them.
 */
#include "agent/windows/PXAppDelegate.h"

#include "agent/PXInputUserInfoController.h"
#include "agent/PXInspectController.h"
#include "agent/windows/AgentDownloader.h"
#include "agent/windows/AgentLaunch.h"
#include "agent/windows/ChecklistDateCheck.h"
#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXAgentInfoWindowController.h"
#include "agent/windows/PXMainView.h"
#include "agent/windows/PXResultWindowController.h"
#include "agent/windows/PXServerSettingsWindow.h"
#include "data/FileHRF.h"
#include "data/Logger.h"
#include "data/PXUserDefaults.h"
#include "data/ServerAddresses.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserAccount.h"
#include "platform/Worker.h"
#include "platform/ui/DialogService.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a global function and
// can't be used inside a namespace.
static void initAgentImages()
{
    Q_INIT_RESOURCE(agent_images);
}

namespace {

using platform::ui::dialogs;

// The real engine behind the delegate's interface.
class InspectEngine : public PXAppDelegate::Engine {
public:
    // Both are plain pointers into the PXAppDelegate, which therefore has to destroy the engine
    // before its own members go.
    InspectEngine(PXProcessProgress* progress, PXInspectControllerDelegate* delegate)
    {
        m_engine.setProcessWindowController(progress);
        m_engine.setDelegate(delegate);
    }
    void prepareRun() override { m_engine.prepareRun(); }
    void loadProcess() override { m_engine.loadProcess(); }

private:
    PXInspectController m_engine;
};

QPixmap image(const char* name)
{
    return QPixmap(QStringLiteral(":/") + QString::fromLatin1(name));
}

QString settingText(const QVariant& value)
{
    return value.isValid() ? value.toString() : QString();
}

} // namespace

// A service the caller passed in is kept; an empty one gets the real implementation. The defaults
// capture this, which holds because they are stored in this object and it can't be copied or
// moved.
PXAppDelegate::PXAppDelegate(const QStringList& arguments, Services services)
    : m_arguments(arguments), m_services(std::move(services))
{
    initAgentImages();
    if (!m_services.makeEngine) {
        m_services.makeEngine = [](PXProcessProgress* progress, PXInspectControllerDelegate* delegate) {
            return std::unique_ptr<Engine>(new InspectEngine(progress, delegate));
        };
    }
    // The lock is kept in a member rather than in the lambda, so it is still held after the check
    // has answered; the destructor lets it go.
    if (!m_services.launchCheck) {
        m_services.launchCheck = [this] {
            m_instanceLock = std::make_unique<platform::InstanceLock>(platform::agentIdentifier());
            return platform::checkLaunch(*m_instanceLock, platform::agentEditionIdentifiers());
        };
    }
    // A launch check passed in by the caller makes no lock here, so one is created on demand
    // before it is dereferenced.
    if (!m_services.relaunch) {
        m_services.relaunch = [this] {
            if (!m_instanceLock)
                m_instanceLock = std::make_unique<platform::InstanceLock>(platform::agentIdentifier());
            return platform::relaunch(*m_instanceLock, platform::applicationFilePath());
        };
    }
    if (!m_services.exit)
        m_services.exit = [](int status) { QCoreApplication::exit(status); };
    if (!m_services.openDownloader)
        m_services.openDownloader = [this] { agentwin::openAgentDownloader(this); };
    if (!m_services.checklistDateUrl)
        m_services.checklistDateUrl = [](const QString& host) { return ChecklistDateCheck::requestUrl(host); };

    m_window = new KeyDownWindow;
    m_window->setObjectName(QStringLiteral("mainWindow"));
    // Closing must not delete the window: m_window is a plain pointer that the destructor deletes
    // itself.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_view = new PXMainView(m_window);
    m_window->setCentralWidget(m_view);
    m_resultWindowController = std::make_unique<PXResultWindowController>(m_view);
    m_view->resultArea->addWidget(m_resultWindowController->view());
    m_view->progressArea->addWidget(m_processWindowController.view(m_view));
    m_window->resize(1100, 680);
    // Lets eventFilter() see the window's close request before the window does.
    m_window->installEventFilter(this);

    m_opener = std::make_unique<platform::Worker>(this);
    m_dateCheck = new ChecklistDateCheck(this);
    if (m_services.checklistDateTimeoutMs > 0)
        m_dateCheck->setTimeoutForTesting(m_services.checklistDateTimeoutMs);

    // Setting the callback doesn't call it, so the first mirroring is done by hand. From here each
    // model change reaches the widgets, which is why the view has to exist already.
    m_options.setOnChanged([this] { syncOptions(); });
    syncOptions();

    PXMainView* v = m_view;
    connect(v->startBtn, &QPushButton::clicked, this, &PXAppDelegate::checkStart);
    connect(v->detailSearch, &QPushButton::clicked, this, &PXAppDelegate::detailInspectAction);
    connect(v->fontSearch, &QPushButton::clicked, this, &PXAppDelegate::fontInspectAction);
    connect(v->onlyFontSearch, &QPushButton::clicked, this, &PXAppDelegate::onlyFontInspectAction);
    connect(v->selecteSearch, &QPushButton::clicked, this, &PXAppDelegate::selecteInspectAction);
    connect(v->fontInFile, &QPushButton::clicked, this, &PXAppDelegate::fontInFileAction);
    connect(v->fileMenuButton, &QPushButton::clicked, this, &PXAppDelegate::menuOpen);
    connect(v->fileOpenItem, &QAction::triggered, this, &PXAppDelegate::openDocument);
    connect(v->ledgerpullItem, &QAction::triggered, this, &PXAppDelegate::ledgerpull);
    connect(v->userCheckListItem, &QAction::triggered, this, &PXAppDelegate::userCheckList);
    connect(v->fileSearchItem, &QAction::triggered, this, &PXAppDelegate::fileSearch);
    connect(v->testWindowsItem, &QAction::triggered, this, &PXAppDelegate::testWindows);
    connect(v->agentInfoItem, &QAction::triggered, this, &PXAppDelegate::agentInfo);
    connect(v->serverSettingClearMenuItem, &QAction::triggered, this, &PXAppDelegate::webScrutorSettingClear);
    connect(v->windowMiniItem, &QAction::triggered, this, &PXAppDelegate::windowMini);
    connect(v->windowCloseItem, &QAction::triggered, this, &PXAppDelegate::windowClose);
    connect(m_resultWindowController.get(), &PXResultWindowController::terminateRequested, this,
            &PXAppDelegate::windowClose);
}

PXAppDelegate::~PXAppDelegate()
{
    // The application is ending: another start may run at once, whatever is waited for
    // below or after main returns.
    m_instanceLock.reset();
    // An open still reading stops at its next row and is joined; its rows are dropped.
    m_opener.reset();
    if (m_runThread.joinable()) {
        // The run reads nothing of this object once asked to stop; wait for it.
        platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
        m_runThread.join();
    }
    // Only after the join above: the run thread works through a raw pointer to this engine.
    m_inspectController.reset();
    m_userInfoWindowController.reset();
    // The settings window is a child of m_window and may never have been made. Through the
    // QPointer a window already gone reads as null, and deleting null does nothing.
    delete m_webScrutorPreferenceWindow.data();
    m_window->removeEventFilter(this);
    m_resultWindowController.reset();
    delete m_window;
}

// ---- launch ---------------------------------------------------------------------------

bool PXAppDelegate::applicationDidFinishLaunching()
{
    agentlaunch::logDatabaseVersions();

    // Checked before the main window is shown, so a refused start puts up no more than its alert.
    // False tells the caller that the launch ended here.
    switch (m_services.launchCheck()) {
    case platform::LaunchCheck::Go:
        break;
    case platform::LaunchCheck::AlreadyRunning:
        dialogs().runAlert(agentlaunch::okAlert(QStringLiteral("이미 실행되고 있습니다.")));
        terminate(0);
        return false;
    case platform::LaunchCheck::NoLock:
        // Running unlocked would let a second agent start beside this one.
        dialogs().runAlert(agentlaunch::noInstanceLockAlert());
        terminate(0);
        return false;
    }

    // Before anything is shown or started: it makes this object the progress controller's delegate
    // and gives it the window and the source of the run options.
    init_setControls();
    init_setForceScrutorFlag();
    m_processWindowController.setLabelColor(true);
    // Up and in front before the option buttons are prepared and the system is checked.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    init_setButtonImages();

    if (!agentlaunch::systemSupported(platform::frameworkVersionNumber())) {
        dialogs().runAlert(agentlaunch::okAlert(QStringLiteral("이 프로그램은 OSX 10.13 이상에서 동작합니다.")));
        terminate(0);
        return false;
    }

    m_window->setWindowTitle(QStringLiteral("스크루터 Kivo - 점검용"));
    m_view->serverSettingClearMenuItem->setVisible(false);

    init_checkChecklist();
    // Has to follow init_setButtonImages(): prepare() there paints the option buttons grey and
    // would wipe the blue of a restored font tick.
    init_misc();

    if (m_isRunByForceInspect.load()) {
        // A forced run starts from the server settings.
        if (!m_webScrutorPreferenceWindow) {
            // Made once and reused if it still exists. It is shown without a modal run, so the
            // launch returns true while it is open; the forced run begins in
            // webScrutorPreferenceOK().
            m_webScrutorPreferenceWindow = new PXServerSettingsWindow(m_window);
            m_webScrutorPreferenceWindow->setOnOK([this] { webScrutorPreferenceOK(); });
            m_webScrutorPreferenceWindow->setOnCancel([this] { webScrutorPreferenceCancel(); });
        }
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        // The fields start with the stored settings, so confirming them untouched stores the same
        // values again.
        m_webScrutorPreferenceWindow->webScrutorPreferenceIPAddressField->setText(settingText(s->webScrutorIPAddress()));
        m_webScrutorPreferenceWindow->webScrutorPreferenceUserNameField->setText(settingText(s->webScrutorUserName()));
        m_webScrutorPreferenceWindow->webScrutorPreferenceDepartmentField->setText(
            settingText(s->webScrutorDepartmentName()));
        m_webScrutorPreferenceWindow->show();
        m_webScrutorPreferenceWindow->raise();
    }
    return true;
}

void PXAppDelegate::init_setControls()
{
    // All three backgrounds go first, then one comes back on white, so a single background shows
    // whatever the view's initial state was.
    m_view->scrutorBgImage->hide();
    m_view->scrutorKivoBgImage->hide();
    m_view->webScrutorBgImage->hide();
    QPalette p = m_view->scrutorKivoBgImage->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_view->scrutorKivoBgImage->setPalette(p);
    m_view->scrutorKivoBgImage->show();
    const QPixmap start = image("Scrutor_n2020");
    m_view->startBtn->setIcon(QIcon(start));
    // Sized in device-independent pixels: a 400 x 100 pixmap with a device pixel ratio of 2 gives
    // an icon of 200 x 50. The raw pixel size would draw it twice as large.
    m_view->startBtn->setIconSize(start.deviceIndependentSize().toSize());
    m_options.startReturned();
    m_processWindowController.setDelegate(this);
    m_processWindowController.setWindow(m_window);
    // A function rather than a fixed set of values: it reads the model when it is called, so ticks
    // changed after launch count.
    m_processWindowController.setRunOptionsSource([this] {
        PXRunOptions o;
        o.detailSearch = m_options.ticked(OptionButtonsModel::Detail);
        o.fontSearch = m_options.ticked(OptionButtonsModel::Font);
        o.onlyFontSearch = m_options.ticked(OptionButtonsModel::OnlyFont);
        o.selecteSearch = m_options.ticked(OptionButtonsModel::Selecte);
        return o;
    });
    m_processWindowController.initProgress();
}

void PXAppDelegate::init_setForceScrutorFlag()
{
    // The argument may stand at any position but must match exactly, including case. The flag is
    // only ever raised here, not cleared.
    for (const QString& argument : m_arguments) {
        if (argument == QLatin1String("runWithForceInspect")) {
            m_isRunByForceInspect.store(true);
            break;
        }
    }
}

void PXAppDelegate::init_setButtonImages()
{
    const std::pair<OptionButtonsModel::Button, const char*> images[] = {
        {OptionButtonsModel::Detail, "detailSearch2020_bg"},
        {OptionButtonsModel::Font, "fontSearch2020_bg"},
        {OptionButtonsModel::OnlyFont, "fontOnly2020_bg"},
        {OptionButtonsModel::Selecte, "selecteSearch2020_bg"},
    };
    // Checked and unchecked get the same pixmap, so the picture doesn't tell them apart; the
    // model's back colour, blue or grey, does.
    for (const auto& [b, name] : images) {
        PXCheckButton* button = m_view->button(b);
        const QPixmap pixmap = image(name);
        button->setCheckImage(pixmap);
        button->setUnCheckImage(pixmap);
        button->setState(button->state());
    }
    // Last, so the colours are set on buttons that already have their images.
    m_options.prepare();
}

void PXAppDelegate::init_checkChecklist()
{
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    const QString path = s->checkListFilePath();
    const QString version = agentlaunch::checklistDate(path);
    // Without a file, or with a version the server isn't asked about, the downloader opens
    // straight away. Otherwise the server is asked, and its callback merely points the person to
    // the update menu.
    if (!QFileInfo::exists(path) || !ChecklistDateCheck::asksServer(version)) {
        ledgerpullShare();
        return;
    }
    const QUrl url = m_services.checklistDateUrl(serverAddresses::checklistServerHost(*s));
    // The answer comes later than this call, so the callback checks that the delegate still exists
    // before it shows an alert.
    QPointer<PXAppDelegate> self(this);
    m_dateCheck->start(url, version, [self] {
        if (!self)
            return;
        dialogs().runAlert(
            agentlaunch::okAlert(QStringLiteral("[파일]-[체크리스트갱신] 메뉴에서 체크리스트 파일을 업데이트하세요.")));
    });
}

void PXAppDelegate::init_isChecklistFileExist()
{
    if (QFileInfo::exists(PXUserDefaults::standardUserDefaults()->checkListFilePath()))
        return;
    platform::ui::Alert alert = agentlaunch::okAlert(QStringLiteral("체크리스트 파일을 업데이트 하시겠습니까?"),
                                                     platform::ui::AlertStyle::Critical);
    alert.buttons << QStringLiteral("취소");
    if (dialogs().runAlert(alert, m_window) != platform::ui::kAlertFirstButtonReturn)
        return;
    qCInfo(lcAgent).noquote() << QStringLiteral("업데이트를 진행합니다.");
    ledgerpullShare();
}

void PXAppDelegate::init_misc()
{
    m_isSelectedSearch = false;
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    // Changes the model, whose callback updates the buttons at once.
    m_options.restoreFontOptions(s->searchFont(), s->searchOnlyFont());
    // Folder choices left in the settings by an earlier session are dropped, so they don't narrow
    // this one.
    s->removeObjectForKey(QStringLiteral("selectedFolderInfo"));
    s->removeObjectForKey(QStringLiteral("filterFolderInfo"));
}

// ---- options ---------------------------------------------------------------------------

void PXAppDelegate::syncOptions()
{
    // The model goes first because it knows nothing of an open in progress: it may enable the
    // start button, and the lock below then overrides that. In the other order the lock would be
    // undone.
    m_view->showOptions(m_options);
    if (m_isOpening) {
        // Nothing that starts a run while a result file is being opened.
        for (QWidget* w : {static_cast<QWidget*>(m_view->startBtn), static_cast<QWidget*>(m_view->selecteSearch),
                           static_cast<QWidget*>(m_view->fontInFile)})
            w->setEnabled(false);
    }
    // Opening a file is barred by a run and by another open; the checklist download is barred by a
    // run alone, matching the check in ledgerpullShare().
    m_view->fileOpenItem->setEnabled(!m_isRunningInspect && !m_isOpening);
    m_view->ledgerpullItem->setEnabled(!m_isRunningInspect);
}

// True means the caller must leave without doing anything. The name given is used for the log line
// only; the person sees no alert.
bool PXAppDelegate::refuseWhileRunning(const char* what) const
{
    if (!m_isRunningInspect)
        return false;
    qCInfo(lcAgent).noquote() << QStringLiteral("%1 refused: an inspection is running").arg(QLatin1String(what));
    return true;
}

// The stricter check, for actions that start a run or replace the result list: an open in progress
// would later put its own records into the table.
bool PXAppDelegate::refuseWhileBusy(const char* what) const
{
    if (refuseWhileRunning(what))
        return true;
    if (!m_isOpening)
        return false;
    qCInfo(lcAgent).noquote() << QStringLiteral("%1 refused: a result file is being opened").arg(QLatin1String(what));
    return true;
}

void PXAppDelegate::detailInspectAction()
{
    m_options.toggleDetail();
}

void PXAppDelegate::fontInspectAction()
{
    m_options.toggleFont();
}

void PXAppDelegate::onlyFontInspectAction()
{
    m_options.toggleOnlyFont();
}

void PXAppDelegate::selecteInspectAction()
{
    if (refuseWhileBusy("copyright-holder run"))
        return;
    // The colour marks the picker as open and is separate from the tick. A confirmed choice
    // arrives in selectSearchConfirm(), which sets the tick; endSelecte() resets the colour and
    // leaves the tick alone.
    m_options.beginSelecte();
    agent::runSelectSearch(m_window, this);
    m_options.endSelecte();
}

void PXAppDelegate::fontInFileAction()
{
    if (refuseWhileBusy("font search"))
        return;
    // Cleared before the window runs, because didConfirmWithSearchInfo() sets it during the call
    // below. Still false afterwards means nothing was confirmed, and the holder selection is
    // dropped.
    m_runStartedByConfirm = false;
    agent::runFontSearch(m_window, this);
    // Every way out but confirm is the window's cancel.
    if (!m_runStartedByConfirm)
        fontSearchWindowClose();
}

// ---- run start -------------------------------------------------------------------------

void PXAppDelegate::checkStart()
{
    if (refuseWhileBusy("start"))
        return;
    m_options.startPressed();
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    if (!QFileInfo::exists(s->checkListFilePath())) {
        platform::ui::Alert alert;
        alert.message = QStringLiteral("체크리스트를 갱신하시겠습니까?");
        alert.style = platform::ui::AlertStyle::Critical;
        alert.buttons = {QStringLiteral("확인"), QStringLiteral("취소")};
        if (dialogs().runAlert(alert, m_window) != platform::ui::kAlertFirstButtonReturn)
            return;
        ledgerpullShare();
    }
    // Stored before the form opens, since its confirm starts the run while the form's modal call
    // is still on the stack. With just Detail ticked, detailSearch is stored as "1" and the other
    // three as "0".
    QVariantMap texts;
    const QMap<QString, QString> options = m_options.runOptionTexts();
    for (auto it = options.begin(); it != options.end(); ++it)
        texts.insert(it.key(), it.value());
    s->setObjects(texts);
    s->synchronize();

    // Reset for this form; didConfirmWithInfoController() raises it during runModal(). The flag,
    // not the modal answer, decides below whether the selection is dropped.
    m_runStartedByConfirm = false;
    m_userInfoWindowController = std::make_unique<PXinputUserInfoWindowController>(this, m_window);
    const int answer = m_userInfoWindowController->runModal();
    if (answer == platform::ui::kModalResponseOK)
        qCInfo(lcAgent).noquote() << QStringLiteral("NSModalResponseOK");
    else if (answer == platform::ui::kModalResponseCancel)
        qCInfo(lcAgent).noquote() << QStringLiteral("NSModalResponseCancel");
    else
        qCInfo(lcAgent).noquote() << QStringLiteral("returned from modal");
    // Every way out but confirm is the form's cancel: no holder selection lingers.
    if (!m_runStartedByConfirm)
        userInfoWindowClose();
    // Destroyed only now that runModal() has returned: the confirm handler still needs the form's
    // window to end its modal run.
    m_userInfoWindowController.reset();
    m_options.startReturned();
}

// Reached from the user-information form and, with a null controller, from forceStartInspect().
// The controller is read for the log line and not kept.
void PXAppDelegate::didConfirmWithInfoController(PXInputUserInfoController* infoController)
{
    if (refuseWhileBusy("confirm"))
        return;
    m_runStartedByConfirm = true;
    // Set before the engine is made and the loading begins, so a second confirm arriving meanwhile
    // is refused by the check above.
    m_isRunningInspect = true;
    // The file name is made of company and user names: only its length is logged.
    qCInfo(lcAgent).noquote() << QStringLiteral("PXAppDelegate:didConfirmWithInfoController %1")
                                     .arg(infoController ? QString::number(infoController->fileName.size())
                                                         : QStringLiteral("(null)"));
    makeEngine();
    // A forced run has no form open, so there may be no modal run to end.
    if (m_userInfoWindowController)
        dialogs().stopModal(m_userInfoWindowController->window(), platform::ui::kModalResponseOK);
    // The flag alone changes no widget; this greys out the file and download menu items.
    syncOptions();
    m_processWindowController.startLoad();
}

void PXAppDelegate::userInfoWindowClose()
{
    dropSelection();
}

void PXAppDelegate::selectSearchConfirm(const QStringList& holders)
{
    if (refuseWhileBusy("copyright-holder selection"))
        return;
    // Tick, flag and holders have to be in place before checkStart(), which stores the ticks and
    // may start the run that reads the list. If its form is cancelled, dropSelection() takes all
    // three back.
    m_options.setSelecteTicked(true);
    m_isSelectedSearch = true;
    m_selectedSearchArray = holders;
    checkStart();
}

void PXAppDelegate::didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController> info)
{
    if (refuseWhileBusy("font-search confirm"))
        return;
    m_runStartedByConfirm = true;
    // Joins the previous run's thread before m_searchInfo is replaced below, so an earlier run is
    // over by the time its document list goes.
    makeEngine();
    m_searchInfo = std::move(info);
    m_isRunningInspect = true;
    syncOptions();
    // A font search readies the result table here, at confirm; didStartInspect() skips that step
    // when m_searchInfo is set, so it isn't done twice.
    m_resultWindowController->startInspect();
    m_processWindowController.startLoad();
}

void PXAppDelegate::fontSearchWindowClose()
{
    dropSelection();
}

// Undoes selectSearchConfirm(). Flag, list and tick go together, since a tick left alone would
// announce a selection with no holders.
void PXAppDelegate::dropSelection()
{
    m_isSelectedSearch = false;
    m_selectedSearchArray.clear();
    m_options.setSelecteTicked(false);
}

// Does without the form what the form would have provided: the volume, the file name and the
// logger's user, company and computer. True means the start was accepted, not that the run has
// ended.
bool PXAppDelegate::forceStartInspect()
{
    if (refuseWhileBusy("forced run"))
        return false;
    m_isRunByForceInspect.store(true);
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    const QString fileName = agentlaunch::forcedRunFileName(
        platform::fullUserName(), platform::Clock::now().toString(QStringLiteral("yyyyMMdd")));
    // A list with the root folder as its one entry.
    s->setObject(QStringList{QStringLiteral("/")}, QStringLiteral("selectedVolumes"));
    s->setObject(fileName, QStringLiteral("fileName"));
    Logger* log = Logger::sharedInstance();
    // These come from the server settings, so webScrutorPreferenceOK() has to store them before it
    // calls this.
    log->setUserName(settingText(s->webScrutorUserName()));
    log->setCompany(settingText(s->webScrutorDepartmentName()));
    log->setPcName(platform::computerName());
    log->setHRFFileName(fileName);
    didConfirmWithInfoController(nullptr);
    return true;
}

void PXAppDelegate::makeEngine()
{
    // The old thread uses the old engine through a raw pointer, so it is joined before the engine
    // is destroyed. This blocks the GUI thread until loadProcess() has returned.
    joinRunThread();
    // Reset separately: a plain assignment would build the new engine while the old one still
    // exists.
    m_inspectController.reset();
    m_inspectController = m_services.makeEngine(&m_processWindowController, this);
}

void PXAppDelegate::didLoadProcessWindow()
{
    m_processWindowController.setProgressMax(1.0);
    m_processWindowController.setStatusFinishReady();
    // With no engine made there is nothing to run; the progress display has been set to ready all
    // the same.
    if (!m_inspectController)
        return;
    // Assigning a new thread to a std::thread that is still joinable would end the program through
    // std::terminate.
    joinRunThread();
    // The run gets copies taken here; it reads nothing of this object's lists.
    Engine* engine = m_inspectController.get();
    // On the GUI thread and before the thread starts, so the lists are copied while nothing else
    // can change them.
    engine->prepareRun();
    m_runThread = std::thread([engine, this] {
        engine->loadProcess();
        // Queued after the run's own reports. The destructor joins this thread before
        // the object goes, and a posted call dies with its receiver.
        QMetaObject::invokeMethod(this, [this] { runThreadEnded(); }, Qt::QueuedConnection);
    });
}

// Blocks until the run is over. Does nothing before the first run or when the thread was already
// joined, as join() on such a thread would throw.
void PXAppDelegate::joinRunThread()
{
    if (m_runThread.joinable())
        m_runThread.join();
}

void PXAppDelegate::runThreadEnded()
{
    if (!m_runThread.joinable())
        return;
    m_runThread.join();
    emit runThreadJoined();
}

// ---- the engine's reports --------------------------------------------------------------

void PXAppDelegate::didStartInspect()
{
    m_options.runStarted();
    // Null means an ordinary run, whose table is readied here; a font search did this at its
    // confirm.
    if (!m_searchInfo)
        m_resultWindowController->startInspect();
}

void PXAppDelegate::didUpdateInspectWithResult(const QList<PXResultController>& result)
{
    m_resultWindowController->setResultArray(result);
}

void PXAppDelegate::willShowInspectEnd(const QList<PXResultController>& result)
{
    // The finish alert covers the whole list, never a partial one still waiting.
    m_resultWindowController->setResultArray(result);
}

void PXAppDelegate::didFinishInspectWithResult(const std::optional<QList<PXResultController>>& result,
                                               const std::optional<QString>& saveFullPath)
{
    // The selection belongs to one run: cleared here, it can't slip into the next. Its tick goes
    // in runEnded().
    m_isSelectedSearch = false;
    m_selectedSearchArray.clear();
    m_options.runEnded();
    m_processWindowController.finish();
    m_doNotShowFinishAlert.store(false);
    m_isRunningInspect = false;
    // The run's document list ends with the run, here on the GUI thread.
    m_searchInfo.reset();
    // runEnded() above has already mirrored the model, but with m_isRunningInspect still set. This
    // second pass, after the flag has fallen, is the one that enables the file and download items.
    syncOptions();

    // The final list always reaches the table, however updates were coalesced.
    if (result && saveFullPath) {
        // Opening stays off until control is back in the event loop, where the queued
        // syncOptions() sets the item from the flags again. A save path is set only when the run
        // reports one; with no result the table keeps its rows.
        m_view->fileOpenItem->setEnabled(false);
        m_resultWindowController->setResultArray(*result);
        m_resultWindowController->setSavePath(*saveFullPath);
        QTimer::singleShot(0, this, [this] { syncOptions(); });
    } else if (result) {
        m_resultWindowController->setResultArray(*result);
    }
    // Last, so the final list and the save path are in place when the table is told of the end.
    m_resultWindowController->endInspect();
}

PXInspectRunInput PXAppDelegate::inspectRunInput() const
{
    // Built by value, so dropping the selection or the document list later doesn't alter an input
    // already handed out. The file list stays empty except for a font search.
    PXInspectRunInput input;
    input.isSelectedSearch = m_isSelectedSearch;
    input.selectedSearchArray = m_selectedSearchArray;
    if (m_searchInfo)
        input.files = m_searchInfo->files;
    return input;
}

void PXAppDelegate::clearSearchInfo()
{
    m_searchInfo.reset();
}

void PXAppDelegate::terminateApplication()
{
    // Takes the same road as the menu's close item, so a request from the engine's side is also
    // refused while a run is in progress.
    windowClose();
}

void PXAppDelegate::showAlert(const QString& message, AlertStyle style, std::function<void()> whenEnded)
{
    const platform::ui::Alert alert = agentlaunch::okAlert(message);
    if (style == AlertStyle::SheetOnSecondWindow) {
        // Here whenEnded hangs on the sheet's end callback, which captures its own copy because
        // the parameter is gone once this method returns. In the other style it runs below, after
        // runAlert() has returned. An empty function is allowed and skipped, since calling one
        // would throw.
        dialogs().beginSheet(alert, m_window, [whenEnded](int) {
            if (whenEnded)
                whenEnded();
        });
        return;
    }
    dialogs().runAlert(alert, m_window);
    if (whenEnded)
        whenEnded();
}

// ---- result files ----------------------------------------------------------------------

void PXAppDelegate::openDocument()
{
    if (refuseWhileBusy("open"))
        return;
    platform::ui::OpenPanel panel;
    panel.directory = PXUserDefaults::standardUserDefaults()->HRFFolderPath();
    panel.fileTypes = {QStringLiteral("hrf")};
    panel.allowsMultipleSelection = false;
    const QStringList chosen = dialogs().runOpenPanel(panel, m_window);
    // An empty list means the panel was cancelled.
    if (!chosen.isEmpty())
        openTheHrfFile(chosen.first());
}

// True means that reading has begun, not that the file could be opened; that is told later by
// resultFileOpened(). The check is repeated here because this can be called without going through
// openDocument().
bool PXAppDelegate::openTheHrfFile(const QString& fullPath)
{
    if (refuseWhileBusy("open"))
        return false;
    // Set before the worker starts, so no run and no second open can slip in while the file is
    // read.
    m_isOpening = true;
    syncOptions();
    m_processWindowController.setBusy(true);
    // Reading and converting a large file takes seconds: never on the GUI thread.
    m_opener->start([this, fullPath](const platform::Worker::Run& run) {
        // Lives on the worker thread alone; just the converted records leave it. The stop flag
        // goes into the conversion so that a long list can be left partway.
        FileHRF hrf;
        const bool opened = hrf.openWithFileName(fullPath, true);
        QList<PXResultController> records;
        if (opened)
            records = PXResultController::takeHrfRecords(hrf.m_pSWList, &run.stopFlag());
        // After a stop the records may be incomplete, so nothing is posted and resultFileRead()
        // isn't reached.
        if (run.stopRequested())
            return;
        // mutable lets the captured list be moved onward; in a plain lambda it would be const and
        // be copied.
        run.post([this, opened, records = std::move(records), fullPath]() mutable {
            resultFileRead(opened, std::move(records), fullPath);
        });
    });
    return true;
}

void PXAppDelegate::resultFileRead(bool opened, QList<PXResultController> records, const QString& path)
{
    // Lowered before the alert below, which is modal: otherwise the window would stay locked for
    // as long as it is open.
    m_isOpening = false;
    m_processWindowController.setBusy(false);
    syncOptions();
    if (!opened) {
        // No save path: saving would overwrite the file with an empty list.
        dialogs().runAlert(agentlaunch::okAlert(QStringLiteral("결과 파일을 열 수 없습니다.")), m_window);
        emit resultFileOpened(false);
        return;
    }
    // Same hold as after a run: the item comes back with the queued syncOptions().
    m_view->fileOpenItem->setEnabled(false);
    m_resultWindowController->setResultArray(std::move(records));
    m_resultWindowController->setSavePath(path);
    QTimer::singleShot(0, this, [this] { syncOptions(); });
    emit resultFileOpened(true);
}

// ---- menus and tool windows ------------------------------------------------------------

void PXAppDelegate::menuOpen()
{
    QWidget* b = m_view->fileMenuButton;
    // The menu opens at the button's lower left corner: for a button 30 pixels high, the point (0,
    // 30) in its own coordinates, turned into screen coordinates.
    m_view->fileMenu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void PXAppDelegate::userCheckList()
{
    qCInfo(lcAgent).noquote() << QStringLiteral("사용자 체크리스트");
    agent::runUserCheckListEditor(m_window);
}

void PXAppDelegate::fileSearch()
{
    agent::runFileSearch(m_window);
}

void PXAppDelegate::testWindows()
{
    const int res = agent::runAppListTest(m_window);
    qCInfo(lcAgent).noquote() << QStringLiteral("res : %1").arg(res);
}

void PXAppDelegate::agentInfo()
{
    PXAgentInfoWindowController::runModal(m_window);
}

void PXAppDelegate::ledgerpullShare()
{
    // Refuses during a run only; an open in progress doesn't stop a download. Launch and
    // checkStart() come through here too.
    if (refuseWhileRunning("download"))
        return;
    m_services.openDownloader();
}

void PXAppDelegate::selectAll()
{
    QWidget* focus = QApplication::focusWidget();
    auto* table = qobject_cast<QAbstractItemView*>(focus);
    // Acts only on a focused table inside the window with exactly this object name, so the two
    // spellings must stay the same. With no focus, or focus on another kind of widget, the cast
    // gives null and nothing happens.
    if (table && table->window()->objectName() == QLatin1String("PXUserCheckListWindwoControllerWindowController"))
        table->selectAll();
}

// The counterpart of selectAll(), with the same test on focus and window name.
void PXAppDelegate::deselect()
{
    QWidget* focus = QApplication::focusWidget();
    auto* table = qobject_cast<QAbstractItemView*>(focus);
    if (table && table->window()->objectName() == QLatin1String("PXUserCheckListWindwoControllerWindowController"))
        table->clearSelection();
}

void PXAppDelegate::windowMini()
{
    m_window->showMinimized();
}

// Answers whether the quit was accepted, which webScrutorPreferenceCancel() uses to decide what to
// do with its window.
bool PXAppDelegate::windowClose()
{
    if (!applicationShouldTerminate()) {
        qCInfo(lcAgent).noquote() << QStringLiteral("quit refused: an inspection is running");
        return false;
    }
    terminate(0);
    return true;
}

void PXAppDelegate::terminate(int status)
{
    // The default service asks the event loop to leave and then returns, so code after terminate()
    // still runs; callers have to return by themselves.
    m_services.exit(status);
}

// ---- server settings -------------------------------------------------------------------

void PXAppDelegate::webScrutorPreferenceOK()
{
    PXServerSettingsWindow* w = m_webScrutorPreferenceWindow;
    if (!w)
        return;
    const QString address = w->webScrutorPreferenceIPAddressField->text();
    const QString user = w->webScrutorPreferenceUserNameField->text();
    const QString department = w->webScrutorPreferenceDepartmentField->text();
    const QString missing = agentlaunch::serverSettingsMissing(address, user, department);
    // The settings window stays open and nothing is stored, so the person can fill in what is
    // lacking and confirm again.
    if (!missing.isEmpty()) {
        dialogs().runAlert(agentlaunch::okAlert(missing), w);
        return;
    }
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    // Stored before the forced start below, which reads user and department back from the
    // settings.
    s->setWebScrutorIPAddress(address);
    s->setWebScrutorUserName(user);
    s->setWebScrutorDepartmentName(department);
    // No activation policy here: the windows stay visible, so a forced run never
    // leaves a process nobody can see.
    w->orderOut();
    if (m_isRunByForceInspect.load()) {
        forceStartInspect();
    } else {
        m_window->raise();
        m_window->activateWindow();
    }
}

void PXAppDelegate::webScrutorPreferenceCancel()
{
    // Cancelling is a request to quit. Only when that is refused is the settings window put away
    // and the agent left running.
    if (!windowClose() && m_webScrutorPreferenceWindow)
        m_webScrutorPreferenceWindow->orderOut();
}

bool PXAppDelegate::webScrutorSettingClear()
{
    if (refuseWhileRunning("relaunch"))
        return false;
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    // The copies are taken before the originals are emptied; the other way round they would hold
    // empty texts.
    s->setWebScrutorIPAddressTemp(s->webScrutorIPAddress());
    s->setWebScrutorUserNameTemp(s->webScrutorUserName());
    s->setWebScrutorDepartmentNameTemp(s->webScrutorDepartmentName());
    s->setWebScrutorIPAddress(QString());
    s->setWebScrutorUserName(QString());
    s->setWebScrutorDepartmentName(QString());
    // This instance ends only if the new one did start; otherwise it stays up and answers false.
    if (!m_services.relaunch()) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("the new agent instance did not start"));
        return false;
    }
    terminate(0);
    return true;
}

// ---- windows ---------------------------------------------------------------------------

PXServerSettingsWindow* PXAppDelegate::webScrutorPreferenceWindow() const
{
    // Null until a forced launch has made the window, and again once it has been deleted.
    return m_webScrutorPreferenceWindow;
}

bool PXAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Closing the main window is a quit request: refused while a run is in progress.
        if (!applicationShouldTerminate()) {
            // Both steps are needed: ignore() tells Qt that the close was refused, and true keeps
            // the event from the window, which could accept it. An allowed close goes on to the
            // window as usual.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
