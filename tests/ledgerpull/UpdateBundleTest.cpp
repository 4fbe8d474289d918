// The update bundle, loaded as the console loads it, against the loopback list server:
// the order of types, five attempts each, progress and status values, what may replace
// a data file, no network, and closing the window at any moment.
#include "data/PXUserDefaults.h"
#include "data/ServerAddresses.h"
#include "platform/Application.h"
#include "platform/LedgerpullLoader.h"
#include "platform/Log.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/DownloadFixtures.h"
#include "support/ModalRun.h"
#include "support/OfflineEchoService.h"
#include "support/ProcessCpu.h"
#include "support/TestHttpServer.h"
#include "support/TestTime.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <dlfcn.h>

using namespace std::chrono_literals;
using namespace downloadfixture;
using platform::ui::ExpectedAlert;
using platform::ui::ScriptedDialogService;
using Reply = TestHttpServer::Reply;

namespace {

const QString kPlugin = QStringLiteral(SCRUTOR_LEDGERPULL_PLUGIN);
// The texts of the bundle's alerts at the end of a run.
const QString kDone = QStringLiteral("업데이트가 완료되었습니다.");
const QString kFailed = QStringLiteral("DB 업데이트 도중 오류가 발생하였습니다.");

// A database with its path on the list server.
struct Db : Database {
    // Used both as the key for scripting the server's answers and as the request target expected
    // in its record.
    QByteArray listPath;
};
// The order in which the bundle downloads them.
const Db kDbs[] = {
    {kCheckListDb, "/scrutor/download/list/check/mac/"},
    {kPackageDb, "/scrutor/download/list/package/mac/"},
    {kFilterDb, "/scrutor/download/list/filter/mac/"},
    {kUserCheckListDb, "/scrutor/download/list/user/mac/"},
    {kFontListDb, "/scrutor/download/list/font/mac/"},
};

// The old and new bodies carry different time stamps, so comparing a file's bytes tells whether it
// was replaced.
QByteArray oldBody(const Db& db) { return validBody(db.kind, QStringLiteral("20200101000000")); }
QByteArray newBody(const Db& db) { return validBody(db.kind, QStringLiteral("20250101000000")); }

// Waits short; the 60-second inactivity time-out becomes `requestTimeout`.
std::function<std::chrono::milliseconds(std::chrono::milliseconds)> shortWaits(std::chrono::milliseconds requestTimeout = 30s)
{
    // The 60-second mark separates the request time-out from the other waits: 10 s becomes 2 ms,
    // while 60 s becomes requestTimeout, 30 s by default.
    return [requestTimeout](std::chrono::milliseconds d) { return d >= 60s ? requestTimeout : std::chrono::milliseconds(2); };
}

// Runs the real plugin against a loopback server with scripted dialogs. A test first scripts the
// server and the expected dialogs, then calls open, then showWindow, which returns the final
// status once the window has gone. The expectations have to be in place before showWindow, because
// nothing else can answer its dialogs.
class UpdateBundle : public ::testing::Test {
protected:
    // Also called by hand between the rounds of a test, so it has to restore the full starting
    // state: fresh settings, this fixture's server, no update date and five old files.
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        PXUserDefaults::resetForTesting();
        host = PXUserDefaults::standardUserDefaultsWithisKivoVer(true);
        host->setObject(server.hostPort(), serverAddresses::listServerHostKey());
        // Removed so that a valid date later on can only come from the run under test.
        host->removeObjectForKey(QStringLiteral("lastUpdateDate"));
        for (const Db& db : kDbs) {
            // db.path is a pointer to a settings method, so this asks the settings where each
            // database's file lies.
            const QString path = (host->*db.path)();
            QFile::remove(path);
            ASSERT_TRUE(fixture::writeFile(path, oldBody(db)));
        }
    }

    // Some tests call this themselves and the framework calls it once more, so it must accept an
    // updater that is already gone.
    void TearDown() override
    {
        // The bundle must not keep this test's dialog service.
        if (updater)
            updater->applyTestHooks({});
        updater.reset();
    }

