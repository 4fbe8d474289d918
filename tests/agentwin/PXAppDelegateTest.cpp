// The application delegate with a fake engine and scripted dialogs: the launch
// sequence (single instance, system version, date check, downloader), quitting during
// and after a run, refusals while a run is in progress, the forced run from the server
// settings, the relaunch, and opening result files.
#include "AgentTestSupport.h"

#include "agent/windows/ChecklistDateCheck.h"
#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXMainView.h"
#include "agent/windows/PXResultWindowController.h"
#include "agent/windows/PXServerSettingsWindow.h"
#include "agent/windows/ResultTableModel.h"
#include "data/FileHRF.h"
#include "data/Logger.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/UserAccount.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/TestHttpServer.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

using namespace agentwintest;
using platform::ui::ScriptedDialogService;

namespace {

// Fixture for the delegate tests. A test builds its delegate with make(), drives it through
// startRun() and stopRun(), and reads the outcome from the fake engine, the recorder and the
// scripted dialogs kept here. SetUp clears stored state first, so a launch starts without a
// checklist unless the test writes one.
class AgentDelegate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checklist and settings may be left over from an earlier test. With the checklist gone, a
        // plain launch opens the downloader once, which is why many tests count one download
        // before they do anything themselves.
        PXUserDefaults* s = settings();
        QFile::remove(s->checkListFilePath());
        // Keys that launches and runs read or write. A leftover searchFont, for instance, would
        // make the font button start ticked, and a leftover detailSearch would break the check
        // that a cancelled start stores nothing.
        for (const char* key : {"searchFont", "searchOnlyFont", "detailSearch", "onlyFontSearch", "fontSearch",
                                "selecteSearch", "selectedVolumes", "fileName", "WebScrutorIPAddress",
                                "WebScrutorUserName", "WebScrutorDepartmentName", "WebScrutorIPAddressTemp",
                                "WebScrutorUserNameTemp", "WebScrutorDepartmentNameTemp"})
            s->removeObjectForKey(QString::fromLatin1(key));
    }

    // The delegate gets pointers to run and rec, so it must not outlive the fixture; a local in
    // the test body goes first. Pass true for realInstanceRule where the test looks at the
    // instance lock itself.
    std::unique_ptr<PXAppDelegate> make(const QStringList& args = {}, bool realInstanceRule = false)
    {
        return std::make_unique<PXAppDelegate>(args, testServices(&run, &rec, realInstanceRule));
    }

    // Starts a run the way a confirmed form does and waits until the engine runs.
    void startRun(PXAppDelegate& d)
    {
        // Taken before the call so that the helper also serves a later run in the same test: with
        // one run already started it waits for the count to reach 2 and is not satisfied by the
        // old one.
        const int before = run.started;
        d.didConfirmWithInfoController(nullptr);
        ASSERT_TRUE(spinUntil([&] { return run.started > before; }));
        // The engine's start and the locking of the buttons are waited for separately, so a caller
        // can check the locked window at once. A failed ASSERT_TRUE leaves just this helper; the
        // calling test carries on.
        ASSERT_TRUE(spinUntil([&] { return !d.options().enabled(OptionButtonsModel::Start); }));
    }
    void stopRun(PXAppDelegate& d)
    {
        // The stop request goes through the notification centre and not through a delegate method.
        // Both conditions matter: the run flag must be down and the thread gone before a test
        // starts another run or counts destroyed engines.
        platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
        ASSERT_TRUE(spinUntil([&] { return !d.isRunningInspect() && !d.hasRunThread(); }));
    }

    // These three outlive a delegate held by the test body, because locals are destroyed before
    // the fixture. Keep it that way: the services hold the addresses of run and rec.
    ScriptedDialogService dialogs;
    FakeRun run;
    Recorded rec;
};

// ---- launch -------------------------------------------------------------------------------

TEST_F(AgentDelegate, SingleInstanceMatrix)
{
    // The cases below depend on the order of this list, and on this build being the edition at
    // index 1. The assertion stops the test if that no longer holds, since the rows would then
    // describe other situations.
    const QStringList fixed = platform::agentEditionIdentifiers();
    const QString full = fixed.at(0), kivo = fixed.at(1), client = fixed.at(2);
    ASSERT_EQ(platform::agentIdentifier(), kivo);
    struct Case {
        QStringList heldByOthers;
        bool quits;
    };
    // Each row lists the identifiers locked before the launch. A lock under one of the edition
    // identifiers, alone or together with another, must end the launch; no lock, or one under a
    // foreign identifier, must not.
    const Case cases[] = {
        {{}, false},
        {{kivo}, true},           // a second instance of this agent
        {{full}, true},           // this agent and another edition
        {{client}, true},
        {{full, client}, true},
        {{QStringLiteral("test.unrelated")}, false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so the locks are released at the end of each case. The delegate
        // comes later in the same scope and goes first, so its own lock from the first case is
        // free again when the second case takes it.
        std::vector<std::unique_ptr<platform::InstanceLock>> others;
        for (const QString& id : c.heldByOthers) {
            others.push_back(std::make_unique<platform::InstanceLock>(id));
            ASSERT_TRUE(others.back()->tryLock());
        }
        // Cleared for each case, so the exit codes and downloads checked below belong to this
        // launch alone.
        rec = {};
        if (c.quits)
            dialogs.expectAlert({QStringLiteral("이미 실행되고 있습니다."), platform::ui::kAlertFirstButtonReturn,
                                 platform::ui::Modality::Application, std::nullopt, QStringList{QStringLiteral("확인")}});
        auto d = make({}, true);
        // A refused launch returns false, records one exit with code 0, and has neither shown the
        // window nor opened the downloader.
        EXPECT_EQ(d->applicationDidFinishLaunching(), !c.quits) << c.heldByOthers.join(u',').toStdString();
        EXPECT_EQ(rec.exits, c.quits ? QList<int>{0} : QList<int>{});
        // A launch that goes on has its window up and opened the downloader (no checklist).
        EXPECT_EQ(d->window()->isVisible(), !c.quits);
        EXPECT_EQ(rec.downloads, c.quits ? 0 : 1);
        // Zero pending expectations proves that the scripted alert was really shown, and keeps an
        // unused one from answering a dialog in the next case.
        EXPECT_EQ(dialogs.pendingExpectations(), 0);
    }
}

TEST_F(AgentDelegate, SystemVersionAlertEndsTheLaunch)
{
    // The first and last values sit on either side of the limit: 1504.76 is refused and 1504.77
    // goes on. 1000.0 is a value far below it.
    for (const auto& [version, quits] : {std::pair{1504.76, true}, std::pair{1000.0, true}, std::pair{1504.77, false}}) {
        rec = {};
        platform::setFrameworkVersionNumberForTesting(version);
        if (quits)
            dialogs.expectAlert(QStringLiteral("이 프로그램은 OSX 10.13 이상에서 동작합니다."));
        auto d = make();
        EXPECT_EQ(d->applicationDidFinishLaunching(), !quits) << version;
        EXPECT_EQ(rec.exits, quits ? QList<int>{0} : QList<int>{});
        // The second window is made key and front before the system check, so the alert
        // of an old system stands in front of it.
        EXPECT_TRUE(d->window()->isVisible()) << version;
        if (!quits)
            EXPECT_EQ(d->window()->windowTitle(), QStringLiteral("스크루터 Kivo - 점검용"));
    }
    // The override belongs to no delegate, so without this reset the last value, 1504.77, would
    // stay in force for tests that run later in the same process.
    platform::resetFrameworkVersionNumberForTesting();
}

// Where no instance lock can be taken (the lock's name a folder, the fallback folder a
// link), the agent never runs unlocked: it tells the user and stops.
TEST_F(AgentDelegate, NoUsableInstanceLockStopsTheLaunch)
{
    // The lock has two possible places, tried as first choice and fallback. Both have to be
    // spoilt, or the launch would take its lock in the one that still works.
    const QStringList folders = platform::InstanceLock::lockFolders();
    ASSERT_EQ(folders.size(), 2);
    const QString lockName = folders.at(0) + QLatin1Char('/') + platform::agentIdentifier() + QStringLiteral(".lock");
    QFile::remove(lockName); // left by an earlier launch
    // A folder under the lock file's own name cannot be opened as a file for writing, which spoils
    // the first place. A lock file already there has to be removed beforehand, or mkpath would
    // fail.
    ASSERT_TRUE(QDir().mkpath(lockName));
    const QString target = QDir::homePath() + QStringLiteral("/not-a-lock-folder");
    fixtures::writeText(target, "x");
    // The fallback folder's path becomes a link to a plain text file, so no lock file can be
    // created beneath it.
    fixtures::makeSymlink(target, folders.at(1));
    rec = {};
    dialogs.expectAlert({QStringLiteral("실행 잠금 파일을 만들 수 없습니다."), platform::ui::kAlertFirstButtonReturn,
                         platform::ui::Modality::Application,
                         folders.at(0) + QStringLiteral(" 폴더를 확인해 주십시요."), QStringList{QStringLiteral("확인")},
                         platform::ui::AlertStyle::Critical});
    {
        // The inner scope ends the refused delegate before the folders are mended, so the second
        // launch below starts from a new one.
        auto d = make({}, true);
        EXPECT_FALSE(d->applicationDidFinishLaunching());
        EXPECT_EQ(rec.exits, QList<int>{0});
        // The lock is checked before the window is shown, unlike the system version check, whose
        // alert appears with the window already up.
        EXPECT_FALSE(d->window()->isVisible());
        EXPECT_EQ(rec.downloads, 0);
        EXPECT_EQ(dialogs.pendingExpectations(), 0);
    }
    // QFile::remove deletes the link itself and not what it points to, so the target file needs
    // its own removal.
    QFile::remove(folders.at(1));
    QFile::remove(target);
    QDir(lockName).removeRecursively();
    // With the folder mended the same launch runs.
    auto d = make({}, true);
    EXPECT_TRUE(d->applicationDidFinishLaunching());
    // The lock is held by the delegate in this very process, and still counts as held elsewhere:
    // the question is whether another lock object has it, not whether another process does.
    EXPECT_TRUE(platform::InstanceLock::isHeldElsewhere(platform::agentIdentifier()));
}

TEST_F(AgentDelegate, LaunchPreparesWindowAndRestoresFontOptions)
{
    PXUserDefaults* s = settings();
    // Just the font preference is set, so the restored state should be font ticked and fonts only
    // unticked. With both preferences set, fonts only would win and the font button would be
    // locked.
    s->setSearchFont(true);
    // Folder choices from an earlier session, stored so that the checks below can show that the
    // launch drops them.
    s->setObject(QStringList{QStringLiteral("/x")}, QStringLiteral("selectedFolderInfo"));
    s->setObject(QStringList{QStringLiteral("/y")}, QStringLiteral("filterFolderInfo"));
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    EXPECT_TRUE(d->options().ticked(OptionButtonsModel::Font));
    EXPECT_FALSE(d->options().ticked(OptionButtonsModel::OnlyFont));
    EXPECT_FALSE(s->objectForKey(QStringLiteral("selectedFolderInfo")).isValid());
    EXPECT_FALSE(s->objectForKey(QStringLiteral("filterFolderInfo")).isValid());
    EXPECT_FALSE(d->mainView()->serverSettingClearMenuItem->isVisible());
    // The images the window names are there.
    EXPECT_FALSE(d->mainView()->detailSearch->checkImage().isNull());
    EXPECT_FALSE(d->mainView()->startBtn->icon().isNull());
    EXPECT_EQ(d->mainView()->fontSearch->backColor(), OptionButtonsModel::blue());
    EXPECT_EQ(d->mainView()->detailSearch->backColor(), OptionButtonsModel::grey());
    s->removeObjectForKey(QStringLiteral("searchFont"));
}

// One date check at launch. fileVersion is written into the local checklist and reply is served
// unchanged; alert tells whether the update alert must appear, and asks whether the server is
// contacted at all.
struct DateCase {
    const char* name;
    QString fileVersion;
    QByteArray reply;
    bool alert;
    bool asks;
};

// GoogleTest finds this function by argument lookup when it prints a parameter. Without it a
// failure would show the struct as raw bytes instead of the case name.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << c.name;
}