    // The bundle's updater, wired to this test's dialogs and waits.
    LedgerpullProtocol& open(std::function<std::chrono::milliseconds(std::chrono::milliseconds)> delays = shortWaits(),
                             platform::Reachability reachability = platform::Reachability::Reachable)
    {
        // Assigning here ends an updater left from an earlier call, so one test can open several
        // in turn.
        updater = platform::createLedgerpullObject(kPlugin, QStringLiteral("UpdateWindowController"));
        EXPECT_TRUE(updater);
        LedgerpullTestHooks hooks;
        hooks.dialogs = &dialogs;
        hooks.delays = std::move(delays);
        hooks.reachability = reachability;
        // Updaters share one settings object inside the bundle. Resetting it before initWithIsKivo
        // keeps this run from using the server address of an earlier test, whose port may differ.
        hooks.resetSettings = true;
        updater->applyTestHooks(hooks);
        updater->initWithIsKivo(true);
        return *updater;
    }

    // Expects the window; `tick` runs while it is open; progress values are recorded.
    void expectWindow(std::function<void(QWidget*)> tick = {}, int watchdogMs = 60000)
    {
        // The handler runs later, inside showWindow, so tick and watchdogMs are captured by value.
        dialogs.expectModalWindow(QStringLiteral("UpdateWindowController"), [this, tick, watchdogMs](QWidget* w) {
            // The bundle's window class is its own copy: look at it through its children.
            window = w;
            // The children are found by object name, and QProgressBar is Qt's own class, so the
            // lookup works across the plugin's border. The bar is the connection's context as
            // well, so recording ends with it.
            if (auto* bar = w->findChild<QProgressBar*>(QStringLiteral("downloadProgressBar")))
                QObject::connect(bar, &QProgressBar::valueChanged, bar, [this](int v) { progress.append(v); });
            // Holds the modal call open until the window has gone; the watchdog bounds a window
            // that does not close.
            modalrun::untilGone(w, tick, watchdogMs);
            return platform::ui::kModalResponseCancel;
        });
    }

    // The window runs until it has gone; the run ends with the bundle's alert `text`.
    void expectRunEndingWith(const QString& text)
    {
        // The window is expected first and the alert second, the order in which the run shows
        // them.
        expectWindow();
        expectBundleAlert(text);
    }

    void expectBundleAlert(const QString& text)
    {
        ExpectedAlert a;
        a.message = QStringLiteral("Scrutor");
        a.informativeText = text;
        a.buttons = QStringList{QStringLiteral("확인")};
        a.style = platform::ui::AlertStyle::Warning;
        dialogs.expectAlert(a);
    }

    // Without an argument each path serves its own new body. A later script call for one path
    // replaces what is set here, and the last answer of a list is repeated: a single 404 meets all
    // five attempts in FiveFailuresEndTheRunKeepingEarlierTypesReplaced.
    void scriptAll(const QList<Reply>& replies = {})
    {
        for (const Db& db : kDbs)
            server.script(db.listPath, replies.isEmpty() ? QList<Reply>{Reply::ok(newBody(db))} : replies);
    }

    QByteArray fileOf(const Db& db) const { return readAll((host->*db.path)()); }
    // The folder of the check list file, where tests look for leftover hidden files or take away
    // write access.
    QString dataFolder() const { return QFileInfo(host->checkListFilePath()).path(); }

    TestHttpServer server;
    PXUserDefaults* host = nullptr;
    ScriptedDialogService dialogs;
    // Declared after dialogs, to which its hooks point, so it is destroyed first even if TearDown
    // did not reset it.
    std::unique_ptr<LedgerpullProtocol> updater;
    // Becomes null when the bundle deletes the window, so a test can check it before use.
    QPointer<QWidget> window;
    // Grows over all windows opened in one test; it is not cleared between runs.
    QList<int> progress;
};

} // namespace