// Adds the parameter to the ordinary fixture, so SetUp, the fake engine and the recorder work here
// as in the plain tests.
class AgentDelegateDate : public AgentDelegate, public ::testing::WithParamInterface<DateCase> {};

TEST_P(AgentDelegateDate, ChecklistDateAtLaunch)
{
    const DateCase& c = GetParam();
    // SetUp removed the checklist, so it has to be written before the launch, which reads its
    // version to decide between asking the server and opening the downloader.
    writeMainChecklist(c.fileVersion);
    TestHttpServer server;
    server.setFallback(TestHttpServer::Reply::ok(c.reply));
    ASSERT_TRUE(server.isListening());
    PXAppDelegateServices services = testServices(&run, &rec);
    // Points the date request at the local server. The lambda keeps a reference to server, which
    // is declared before the services and the delegate and therefore outlives both.
    services.checklistDateUrl = [&server](const QString&) { return QUrl(server.baseUrl() + ChecklistDateCheck::kRequestPath); };
    if (c.alert)
        dialogs.expectAlert(QStringLiteral("[파일]-[체크리스트갱신] 메뉴에서 체크리스트 파일을 업데이트하세요."));
    PXAppDelegate d({}, services);
    ASSERT_TRUE(d.applicationDidFinishLaunching());
    // The launch returns before the reply is in, so the asking cases wait for the check to finish
    // before counting. Asking and downloading exclude each other: one request and no download, or
    // no request and one download.
    if (c.asks) {
        ASSERT_TRUE(spinUntil([&] { return !d.checklistDateCheck()->isRunning(); }));
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_EQ(rec.downloads, 0);
    } else {
        EXPECT_EQ(server.requests().size(), 0);
        EXPECT_EQ(rec.downloads, 1);
    }
    EXPECT_EQ(dialogs.pendingExpectations(), 0);
}

// The local version is 20240301120000. A reply of 20240401000000 is later and alerts; the same
// date does not. The later date inside an array, or as a JSON number instead of a string, gives no
// alert. The 13-character version is not compared at all and leads to the downloader.
INSTANTIATE_TEST_SUITE_P(
    Launch, AgentDelegateDate,
    ::testing::Values(DateCase{"newer", "20240301120000", R"({"DATE":"20240401000000"})", true, true},
                      DateCase{"equal", "20240301120000", R"({"DATE":"20240301120000"})", false, true},
                      DateCase{"array", "20240301120000", R"(["20240401000000"])", false, true},
                      DateCase{"number", "20240301120000", R"({"DATE":20240401000000})", false, true},
                      // A version of another length opens the downloader instead.
                      DateCase{"shortVersion", "2024030112000", R"({"DATE":"20240401000000"})", false, false}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST_F(AgentDelegate, StartWithoutChecklistAsksToUpdateThenStoresTheOptions)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    ASSERT_EQ(rec.downloads, 1); // at launch: no main checklist
    // Two options are ticked so that the stored texts can be told apart later: detail and font
    // become "1", fonts only and holder "0".
    d->detailInspectAction();
    d->fontInspectAction();

    // "취소": the command ends; no form, nothing stored.
    dialogs.expectAlert({QStringLiteral("체크리스트를 갱신하시겠습니까?"), platform::ui::kAlertSecondButtonReturn,
                         platform::ui::Modality::Application, std::nullopt,
                         QStringList{QStringLiteral("확인"), QStringLiteral("취소")}, platform::ui::AlertStyle::Critical});
    d->checkStart();
    EXPECT_EQ(rec.downloads, 1);
    // SetUp removed this key, so a value here could come only from the cancelled command.
    EXPECT_FALSE(settings()->stringForKey(QStringLiteral("detailSearch")).has_value());

    // "확인": the downloader, then the option texts and the form.
    dialogs.expectAlert(QStringLiteral("체크리스트를 갱신하시겠습니까?"));
    // Scripted after the alert because the form opens second. It is cancelled, so no run starts,
    // yet the option texts are stored: storing does not wait for the form to be confirmed.
    dialogs.expectModalWindow(QStringLiteral("PXInputUserInfoWindow"), [](QWidget*) { return platform::ui::kModalResponseCancel; });
    d->checkStart();
    EXPECT_EQ(rec.downloads, 2);
    PXUserDefaults* s = settings();
    EXPECT_EQ(s->stringForKey(QStringLiteral("detailSearch")), QStringLiteral("1"));
    EXPECT_EQ(s->stringForKey(QStringLiteral("fontSearch")), QStringLiteral("1"));
    EXPECT_EQ(s->stringForKey(QStringLiteral("onlyFontSearch")), QStringLiteral("0"));
    EXPECT_EQ(s->stringForKey(QStringLiteral("selecteSearch")), QStringLiteral("0"));
    // The start button takes another colour while its command is handled; blue shows that it was
    // given back after the cancelled form.
    EXPECT_EQ(d->options().back(OptionButtonsModel::Start), OptionButtonsModel::blue());
    EXPECT_EQ(run.started, 0);
}

// Nothing in the agent calls it; offered as it stands.
TEST_F(AgentDelegate, AskingToUpdateAMissingChecklist)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    // The launch itself opened the downloader, as there is no checklist. Clearing the record lets
    // the counts below start at zero.
    rec = {};
    // Builds the same two-button question for either answer: the second button declines, the first
    // accepts.
    const auto question = [](int answer) {
        return alertWith(QStringLiteral("체크리스트 파일을 업데이트 하시겠습니까?"), answer,
                         {QStringLiteral("확인"), QStringLiteral("취소")}, platform::ui::AlertStyle::Critical);
    };
    // The capture gathers lines until it goes out of scope, so the check that the progress line is
    // absent has to come before the accepted question, which writes it.
    platform::LogCapture log;
    dialogs.expectAlert(question(platform::ui::kAlertSecondButtonReturn));
    d->init_isChecklistFileExist();
    EXPECT_EQ(rec.downloads, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("업데이트를 진행합니다.")));

    dialogs.expectAlert(question(platform::ui::kAlertFirstButtonReturn));
    d->init_isChecklistFileExist();
    EXPECT_EQ(rec.downloads, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("업데이트를 진행합니다.")));

    // With the checklist there, nothing is asked.
    writeMainChecklist(QStringLiteral("20240301120000"));
    // No question is scripted for this call. The download count stays at 1 because the checklist
    // now exists.
    d->init_isChecklistFileExist();
    EXPECT_EQ(rec.downloads, 1);
    EXPECT_EQ(dialogs.pendingExpectations(), 0);
}

TEST_F(AgentDelegate, InformationWindowFromTheMenu)
{
    // SetUp does not clear this key, so it is removed here; the date label is expected to be empty
    // when no update has been recorded.
    settings()->removeObjectForKey(QStringLiteral("lastUpdateDate"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1"));
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    // Starts with a text the label would not hold. An empty result then shows that the label was
    // read and found empty, not that the callback never ran.
    QString version, date = QStringLiteral("unset");
    dialogs.expectModalWindow(QStringLiteral("PXAgentInfoWindowController"), [&](QWidget* w) {
        version = platform::ui::findChildNamed<QLabel>(w, QStringLiteral("versionLabel"))->text();
        date = platform::ui::findChildNamed<QLabel>(w, QStringLiteral("updatedDateLabel"))->text();
        platform::ui::clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel; // not used: the confirm ended the run
    });
    d->mainView()->agentInfoItem->trigger();
    EXPECT_EQ(version, QStringLiteral("2.0.1"));
    EXPECT_EQ(date, QString());
    EXPECT_EQ(dialogs.pendingExpectations(), 0);
}

// ---- runs -----------------------------------------------------------------------------------

TEST_F(AgentDelegate, QuitIsRefusedDuringARunAndAllowedAfterIt)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    startRun(*d);
    EXPECT_TRUE(d->isRunningInspect());
    // The ways to quit are tried in turn while the engine runs: the application's question, the
    // window command, the window's own close, and the result window's button. None may record an
    // exit.
    EXPECT_FALSE(d->applicationShouldTerminate());
    EXPECT_FALSE(d->windowClose());
    EXPECT_FALSE(d->window()->close()); // the close button too
    EXPECT_TRUE(d->window()->isVisible());
    d->resultWindowController()->terminateBtn();
    EXPECT_TRUE(rec.exits.isEmpty());

    // The result and path are set before release(), which lets the fake engine return with them.
    // The run thus ends by itself here instead of being stopped.
    run.result = QList<PXResultController>{};
    run.path = QStringLiteral("/nonexistent/out.hrf");
    run.release();
    ASSERT_TRUE(spinUntil([&] { return !d->isRunningInspect() && !d->hasRunThread(); }));
    EXPECT_TRUE(d->applicationShouldTerminate());
    EXPECT_TRUE(d->windowClose());
    EXPECT_EQ(rec.exits, QList<int>{0});
    // Counts engines destroyed while their run had not yet returned. It must stay 0, as the thread
    // would otherwise go on working in a deleted object.
    EXPECT_EQ(run.destroyedBeforeReturn, 0);
}

TEST_F(AgentDelegate, FinalListReachesTheTableWithOrWithoutASavedFile)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    QList<PXResultController> rows;
    for (const char* product : {"알파", "Beta", "Gamma"}) {
        PXResultController r;
        r.setProduct(QString::fromUtf8(product));
        rows << r;
    }
    // Not saved: the rows still show, and no save path names an older file.
    startRun(*d);
    run.result = rows;
    // No path stands for a run whose file was not saved. The rows must still arrive, while the
    // save path has to be empty so that a later save cannot hit an older file.
    run.path.reset();
    run.release();
    ASSERT_TRUE(spinUntil([&] { return !d->isRunningInspect() && !d->hasRunThread(); }));
    // The end of the run thread and the arrival of the rows are waited for separately, since the
    // list may reach the table after the thread has gone.
    ASSERT_TRUE(spinUntil([&] { return d->resultWindowController()->resultArray().size() == 3; }));
    EXPECT_EQ(d->resultWindowController()->savePath(), QString());

    // Saved: the rows and the path.
    startRun(*d);
    // Two rows instead of three, so that the wait for two below cannot be met by the list left
    // from the first run.
    run.result = rows.mid(0, 2);
    run.path = QStringLiteral("/somewhere/개발팀_홍길동_20240305_mac.hrf");
    run.release();
    ASSERT_TRUE(spinUntil([&] { return !d->isRunningInspect() && !d->hasRunThread(); }));
    ASSERT_TRUE(spinUntil([&] { return d->resultWindowController()->resultArray().size() == 2; }));
    EXPECT_EQ(d->resultWindowController()->savePath(), *run.path);
    EXPECT_EQ(d->resultWindowController()->resultArray().at(0).product(), QStringLiteral("알파"));
    EXPECT_EQ(run.destroyedBeforeReturn, 0);
}