// The full successful run: one request per type in the fixed order, all files replaced, and the
// year stored.
TEST_F(UpdateBundle, CompleteRunReplacesAllFiveInOrder)
{
    scriptAll();
    expectRunEndingWith(kDone);
    LedgerpullProtocol& u = open();
    // Creating the updater does not start a run; the status changes only through showWindow.
    EXPECT_EQ(u.updateStatus(), kUpdateStatusNotRun);
    EXPECT_EQ(u.showWindow(), kUpdateStatusDone);

    for (const Db& db : kDbs)
        EXPECT_EQ(fileOf(db), newBody(db)) << db.listPath.constData();
    QList<QByteArray> expected;
    for (const Db& db : kDbs)
        expected.append(db.listPath);
    // Comparing the whole list checks the order and also that no type was asked for twice.
    EXPECT_EQ(server.targets(), expected);
    // 2/6, 3/6, 4/6, 5/6 and 1 of the bar's 1000 steps.
    EXPECT_EQ(progress, (QList<int>{333, 500, 667, 833, 1000}));
    // The window object still exists after the run because the updater does, so its last status
    // text can be read.
    ASSERT_TRUE(window);
    auto* status = window->findChild<QLabel*>(QStringLiteral("statusTextField"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("업데이트가 완료되었습니다."));

    // The bundle wrote the year through its own settings object: the host's copy still
    // holds what it read, the domain has the year.
    EXPECT_NE(u.settingsObject(), static_cast<const void*>(host));
    EXPECT_FALSE(host->lastUpdateDate().isValid());
    // Drops the host's settings object, so that the next one reads what the bundle stored.
    PXUserDefaults::resetForTesting();
    EXPECT_EQ(PXUserDefaults::standardUserDefaults()->lastUpdateDate().toString(),
              QString::number(QDate::currentDate().year()));
}

TEST_F(UpdateBundle, FourFailuresThenSuccessStillSucceeds)
{
    scriptAll();
    // The fifth answer is the first usable one. Five is also the limit, so this is the latest
    // success that still counts.
    server.script(kDbs[0].listPath, {Reply::withStatus(404), Reply::withStatus(404), Reply::withStatus(404),
                                     Reply::withStatus(404), Reply::ok(newBody(kDbs[0]))});
    expectRunEndingWith(kDone);
    EXPECT_EQ(open().showWindow(), kUpdateStatusDone);
    EXPECT_EQ(server.targets().count(kDbs[0].listPath), 5);
    for (const Db& db : kDbs)
        EXPECT_EQ(fileOf(db), newBody(db));
}

TEST_F(UpdateBundle, FiveFailuresEndTheRunKeepingEarlierTypesReplaced)
{
    scriptAll();
    // The third type fails while the two before it succeed: those two stay replaced, with no
    // rollback.
    server.script(kDbs[2].listPath, {Reply::withStatus(404)});
    expectRunEndingWith(kFailed);
    EXPECT_EQ(open().showWindow(), kUpdateStatusFailed);

    EXPECT_EQ(fileOf(kDbs[0]), newBody(kDbs[0]));
    EXPECT_EQ(fileOf(kDbs[1]), newBody(kDbs[1]));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(fileOf(kDbs[i]), oldBody(kDbs[i])) << i;
    // Seven requests: one each for the first two types and five for the third. The run ends there,
    // so the last two types are not asked for.
    EXPECT_EQ(server.targets(), (QList<QByteArray>{kDbs[0].listPath, kDbs[1].listPath, kDbs[2].listPath, kDbs[2].listPath,
                                                   kDbs[2].listPath, kDbs[2].listPath, kDbs[2].listPath}));
    EXPECT_FALSE(PXUserDefaults::standardUserDefaults()->lastUpdateDate().isValid());
}

// Each body is served for the second type, so the first type's success shows that the run did
// reach the bad answer.
TEST_F(UpdateBundle, UnusableBodiesNeverReplaceTheFile)
{
    Reply truncated = Reply::ok(newBody(kDbs[1]));
    truncated.cutAfter = 20;
    struct Case {
        const char* what;
        Reply reply;
    };
    // The filter list is valid for its own kind, so it is refused only if the content is checked
    // against the kind asked for. The 299 row carries a valid package body, so there the status
    // alone decides.
    const Case cases[] = {
        {"HTML page with 200", Reply::ok(htmlPage())},
        {"empty body", Reply::ok(QByteArray())},
        {"truncated body", truncated},
        {"random bytes", Reply::ok(randomBytes())},
        {"filter list served as the package list", Reply::ok(newBody(kDbs[2]))},
        {"status 299", [] { Reply r = Reply::ok(validBody(DataFileKind::Package)); r.status = 299; return r; }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the old files back for each round; without this the first type would already hold
        // the new body from the round before.
        SetUp();
        scriptAll();
        server.script(kDbs[1].listPath, {c.reply});
        expectRunEndingWith(kFailed);
        EXPECT_EQ(open().showWindow(), kUpdateStatusFailed);
        EXPECT_EQ(fileOf(kDbs[0]), newBody(kDbs[0]));
        EXPECT_EQ(fileOf(kDbs[1]), oldBody(kDbs[1]));
        // A refused download must not leave a hidden working file beside the data.
        EXPECT_TRUE(hiddenEntries(dataFolder()).isEmpty());
        // Ends this round's updater before the settings and files are set up again.
        TearDown();
    }
}

TEST_F(UpdateBundle, HangingServerTimesOutAndFails)
{
    scriptAll();
    // The one answer is repeated, so all five attempts hang and the test lasts about five times
    // the time-out given below.
    server.script(kDbs[0].listPath, {Reply::hanging()});
    expectRunEndingWith(kFailed);
    // Long enough for each attempt's request to reach the server before its time runs
    // out, on a loaded machine too: the request is sent from a thread of its own.
    EXPECT_EQ(open(shortWaits(std::chrono::milliseconds(testtime::guardMs(1000)))).showWindow(), kUpdateStatusFailed);
    EXPECT_EQ(server.targets().count(kDbs[0].listPath), 5);
    EXPECT_EQ(fileOf(kDbs[0]), oldBody(kDbs[0]));
}

// A trickle ends each attempt at the low-speed limit, five times; each attempt closes
// its connection and the file stays as it was. (A body past the cap: UpdaterOperations.)
TEST_F(UpdateBundle, TricklingAnswersFailEveryAttemptAndKeepTheFile)
{
    Reply trickle = Reply::flood(TestHttpServer::kEndless, Reply::Length::Chunked);
    trickle.trickleMs = 20;
    // A server of its own, so that awaitAllClosed sees just this test's connections. The address
    // has to be changed before open, when the bundle reads its settings.
    TestHttpServer slow;
    host->setObject(slow.hostPort(), serverAddresses::listServerHostKey());
    slow.script(kDbs[0].listPath, {trickle});
    expectRunEndingWith(kFailed);
    EXPECT_EQ(open(shortWaits(1000ms)).showWindow(), kUpdateStatusFailed);
    EXPECT_EQ(slow.targets().count(kDbs[0].listPath), 5);
    EXPECT_EQ(fileOf(kDbs[0]), oldBody(kDbs[0]));
    EXPECT_TRUE(slow.awaitAllClosed()) << "a connection stayed open";
    // Ends the updater while slow still exists. The framework's own TearDown runs only after the
    // test body's locals are gone.
    TearDown();
}

TEST_F(UpdateBundle, ReadOnlyDataFolderIsAFailure)
{
    // Taken after SetUp has written the old files. It is a local object, so it stays in force
    // through all the checks below.
    ReadOnlyFolder readOnly(dataFolder());
    if (!readOnly.active())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    scriptAll();
    expectRunEndingWith(kFailed);
    EXPECT_EQ(open().showWindow(), kUpdateStatusFailed);
    // The server answers well each time, but an answer that cannot be stored counts as a failed
    // attempt and is tried again, up to five times.
    EXPECT_EQ(server.targets().count(kDbs[0].listPath), 5);
    for (const Db& db : kDbs)
        EXPECT_EQ(fileOf(db), oldBody(db));
}

// The window still opens, then the connection alert comes. The status is the same one an updater
// has before its first run.
TEST_F(UpdateBundle, NoNetworkSendsNothingAndReturnsNotRun)
{
    scriptAll();
    expectWindow();
    ExpectedAlert a;
    a.message = QStringLiteral("인터넷 연결 오류");
    a.informativeText = QStringLiteral("인터넷 연결 상태를 확인해 주세요.\n※체크리스트를 다운로드 하시려면 인터넷 환경을 확인하세요.");
    a.buttons = QStringList{QStringLiteral("확인")};
    a.style = platform::ui::AlertStyle::Warning;
    dialogs.expectAlert(a);
    // The hook supplies the network state, so the result does not depend on the machine's real
    // connection.
    EXPECT_EQ(open(shortWaits(), platform::Reachability::NotReachable).showWindow(), kUpdateStatusNotRun);
    EXPECT_TRUE(server.requests().isEmpty());
    for (const Db& db : kDbs)
        EXPECT_EQ(fileOf(db), oldBody(db));
}

// Only a definite "not reachable" stops a run; when the state cannot be told, the downloads are
// tried.
TEST_F(UpdateBundle, UnknownReachabilityCountsAsReachable)
{
    scriptAll();
    expectRunEndingWith(kDone);
    EXPECT_EQ(open(shortWaits(), platform::Reachability::Unknown).showWindow(), kUpdateStatusDone);
}

TEST_F(UpdateBundle, ClosingDuringTheStartWaitStopsBeforeAnyRequest)
{
    scriptAll();
    // The ten-second start stays long; the window closes at once.
    expectWindow([](QWidget* w) { w->close(); });
    // Only the 10-second wait is stretched, to a minute, so the close falls within it. The other
    // waits shrink to 2 ms, so a run that went on regardless would send its request almost at
    // once.
    auto keepStartLong = [](std::chrono::milliseconds d) { return d == 10s ? 60000ms : 2ms; };
    EXPECT_EQ(open(keepStartLong).showWindow(), kUpdateStatusStopped);
    // Lets events run for a moment, so that a request sent late would still reach the server
    // before the check.
    modalrun::spin(50);
    EXPECT_TRUE(server.requests().isEmpty());
    for (const Db& db : kDbs)
        EXPECT_EQ(fileOf(db), oldBody(db));
}

TEST_F(UpdateBundle, ClosingDuringAHangingRequestReturnsPromptlyWritingNothing)
{
    scriptAll();
    server.script(kDbs[0].listPath, {Reply::hanging()});
    // tick may run many times while the window is open; the flag makes it close the window once
    // and proves afterwards that it did.
    bool closed = false;
    expectWindow([&](QWidget* w) {
        // Waits until the server has seen the request, so the close falls in the middle of a
        // download and not in the wait before it.
        if (!closed && !server.requests().isEmpty()) {
            closed = true;
            w->close();
        }
    });
    QElapsedTimer clock;
    clock.start();
    // The request would hang for ten minutes.
    EXPECT_EQ(open(shortWaits(600s)).showWindow(), kUpdateStatusStopped);
    EXPECT_TRUE(closed);
    // Far below the 600 seconds of the request's own time-out, so only the close can have ended
    // the run.
    EXPECT_LT(clock.elapsed(), testtime::guardMs(30000));
    // Exactly one request: a stop is not treated as a failed attempt to be repeated.
    EXPECT_EQ(server.targets(), QList<QByteArray>{kDbs[0].listPath});
    for (const Db& db : kDbs)
        EXPECT_EQ(fileOf(db), oldBody(db));
    EXPECT_TRUE(hiddenEntries(dataFolder()).isEmpty());
}

namespace {

// Threads of a network manager: destroying one while its thread is busy waits for it.
int networkManagerThreads()
{
    int n = 0;
    // Linux keeps one folder per thread here, and its comm file holds the thread's name. Names are
    // cut to 15 characters there, so only the first 14, "QNetworkAccess", are compared.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        // A thread may end between the listing and this open; it is then simply not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess"))
            ++n;
    }
    return n;
}

} // namespace

// A head without end, flooded or trickled: closing the window mid-request closes the
// connection, leaves no thread working on it, and no network manager whose end waits.
TEST_F(UpdateBundle, ClosingDuringAnEndlessHeadClosesItsConnectionAndStopsItsWork)
{
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"flood", Reply::endlessHead(Reply::Head::EndlessLines)},
        {"trickle", Reply::endlessHead(Reply::Head::EndlessLines, 5, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each round keeps the connection counts and bytes of the two cases
        // apart.
        TestHttpServer flood;
        host->setObject(flood.hostPort(), serverAddresses::listServerHostKey());
        flood.script(kDbs[0].listPath, {c.reply});
        bool closed = false;
        // Starts at -1 so that the check for 0 below fails if the window was never closed from
        // tick.
        int managers = -1;
        expectWindow([&](QWidget* w) {
            if (!closed && !flood.requests().isEmpty()) {
                closed = true;
                // Counted before the close, while the request is still running; afterwards such a
                // thread might already have ended.
                managers = networkManagerThreads();
                w->close();
            }
        });
        // Requests would run ten minutes; the pause between attempts a minute.
        auto delays = [](std::chrono::milliseconds d) {
            // 60 s becomes 600 s, 1 s becomes 60 s and the rest 2 ms. With both the request and
            // the pause this long, a prompt end can come only from closing the window.
            return d >= 60s ? std::chrono::milliseconds(600s) : d == 1s ? std::chrono::milliseconds(60s) : 2ms;
        };
        EXPECT_EQ(open(delays).showWindow(), kUpdateStatusStopped);
        EXPECT_TRUE(closed);
        EXPECT_EQ(managers, 0);
        EXPECT_TRUE(flood.awaitAllClosed(testtime::guardMs(5000))) << "a connection stayed open";
        EXPECT_EQ(flood.openConnections(), 0);
        // The limit is 16 MiB (16,777,216 bytes). A client that went on reading the endless head
        // would let the server send far more.
        EXPECT_LT(flood.connections().value(0).headBytesSent, 16ll * 1024 * 1024);
        // Measured while the updater and the server both still exist, so work left over from the
        // stopped request would show as CPU time.
        const testsupport::IdleCpu cpu = testsupport::cpuWhileIdle();
        EXPECT_TRUE(cpu.idle()) << cpu.cpuMs << " ms of CPU in " << cpu.windowMs
                                << " ms: something still works on the ended request";
        EXPECT_EQ(fileOf(kDbs[0]), oldBody(kDbs[0]));
        // Ends the updater before this round's server goes out of scope.
        TearDown();
    }
}

TEST_F(UpdateBundle, ServerModeAsksTheServerAddressForEachFile)
{
    // Both addresses name the same test server, so only the request targets show which mode was
    // used.
    host->setObject(server.hostPort(), QStringLiteral("WebScrutorIPAddress"));
    const char* names[] = {"macchecklist.dat", "macpcklist.dat", "macfilterlist.dat", "userchecklist.dat",
                           "fontchecklist.dat"};
    QList<QByteArray> expected;
    for (int i = 0; i < 5; ++i) {
        // The script is keyed by the whole target, query included. names follows the order of
        // kDbs, so index i pairs each file name with the matching body.
        const QByteArray target = QByteArray("/cmmn/download.nis?type=keyfile&filename=") + names[i];
        server.script(target, {Reply::ok(newBody(kDbs[i]))});
        expected.append(target);
    }
    expectRunEndingWith(kDone);
    LedgerpullProtocol& u = open();
    // Called after open, once the settings exist, and before showWindow. Without this call
    // isWebScrutor stays false and the list paths would be used.
    u.isWebScrutorCheck();
    EXPECT_TRUE(u.isWebScrutor());
    EXPECT_EQ(u.showWindow(), kUpdateStatusDone);
    EXPECT_EQ(server.targets(), expected);
}

// ---- the loader --------------------------------------------------------------------------

TEST(LedgerpullLoader, OpensOnlyWhatExists)
{
    // Created before the first attempt, so that the messages of all the failures are captured.
    platform::LogCapture log;
    EXPECT_FALSE(platform::createLedgerpullObject(QStringLiteral("/nonexistent/libLedgerpull.so"),
                                                  QStringLiteral("UpdateWindowController")));
    EXPECT_TRUE(log.contains(QStringLiteral("update bundle not found")));

    // A real library without the factory: Qt's own core library.
    Dl_info info{};
    // dladdr tells which library file holds a given address, here that of a Qt function. It
    // returns 0 when it finds none.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&qVersion), &info), 0);
    EXPECT_FALSE(platform::createLedgerpullObject(QString::fromLocal8Bit(info.dli_fname),
                                                  QStringLiteral("UpdateWindowController")));
    EXPECT_TRUE(log.contains(QStringLiteral("update bundle has no factory")));

    // The library and its factory are fine here, so the class name alone is refused; the second
    // name shows that case matters.
    EXPECT_FALSE(platform::createLedgerpullObject(kPlugin, QStringLiteral("PXUpdateController")));
    EXPECT_FALSE(platform::createLedgerpullObject(kPlugin, QStringLiteral("updatewindowcontroller")));
    EXPECT_TRUE(log.contains(QStringLiteral("update bundle has no class PXUpdateController")));
}

TEST(LedgerpullLoader, EachCallMakesANewObjectWithItsOwnSettings)
{
    PXUserDefaults::resetForTesting();
    PXUserDefaults* host = PXUserDefaults::standardUserDefaultsWithisKivoVer(true);
    auto a = platform::createLedgerpullObject(kPlugin, QStringLiteral("UpdateWindowController"));
    auto b = platform::createLedgerpullObject(kPlugin, QStringLiteral("UpdateWindowController"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a.get(), b.get());
    a->applyTestHooks({});
    // The settings object appears only with initWithIsKivo; applying hooks does not create it.
    EXPECT_EQ(a->settingsObject(), nullptr);
    a->initWithIsKivo(true);
    b->initWithIsKivo(true);
    EXPECT_TRUE(a->isListVersion());
    ASSERT_NE(a->settingsObject(), nullptr);
    // One settings object inside the bundle, not the host's.
    EXPECT_EQ(a->settingsObject(), b->settingsObject());
    EXPECT_NE(a->settingsObject(), static_cast<const void*>(host));

    // The delegate is an untyped pointer handed back unchanged, so the address of any variable
    // will do.
    int caller = 0;
    a->setDelegate(&caller);
    EXPECT_EQ(a->delegate(), &caller);
    EXPECT_EQ(a->updateStatus(), kUpdateStatusNotRun);
    EXPECT_FALSE(a->isWebScrutor());
    // Leaves the bundle without hooks and with its settings reset, since the shared settings
    // object would otherwise outlast this test.
    a->applyTestHooks(LedgerpullTestHooks{nullptr, {}, std::nullopt, true});
}

TEST(LedgerpullLoader, TheBuildPutsThePluginWhereTheConsoleLooks)
{
    // The console's executable lies in the folder above "plugins".
    const QString console = QFileInfo(kPlugin).absolutePath() + QStringLiteral("/../Scrutor_Kivo");
    // The plugin path is worked out from the executable's path, so the test names the console's
    // place instead of its own.
    platform::setApplicationFilePathForTesting(QFileInfo(console).absoluteFilePath());
    // Canonical paths are compared so that links and ".." do not make equal files look different.
    EXPECT_EQ(QFileInfo(platform::ledgerpullPluginPath()).canonicalFilePath(), QFileInfo(kPlugin).canonicalFilePath());
    EXPECT_TRUE(platform::createLedgerpullObject(platform::ledgerpullPluginPath(), QStringLiteral("UpdateWindowController")));
    // The path set above is shared by the whole process; clearing it keeps it from reaching later
    // tests.
    platform::setApplicationFilePathForTesting(QString());
}