// The end of a finished run shows the whole list at once, before its alert; the same
// list at the run's end changes nothing more.
TEST_F(AgentDelegate, FinalListShowsBeforeTheFinishAlertInOneReset)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    QList<PXResultController> rows;
    for (int i = 0; i < 8; ++i) {
        PXResultController r;
        r.setProduct(QStringLiteral("제품 %1").arg(i));
        rows << r;
    }
    startRun(*d);
    // The run's own partial report has been handled; the table shows one row, later
    // updates having been skipped as too soon.
    {
        // A nested event loop keeps delivering queued reports and timers for 200 ms. A plain sleep
        // would hold them back, and they would arrive after the spy is set up and spoil its count.
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }
    d->resultWindowController()->setResultArray(rows.mid(0, 1));
    ASSERT_EQ(d->resultWindowController()->resultArray().size(), 1);
    // Created after the partial list was set, so it counts resets from the final list alone: one
    // when the end is announced, and none when the run returns the same eight rows.
    QSignalSpy resets(d->resultWindowController()->model(), &QAbstractItemModel::modelReset);
    d->willShowInspectEnd(rows);
    // Checked with no waiting in between: willShowInspectEnd must have filled the table by the
    // time it returns, because the finish alert comes after it.
    EXPECT_EQ(d->resultWindowController()->resultArray().size(), 8);
    run.result = rows;
    run.path = QStringLiteral("/somewhere/a.hrf");
    run.release();
    ASSERT_TRUE(spinUntil([&] { return !d->isRunningInspect() && !d->hasRunThread(); }));
    EXPECT_EQ(d->resultWindowController()->resultArray().size(), 8);
    EXPECT_EQ(resets.size(), 1);
}

// The run-start line keeps its place in the log, but the result file name (company
// and user names) is not in it: its length is.
TEST_F(AgentDelegate, RunStartLogsTheFileNamesLengthNotTheName)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    // Lives on this stack and is passed by address, so the run is stopped before the test ends.
    PXInputUserInfoController info(QStringLiteral("pc"));
    info.fileName = QStringLiteral("개발팀_홍길동_20240305_mac.hrf");
    platform::LogCapture log;
    const int before = run.started;
    d->didConfirmWithInfoController(&info);
    ASSERT_TRUE(spinUntil([&] { return run.started > before; }));
    // The name has 24 characters: 3 + 1 + 3 + 1 + 8 + 1 + 7, counting each Hangul syllable as one.
    // The expected line therefore ends in 24.
    EXPECT_TRUE(log.contains(QStringLiteral("PXAppDelegate:didConfirmWithInfoController %1").arg(info.fileName.size())))
        << log.messages().join(u'\n').toStdString();
    // The two name parts are looked for separately and in each captured line, so a line that logs
    // just one of them fails as well.
    for (const QString& line : log.messages()) {
        EXPECT_FALSE(line.contains(QStringLiteral("홍길동"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("개발팀"))) << line.toStdString();
    }
    stopRun(*d);
}

TEST_F(AgentDelegate, NothingStartsASecondRunWhileOneRuns)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    startRun(*d);
    PXMainView* v = d->mainView();
    // Looks at the widgets and not the options model, so it also covers the step that carries the
    // model's state over to the window.
    for (QWidget* w : {static_cast<QWidget*>(v->detailSearch), static_cast<QWidget*>(v->fontSearch),
                       static_cast<QWidget*>(v->onlyFontSearch), static_cast<QWidget*>(v->selecteSearch),
                       static_cast<QWidget*>(v->fontInFile), static_cast<QWidget*>(v->startBtn)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(v->fileOpenItem->isEnabled());

    // Every way to start another run is refused: no form, no panel, no second engine.
    d->checkStart();
    d->selectSearchConfirm({QStringLiteral("Holder")});
    // A refused holder selection must leave no mark behind, or the next ordinary run could be
    // taken for a holder run.
    EXPECT_FALSE(d->isSelectedSearch());
    EXPECT_FALSE(d->forceStartInspect());
    d->didConfirmWithInfoController(nullptr);
    // Ownership moves into the call. The null searchInfo afterwards shows that the refused
    // document list was not kept for a later run.
    auto info = std::make_unique<PXInputUserInfoController>(QStringLiteral("pc"));
    info->files = QStringList{QStringLiteral("/x.hwp")};
    d->didConfirmWithSearchInfo(std::move(info));
    EXPECT_EQ(d->searchInfo(), nullptr);
    d->openDocument();
    EXPECT_FALSE(d->openTheHrfFile(QStringLiteral("/nonexistent.hrf")));
    d->fontInFileAction();
    d->selecteInspectAction();
    EXPECT_FALSE(d->webScrutorSettingClear());
    EXPECT_EQ(rec.relaunches, 0);
    d->ledgerpull();
    EXPECT_EQ(rec.downloads, 1); // the launch's only
    EXPECT_EQ(run.started, 1);
    // Covers the whole test so far: a refusal is silent, and a form, panel or alert from any of
    // the calls above would be listed here.
    EXPECT_TRUE(dialogs.shown().isEmpty());

    stopRun(*d);
    for (QWidget* w : {static_cast<QWidget*>(v->detailSearch), static_cast<QWidget*>(v->fontInFile),
                       static_cast<QWidget*>(v->startBtn)})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(v->fileOpenItem->isEnabled());
    EXPECT_EQ(run.destroyedBeforeReturn, 0);
}

TEST_F(AgentDelegate, FontSearchRunReadsTheDocumentListTakenAtItsStart)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    auto info = std::make_unique<PXInputUserInfoController>(QStringLiteral("pc"));
    info->files = QStringList{QStringLiteral("/docs/a.hwp"), QStringLiteral("/docs/b.pdf")};
    d->didConfirmWithSearchInfo(std::move(info));
    ASSERT_TRUE(spinUntil([&] { return run.started == 1; }));
    // run.files is what the engine was given, so this checks the path from the confirmed form
    // through the delegate to the engine.
    EXPECT_EQ(run.files, (QStringList{QStringLiteral("/docs/a.hwp"), QStringLiteral("/docs/b.pdf")}));
    EXPECT_FALSE(run.holderRun);
    stopRun(*d);
    // Forgotten at the run's end, on the GUI thread, not by a timer.
    EXPECT_EQ(d->searchInfo(), nullptr);
    // The list is optional, and no value is not the same as an empty list. It has to be gone, or
    // the next ordinary run would still be tied to these documents.
    EXPECT_FALSE(d->inspectRunInput().files.has_value());
}

TEST_F(AgentDelegate, StoppedRunGivesButtonsBackAndEngineOutlivesItsThread)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    d->onlyFontInspectAction();
    startRun(*d);
    stopRun(*d);
    // Fonts only stays ticked: detail, font and holder stay locked.
    EXPECT_TRUE(d->mainView()->onlyFontSearch->isEnabled());
    EXPECT_FALSE(d->mainView()->detailSearch->isEnabled());
    EXPECT_TRUE(d->mainView()->startBtn->isEnabled());
    EXPECT_TRUE(d->mainView()->fontInFile->isEnabled());
    // A second run replaces the first engine only after its thread ended.
    startRun(*d);
    // The first engine is kept after its run and goes when the second one replaces it. One is
    // destroyed here, and the delegate's own end brings the count to 2.
    EXPECT_EQ(run.destroyed, 1);
    stopRun(*d);
    d.reset();
    EXPECT_EQ(run.destroyed, 2);
    EXPECT_EQ(run.destroyedBeforeReturn, 0);
}

TEST_F(AgentDelegate, DelegateGoingAwayStopsAndJoinsARunningRun)
{
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    startRun(*d);
    d.reset(); // posts "progressStop" and joins
    // There is no waiting between reset() and this check, so a count of 1 shows that the
    // destructor itself joined the thread.
    EXPECT_EQ(run.returned, 1);
    EXPECT_EQ(run.destroyed, 1);
    EXPECT_EQ(run.destroyedBeforeReturn, 0);
    QCoreApplication::processEvents(); // the run's queued reports find no delegate
}

// ---- forced run and server settings ------------------------------------------------------------

TEST_F(AgentDelegate, ForcedRunStartsFromTheServerSettingsWithWindowsVisible)
{
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 0));
    // Fixes the date that goes into the result file name: 5 March 2024 becomes 20240305.
    platform::FixedClock clock(now);
    auto d = make({QStringLiteral("ScrutorAgent_Kivo"), QStringLiteral("runWithForceInspect")});
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    EXPECT_TRUE(d->isRunByForceInspect());
    PXServerSettingsWindow* w = d->webScrutorPreferenceWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());

    // Empty fields are named in order; nothing is stored.
    dialogs.expectAlert(QStringLiteral("서버 주소를 입력해주세요."));
    // Each alert is scripted before the click that raises it. A click reports just the first empty
    // field, in the order address, user name, department, so filling one field leads to the next
    // alert.
    w->okButton->click();
    w->webScrutorPreferenceIPAddressField->setText(QStringLiteral("10.0.0.5"));
    dialogs.expectAlert(QStringLiteral("사용자명을 입력해주세요."));
    w->okButton->click();
    w->webScrutorPreferenceUserNameField->setText(QStringLiteral("홍길동"));
    dialogs.expectAlert(QStringLiteral("부서명을 입력해주세요."));
    w->okButton->click();
    // Address and user name are already typed in at this point, but nothing may be stored until
    // all three fields are filled.
    EXPECT_FALSE(settings()->webScrutorIPAddress().isValid());
    EXPECT_EQ(run.started, 0);

    w->webScrutorPreferenceDepartmentField->setText(QStringLiteral("개발팀"));
    w->okButton->click();
    ASSERT_TRUE(spinUntil([&] { return run.started == 1; }));
    PXUserDefaults* s = settings();
    EXPECT_EQ(s->webScrutorIPAddress().toString(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(s->webScrutorUserName().toString(), QStringLiteral("홍길동"));
    EXPECT_EQ(s->webScrutorDepartmentName().toString(), QStringLiteral("개발팀"));
    EXPECT_EQ(s->stringArrayForKey(QStringLiteral("selectedVolumes")), QStringList{QStringLiteral("/")});
    // The name in the file is the full name of the system account, not the user name typed into
    // the form. An account called Kim gives _Kim_20240305_mac.hrf, while the typed name goes to
    // the settings and the logger.
    EXPECT_EQ(s->stringForKey(QStringLiteral("fileName")),
              QStringLiteral("_%1_20240305_mac.hrf").arg(platform::fullUserName()));
    EXPECT_EQ(Logger::sharedInstance()->userName(), QStringLiteral("홍길동"));
    EXPECT_EQ(Logger::sharedInstance()->company(), QStringLiteral("개발팀"));
    EXPECT_FALSE(run.holderRun);
    // No window is hidden for the run: the process stays visible.
    EXPECT_TRUE(d->window()->isVisible());
    stopRun(*d);
}

TEST_F(AgentDelegate, ServerSettingsCancelQuits)
{
    // The argument stands first in the list here and second in the test above; the forced run is
    // recognised in both places.
    auto d = make({QStringLiteral("runWithForceInspect")});
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    // Closing the window without confirming counts as cancelling, and ends the agent with exit
    // code 0.
    d->webScrutorPreferenceWindow()->close();
    EXPECT_EQ(rec.exits, QList<int>{0});
}

TEST_F(AgentDelegate, RelaunchKeepsCopiesReleasesTheLockAndEnds)
{
    PXUserDefaults* s = settings();
    s->setWebScrutorIPAddress(QStringLiteral("10.0.0.5"));
    s->setWebScrutorUserName(QStringLiteral("홍길동"));
    s->setWebScrutorDepartmentName(QStringLiteral("개발팀"));
    // The real instance rule and relaunch, starting a harmless program.
    PXAppDelegateServices services = testServices(&run, &rec, true);
    // Replaces the test's relaunch with an empty function, so the delegate takes its own path and
    // starts the program named on the next line.
    services.relaunch = {};
    platform::setApplicationFilePathForTesting(QStringLiteral("/bin/true"));
    {
        PXAppDelegate d({}, services);
        ASSERT_TRUE(d.applicationDidFinishLaunching());
        EXPECT_TRUE(platform::InstanceLock::isHeldElsewhere(platform::agentIdentifier()));
        EXPECT_TRUE(d.webScrutorSettingClear());
        // The lock went before the new instance started.
        EXPECT_FALSE(platform::InstanceLock::isHeldElsewhere(platform::agentIdentifier()));
        EXPECT_EQ(rec.exits, QList<int>{0});
    }
    platform::setApplicationFilePathForTesting(QString());
    // The old values live on under the Temp keys, while the regular ones now read as empty.
    EXPECT_EQ(s->webScrutorIPAddressTemp().toString(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(s->webScrutorUserNameTemp().toString(), QStringLiteral("홍길동"));
    EXPECT_EQ(s->webScrutorDepartmentNameTemp().toString(), QStringLiteral("개발팀"));
    EXPECT_EQ(s->webScrutorIPAddress().toString(), QString());
    EXPECT_EQ(s->webScrutorUserName().toString(), QString());
    EXPECT_EQ(s->webScrutorDepartmentName().toString(), QString());
}

// At its end the agent lets its lock go before it waits for anything (here a run asked
// to stop and joined): another start is never kept out by an ending agent.
TEST_F(AgentDelegate, TheLockGoesBeforeTheEndWaits)
{
    auto d = make({}, true);
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    ASSERT_TRUE(platform::InstanceLock::isHeldElsewhere(platform::agentIdentifier()));
    startRun(*d);
    // Stays unset if the stop notification never comes, which the later assertion reports
    // separately from a lock that was still held. Only the first notification is recorded.
    std::optional<bool> heldWhenStopped;
    int observer = 0;
    // Added once the run is under way, so the stop it sees is the one posted by the delegate's
    // end. The address of observer is the key for removal, which must happen before the captured
    // locals go out of scope.
    platform::NotificationCenter::defaultCenter().addObserver(&observer, PXInspectController::kProgressStop, [&] {
        if (!heldWhenStopped)
            heldWhenStopped = platform::InstanceLock::isHeldElsewhere(platform::agentIdentifier());
    });
    d.reset();
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    ASSERT_TRUE(heldWhenStopped.has_value());
    EXPECT_FALSE(*heldWhenStopped) << "the lock was held while the run was stopped and joined";
    EXPECT_FALSE(platform::InstanceLock::isHeldElsewhere(platform::agentIdentifier()));
}

// ---- result files -----------------------------------------------------------------------------

TEST_F(AgentDelegate, OpeningAResultFile)
{
    QTemporaryDir dir;
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    QSignalSpy opened(d.get(), &PXAppDelegate::resultFileOpened);

    // Unreadable: the alert, and no save path that a save could overwrite.
    const QString broken = dir.filePath(QStringLiteral("broken.hrf"));
    ASSERT_TRUE(fixture::writeFile(broken, QByteArray("not a result file")));
    dialogs.expectAlert(QStringLiteral("결과 파일을 열 수 없습니다."));
    // True means only that opening has begun. Whether the file could be read comes later, through
    // the resultFileOpened signal, which carries false for this one.
    EXPECT_TRUE(d->openTheHrfFile(broken));
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
    EXPECT_FALSE(opened.last().first().toBool());
    EXPECT_EQ(d->resultWindowController()->savePath(), QString());

    // Readable: its rows and its path.
    const QString good = dir.filePath(QStringLiteral("개발팀_홍길동_20240305_mac.hrf"));
    // Tab-separated rows between section markers. In a list row the first column becomes gubunTag,
    // the second dbID, the fourth the product and the tenth the price, so the second row must read
    // back as 9, "-" and 베타.
    writeDatabase(good, QStringLiteral(
        "#HEADER_START\n0\t20240305_101010\t20240301000000\n#HEADER_END\n"
        "#USERINFO_START\n개발팀\tpc\t홍길동\t-\t-\t0\t-\t-\n#USERINFO_END\n"
        "#SWLIST_START\n"
        "1\t101\tAlpha Soft\tAlpha Pro\t3.0\tAlpha.app\tAlpha\t-\t-\t150,000\t/Applications/Alpha.app\t2024-01-02\t-\t0\t-\t-\t-\t-\t-\t-\t-\t-\n"
        "9\t-\tBeta Inc\t베타\t5.0\tBeta.app\tBeta\t-\t-\t0\t/Applications/Beta.app\t2024-01-03\t-\t2\t-\t-\t-\t-\t-\t-\t-\t-\n"
        "#SWLIST_END\n"));
    // Both spies start after the failed attempt, so they see only the changes made by the readable
    // file.
    QSignalSpy resets(d->resultWindowController()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(d->resultWindowController()->model(), &QAbstractItemModel::rowsInserted);
    dialogs.expectOpenPanel({good});
    const QString statusBefore = d->processWindowController()->statusField()->text();
    d->openDocument();
    EXPECT_EQ(dialogs.shown().last().fileTypes, QStringList{QStringLiteral("hrf")});
    EXPECT_EQ(dialogs.shown().last().directory, settings()->HRFFolderPath());
    // While it opens the bar runs indeterminate, with no new text.
    EXPECT_TRUE(d->isOpeningResultFile());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead of a
    // percentage; a maximum other than 0 afterwards means that it has stopped.
    EXPECT_EQ(d->processWindowController()->progressIndicator()->maximum(), 0);
    EXPECT_EQ(d->processWindowController()->statusField()->text(), statusBefore);
    // The spy has been counting since the unreadable file, so the second signal belongs to this
    // one.
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
    EXPECT_TRUE(opened.last().first().toBool());
    EXPECT_FALSE(d->isOpeningResultFile());
    EXPECT_NE(d->processWindowController()->progressIndicator()->maximum(), 0);
    // The table is handed over in one reset.
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(inserted.size(), 0);
    const QList<PXResultController>& rows = d->resultWindowController()->resultArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).product(), QStringLiteral("Alpha Pro"));
    EXPECT_EQ(rows.at(0).price(), QStringLiteral("150,000"));
    EXPECT_EQ(rows.at(1).gubunTag(), 9);
    EXPECT_EQ(rows.at(1).product(), QStringLiteral("베타"));
    EXPECT_EQ(rows.at(1).dbID(), QStringLiteral("-"));
    EXPECT_EQ(d->resultWindowController()->savePath(), good);
    // The open item comes back once the table has its rows.
    ASSERT_TRUE(spinUntil([&] { return d->mainView()->fileOpenItem->isEnabled(); }));
}

// While a result file opens, starting a run and opening another file are refused as
// during a run; afterwards both work again.
TEST_F(AgentDelegate, NothingStartsWhileAResultFileOpens)
{
    QTemporaryDir dir;
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    QSignalSpy opened(d.get(), &PXAppDelegate::resultFileOpened);
    const QString file = dir.filePath(QStringLiteral("a.hrf"));
    // A list with no rows is enough, since the test is about the time between the call and the
    // signal, not the contents.
    writeDatabase(file, QStringLiteral("#HEADER_START\n#HEADER_END\n#USERINFO_START\n#USERINFO_END\n#SWLIST_START\n#SWLIST_END\n"));
    // The test does not turn the event loop between this call and the wait further down, so the
    // checks in between see the window as it is while the file opens.
    ASSERT_TRUE(d->openTheHrfFile(file));
    PXMainView* v = d->mainView();
    for (QWidget* w : {static_cast<QWidget*>(v->startBtn), static_cast<QWidget*>(v->selecteSearch),
                       static_cast<QWidget*>(v->fontInFile)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(v->fileOpenItem->isEnabled());
    EXPECT_FALSE(d->openTheHrfFile(file));
    d->openDocument();
    d->checkStart();
    d->didConfirmWithInfoController(nullptr);
    EXPECT_FALSE(d->forceStartInspect());
    d->fontInFileAction();
    EXPECT_EQ(run.started, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // The second attempt to open was refused, so a single signal is expected for the two calls.
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 1; }));
    EXPECT_TRUE(v->startBtn->isEnabled());
    startRun(*d);
    stopRun(*d);
}

// Quitting while a file opens stops and joins the worker; nothing reaches the table.
TEST_F(AgentDelegate, GoingAwayWhileAResultFileOpensJoinsTheWorker)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.hrf"));
    QString text = QStringLiteral("#HEADER_START\n#HEADER_END\n#USERINFO_START\n#USERINFO_END\n#SWLIST_START\n");
    // Twenty thousand rows keep the worker busy long enough for the delegate to go away in the
    // middle. arg(i) fills both places of %1, so row 7 gets Product 7 and P7.app.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("2\t-\tCo\tProduct %1\t1.0\tP.app\tP\t-\t-\t0\t/Applications/P%1.app\t2024-01-02\t-\t2\t-\t-\t-\t-\t-\t-\t-\t-\n").arg(i);
    text += QStringLiteral("#SWLIST_END\n");
    writeDatabase(file, text);
    auto d = make();
    ASSERT_TRUE(d->applicationDidFinishLaunching());
    QSignalSpy opened(d.get(), &PXAppDelegate::resultFileOpened);
    ASSERT_TRUE(d->openTheHrfFile(file));
    EXPECT_TRUE(d->windowClose()) << "quitting is not refused while a file opens";
    // The destructor has to stop and join the worker. Events still queued are delivered on the
    // next line, and the empty spy then shows that no finished opening was reported.
    d.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
