// The agent's downloader against the loopback HTTPS checklist server: the order of
// requests, the judging of each answer (name, then status, then body), what may replace
// a data file, the first download that the run does not depend on, the time-out, no
// network, and a window that cannot be closed while a request runs.
#include "agent/windows/UpdateWindowController.h"
#include "data/PXUserDefaults.h"
#include "data/ServerAddresses.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/ui/ScriptedDialogService.h"
#include "platform/ui/UpdateWindow.h"
#include "support/DownloadFixtures.h"
#include "support/ModalRun.h"
#include "support/QtKorean.h"
#include "support/OfflineEchoService.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace downloadfixture;
using platform::ui::ScriptedDialogService;
using Reply = TestHttpServer::Reply;

namespace {

// The file name comes last in the query, so targetOf() gets a complete request target by appending
// it. The server scripts replies and records requests under that exact target.
const QByteArray kBase = "/cmmn/download.nis?type=file&filename=";

using DbEntry = Database;
// The five entries, in download order.
const DbEntry kEntries[] = {kCheckListDb, kUserCheckListDb, kFontListDb, kFilterDb, kPackageDb};

// Old and new bodies are both valid for their kind and differ in the time stamp, so comparing a
// stored file with one of them tells whether a download replaced it.
QByteArray oldBody(DataFileKind kind) { return validBody(kind, QStringLiteral("20200101000000")); }
QByteArray newBody(DataFileKind kind) { return validBody(kind, QStringLiteral("20250101000000")); }
// The same kind as the last entry but with its own stamp. Both come from the same target, so only
// the stamp shows which reply ended up in which file.
QByteArray windowsPackage() { return validBody(DataFileKind::Package, QStringLiteral("20250505050505")); }
QByteArray targetOf(const char* name) { return kBase + name; }

// Gives each test a loopback HTTPS server, settings that point to it and old data files on disk.
// Tests script the replies, call run() and then compare files, requests, progress values and the
// last status line. Several tests call SetUp() again for each case of a table; that renews
// settings and files, while the server and its request log stay the same.
class AgentDownloader : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // Without this the server's test certificate would be refused and each download would end
        // in a connection error.
        platform::setTrustedAuthoritiesForTesting(TestHttpServer::testAuthority());
        // Fixes the answer of the network check, so the tests do not depend on the machine's own
        // connection.
        platform::setInternetReachabilityForTesting(platform::Reachability::Reachable);
        // The reset comes before the settings are fetched, so the pointer kept here belongs to the
        // new object and not to one left by an earlier case.
        PXUserDefaults::resetForTesting();
        settings = PXUserDefaults::standardUserDefaultsWithisKivoVer(true);
        settings->setObject(server.hostPort(), serverAddresses::checklistServerHostKey());
        // With the date gone, a valid date after a run can only have been set by that run.
        settings->removeObjectForKey(QStringLiteral("lastUpdateDate"));
        // Each entry carries a pointer to the settings method that gives its path, so one loop can
        // write all five files.
        for (const DbEntry& e : kEntries)
            ASSERT_TRUE(fixture::writeFile((settings->*e.path)(), oldBody(e.kind)));
        // The Windows package list is not among the five entries, so it needs its own old copy.
        ASSERT_TRUE(fixture::writeFile(settings->windowPackageFilePath(), oldBody(DataFileKind::Package)));
    }

    void TearDown() override
    {
        // These overrides are global to the process and would leak into later tests.
        platform::setTrustedAuthoritiesForTesting({});
        platform::setInternetReachabilityForTesting(std::nullopt);
    }

    // Every answer right; `replace` swaps the reply of one target.
    void scriptAll(const QByteArray& swapped = {}, const QList<Reply>& replies = {})
    {
        // This target is asked for twice in a full run, first for the Windows package list and
        // last for the fifth entry, so it gets two replies in that order.
        server.script(targetOf("macpcklist.dat"), {Reply::ok(windowsPackage(), "macpcklist.dat"),
                                                   Reply::ok(newBody(DataFileKind::Package), "macpcklist.dat")});
        // Stops at four because the fifth entry shares the target scripted above.
        for (int i = 0; i < 4; ++i)
            server.script(targetOf(kEntries[i].fileName), {Reply::ok(newBody(kEntries[i].kind), kEntries[i].fileName)});
        // Comes last so that it takes the place of the good reply just scripted for the same
        // target.
        if (!swapped.isEmpty())
            server.script(swapped, replies);
    }

    // Runs the window; `tick` sees it while it is open. When `closeWhenStopped`, the
    // test closes the window as a user would once the run has stopped with the close
    // button enabled.
    qint64 run(UpdateWindowController& c, std::function<void(platform::ui::UpdateWindow*)> tick = {},
               bool closeWhenStopped = true, const std::optional<platform::ui::ExpectedAlert>& alert = std::nullopt)
    {
        // The script must be set before showWindow(), which opens the window and returns only when
        // the run is over. The callback therefore does its work while showWindow() is still on the
        // stack.
        dialogs.expectModalWindow(QStringLiteral("UpdateWindowController"), [&, tick, closeWhenStopped](QWidget* w) {
            auto* window = qobject_cast<platform::ui::UpdateWindow*>(w);
            EXPECT_TRUE(window);
            // Records each change of the bar. The window is the context object, so the connection
            // ends with it.
            QObject::connect(window->downloadProgressBar(), &QProgressBar::valueChanged, window,
                             [this](int v) { progress.append(v); });
            modalrun::untilGone(w, [&, window](QWidget*) {
                if (tick)
                    tick(window);
                // An enabled close button is the sign that the run has stopped. Visibility is
                // checked again because the tick may just have closed the window itself.
                if (closeWhenStopped && window->isCloseEnabled() && window->isVisible()) {
                    // Read before closing, while the window is certainly there.
                    finalStatus = window->statusText();
                    window->close();
                }
            });
            return platform::ui::kModalResponseCancel;
        });
        if (alert)
            dialogs.expectAlert(*alert);
        c.initWithIsKivo(true);
        const qint64 status = c.showWindow();
        // Covers a window that closed by itself, where the callback recorded nothing. A text
        // already in finalStatus is kept, so a test that runs more than once and checks the status
        // clears it before each run.
        if (finalStatus.isEmpty() && c.window())
            finalStatus = c.window()->statusText();
        return status;
    }

    QByteArray fileOf(const DbEntry& e) const { return readAll((settings->*e.path)()); }

    TestHttpServer server{TestHttpServer::Scheme::Https};
    PXUserDefaults* settings = nullptr;
    ScriptedDialogService dialogs;
    // Delays of a minute or more, such as the request time-out, become 30 seconds, and shorter
    // ones become 2 ms. The pauses in a run cost next to nothing, while a slow machine still has
    // time to answer.
    platform::ScopedDelays delays{[](std::chrono::milliseconds d) { return d >= 60s ? 30000ms : 2ms; }};
    QList<int> progress;
    QString finalStatus;
};

} // namespace

TEST_F(AgentDownloader, CompleteRunStoresEverythingAndClosesItself)
{
    scriptAll();
    UpdateWindowController c;
    int caller = 0;
    // The controller only has to keep this pointer and give it back, so the address of any
    // variable will do.
    c.setDelegate(&caller);
    // The window closes itself: the test never has to.
    EXPECT_EQ(run(c, {}, false), kUpdateStatusStopped);

    // The first reply for the shared target belongs in the Windows package file and the second in
    // the fifth entry's file. Swapped files would fail here or in the loop below.
    EXPECT_EQ(readAll(settings->windowPackageFilePath()), windowsPackage());
    for (const DbEntry& e : kEntries)
        EXPECT_EQ(fileOf(e), newBody(e.kind)) << e.fileName;
    // Six requests for five entries: the shared package target opens and closes the run.
    EXPECT_EQ(server.targets(), (QList<QByteArray>{targetOf("macpcklist.dat"), targetOf("macchecklist.dat"),
                                                   targetOf("userchecklist.dat"), targetOf("fontchecklist.dat"),
                                                   targetOf("macfilterlist.dat"), targetOf("macpcklist.dat")}));
    // Each stored entry moves the bar by 200. The Windows package list that comes first adds no
    // step.
    EXPECT_EQ(progress, (QList<int>{200, 400, 600, 800, 1000}));
    EXPECT_EQ(finalStatus, QStringLiteral("업데이트가 완료되었습니다."));
    EXPECT_EQ(settings->lastUpdateDate().toString(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(c.delegate(), &caller);
    EXPECT_EQ(c.settingsObject(), static_cast<const void*>(settings));
    EXPECT_TRUE(c.isListVersion());
    // A successful run reports through its status line alone and raises no alert.
    EXPECT_TRUE(dialogs.shownMessages().isEmpty());
}

TEST_F(AgentDownloader, EachAnswerIsJudgedNameThenStatusThenBody)
{
    Reply truncated = Reply::ok(newBody(DataFileKind::CheckList), "macchecklist.dat");
    truncated.cutAfter = 10;
    // Name and body stay right, so the status is the only thing left to judge.
    auto withStatus = [](int status) {
        Reply r = Reply::ok(newBody(DataFileKind::CheckList), "macchecklist.dat");
        r.status = status;
        return r;
    };
    struct Case {
        const char* what;
        Reply reply;
        QString status;   // the status line when the run stops; empty: the run succeeds
    };
    // Each case breaks one check, apart from the nameless 404, which fails both name and status
    // and must report the name. The statuses mark the upper limit of success: 298 is stored, while
    // 299 stops the run and shows "success", the text for that code.
    const Case cases[] = {
        {"another suggested name", Reply::ok(newBody(DataFileKind::CheckList), "macfilterlist.dat"),
         QStringLiteral("잘못된 파일입니다.")},
        {"no suggested name", Reply::ok(newBody(DataFileKind::CheckList)), QStringLiteral("잘못된 파일입니다.")},
        // The name is judged before the status.
        {"another name with 404", Reply::withStatus(404), QStringLiteral("잘못된 파일입니다.")},
        {"404 under the right name", [&] { return withStatus(404); }(), QStringLiteral("not found")},
        {"299 is refused", withStatus(299), QStringLiteral("success")},
        {"298 is accepted", withStatus(298), QString()},
        {"empty body", Reply::ok(QByteArray(), "macchecklist.dat"), QStringLiteral("파일 오류!")},
        {"HTML page with 200", Reply::ok(htmlPage(), "macchecklist.dat"), QStringLiteral("파일 오류!")},
        {"filter list as the checklist", Reply::ok(newBody(DataFileKind::Filter), "macchecklist.dat"),
         QStringLiteral("파일 오류!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings back the old files and removes the update date. Without it, files stored by the
        // 298 case would still be there when the next case expects old ones.
        SetUp();
        progress.clear();
        finalStatus.clear();
        scriptAll(targetOf("macchecklist.dat"), {c.reply});
        UpdateWindowController controller;
        EXPECT_EQ(run(controller), kUpdateStatusStopped);
        // The Windows package list was stored before the main checklist was judged.
        EXPECT_EQ(readAll(settings->windowPackageFilePath()), windowsPackage());
        if (c.status.isEmpty()) {
            EXPECT_EQ(finalStatus, QStringLiteral("업데이트가 완료되었습니다."));
            EXPECT_EQ(fileOf(kEntries[0]), newBody(DataFileKind::CheckList));
            continue;
        }
        EXPECT_EQ(finalStatus, c.status);
        // The failure hits the first of the five entries, so neither it nor the next one may
        // change and the bar must not move.
        EXPECT_EQ(fileOf(kEntries[0]), oldBody(DataFileKind::CheckList));
        EXPECT_EQ(fileOf(kEntries[1]), oldBody(DataFileKind::UserCheckList));
        EXPECT_TRUE(progress.isEmpty());
        // The date stands for a complete update, so a run that stopped halfway must not set it.
        EXPECT_FALSE(settings->lastUpdateDate().isValid());
        // A refused body must leave no hidden working file beside the data files.
        EXPECT_TRUE(hiddenEntries(QFileInfo(settings->checkListFilePath()).path()).isEmpty());
    }
}

TEST_F(AgentDownloader, LaterFailureKeepsEarlierFilesAndRetriesNothing)
{
    // The name and status are right, so only the check of the body can refuse these bytes.
    scriptAll(targetOf("fontchecklist.dat"), {Reply::ok(randomBytes(), "fontchecklist.dat")});
    UpdateWindowController c;
    EXPECT_EQ(run(c), kUpdateStatusStopped);
    EXPECT_EQ(finalStatus, QStringLiteral("파일 오류!"));
    EXPECT_EQ(fileOf(kEntries[0]), newBody(DataFileKind::CheckList));
    EXPECT_EQ(fileOf(kEntries[1]), newBody(DataFileKind::UserCheckList));
    // The run stores files one at a time and does not roll back: entries 0 and 1 stay new, the
    // refused one keeps its old file, and the one after it is not reached.
    EXPECT_EQ(fileOf(kEntries[2]), oldBody(DataFileKind::FontList));
    EXPECT_EQ(fileOf(kEntries[3]), oldBody(DataFileKind::Filter));
    EXPECT_EQ(server.targets().count(targetOf("fontchecklist.dat")), 1);
    // Package list, main checklist, user checklist and font list; nothing is requested after the
    // failure, and the bar stays at 400 for the two stored entries.
    EXPECT_EQ(server.targets().size(), 4);
    EXPECT_EQ(progress, (QList<int>{200, 400}));
}

TEST_F(AgentDownloader, UnusableFirstBodyKeepsPackageDatAndTheRunGoesOn)
{
    // Nothing at all, a web page, and a well-formed file of another kind. Each must be refused for
    // the Windows package file without ending the run.
    const QByteArray bodies[] = {QByteArray(), htmlPage(), newBody(DataFileKind::CheckList)};
    for (const QByteArray& body : bodies) {
        SetUp();
        // The second reply for the same target is good, so the fifth entry can still be stored at
        // the end.
        server.script(targetOf("macpcklist.dat"), {Reply::ok(body), Reply::ok(newBody(DataFileKind::Package), "macpcklist.dat")});
        for (int i = 0; i < 4; ++i)
            server.script(targetOf(kEntries[i].fileName), {Reply::ok(newBody(kEntries[i].kind), kEntries[i].fileName)});
        platform::LogCapture log;
        UpdateWindowController c;
        // No closing by the test: the run is expected to finish and close its window, in spite of
        // the unusable first body.
        EXPECT_EQ(run(c, {}, false), kUpdateStatusStopped);
        EXPECT_EQ(readAll(settings->windowPackageFilePath()), oldBody(DataFileKind::Package));
        // The log line is the only trace of the skipped file, and it gives the size received, for
        // example 0 for the empty body.
        EXPECT_TRUE(log.contains(QStringLiteral("package.dat kept: %1 bytes received").arg(body.size())));
        for (const DbEntry& e : kEntries)
            EXPECT_EQ(fileOf(e), newBody(e.kind)) << e.fileName;
    }
}

TEST_F(AgentDownloader, FirstDownloadFailuresStopTheRun)
{
    struct Case {
        const char* what;
        Reply reply;
        QString status;
    };
    // For this first download the status decides without a look at the name: the nameless 404
    // reports "not found" here, whereas the same reply for the main checklist reports a wrong
    // file.
    const Case cases[] = {
        {"404", Reply::withStatus(404), QStringLiteral("not found")},
        {"299", [] { Reply r = Reply::ok(windowsPackage()); r.status = 299; return r; }(), QStringLiteral("success")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        finalStatus.clear();
        // No other target is scripted, because the run has to end with this reply.
        server.script(targetOf("macpcklist.dat"), {c.reply});
        UpdateWindowController controller;
        EXPECT_EQ(run(controller), kUpdateStatusStopped);
        EXPECT_EQ(finalStatus, c.status);
        EXPECT_EQ(readAll(settings->windowPackageFilePath()), oldBody(DataFileKind::Package));
    }
    // The server's log runs on across SetUp(), so two cases with one request each make two.
    EXPECT_EQ(server.targets().size(), 2);
}

TEST_F(AgentDownloader, TransportFailuresShowTheErrorAndStop)
{
    Reply truncated = Reply::ok(newBody(DataFileKind::CheckList), "macchecklist.dat");
    // The connection breaks after ten bytes of the body, so the download fails as a transfer and
    // its content is never judged.
    truncated.cutAfter = 10;
    struct Case {
        const char* what;
        Reply reply;
        QString prefix;
    };
    // The broken transfer is checked only for the general error form, while the time-out must
    // carry its fixed code -1001.
    const Case cases[] = {
        {"truncated body", truncated, QStringLiteral("Error(")},
        {"hang past the time-out", Reply::hanging(), QStringLiteral("Error(-1001): ")},
    };
    // Replaces the fixture's 30 seconds within this test, so the hanging reply times out after 300
    // ms.
    platform::ScopedDelays shortTimeOut([](std::chrono::milliseconds d) { return d >= 60s ? 300ms : 2ms; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        finalStatus.clear();
        scriptAll(targetOf("macchecklist.dat"), {c.reply});
        UpdateWindowController controller;
        EXPECT_EQ(run(controller), kUpdateStatusStopped);
        EXPECT_TRUE(finalStatus.startsWith(c.prefix)) << finalStatus.toStdString();
        EXPECT_EQ(fileOf(kEntries[0]), oldBody(DataFileKind::CheckList));
    }
}

// An answer over the cap (chunked, or without length and never ending) and one
// trickling below the low-speed limit end the attempt, close its connection and keep
// the old file.
TEST_F(AgentDownloader, OversizeEndlessOrTricklingAnswersStopTheRunKeepingTheFile)
{
    using Length = Reply::Length;
    // An endless body sent in small pieces 20 ms apart. Data keeps coming, so only a limit on
    // speed can end it.
    Reply trickle = Reply::flood(TestHttpServer::kEndless, Length::Chunked);
    trickle.trickleMs = 20;
    // The suggested name is the right one, which leaves the slow transfer as the only reason to
    // stop.
    trickle.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"macchecklist.dat\"")));
    struct Case {
        const char* what;
        Reply reply;
        QString prefix;
    };
    // Neither flood announces its length, so the size limit can only be found by counting bytes as
    // they arrive. Going over it gives -1103; being too slow gives -1001, the same as a time-out.
    const Case cases[] = {
        {"1 GiB chunked", Reply::flood(1ll << 30, Length::Chunked), QStringLiteral("Error(-1103): ")},
        {"endless, ended by closing", Reply::flood(TestHttpServer::kEndless, Length::UntilClose),
         QStringLiteral("Error(-1103): ")},
        {"trickle", trickle, QStringLiteral("Error(-1001): ") + platform::timedOutText()},
    };
    // The low-speed window (and the inactivity time-out, which a trickle never meets) is short.
    platform::ScopedDelays shortWindow([](std::chrono::milliseconds d) { return d >= 60s ? 2500ms : 2ms; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        finalStatus.clear();
        // A new server for each case, so that the connections counted below belong to this case
        // alone.
        TestHttpServer flood(TestHttpServer::Scheme::Https);
        // Has to follow SetUp(), which points the settings back at the fixture's own server.
        settings->setObject(flood.hostPort(), serverAddresses::checklistServerHostKey());
        flood.script(targetOf("macpcklist.dat"), {Reply::ok(windowsPackage(), "macpcklist.dat")});
        flood.script(targetOf("macchecklist.dat"), {c.reply});
        UpdateWindowController controller;
        EXPECT_EQ(run(controller), kUpdateStatusStopped);
        EXPECT_TRUE(finalStatus.startsWith(c.prefix)) << finalStatus.toStdString();
        EXPECT_EQ(fileOf(kEntries[0]), oldBody(DataFileKind::CheckList));
        EXPECT_TRUE(flood.awaitAllClosed()) << "a connection stayed open";
        // The server counts what it has written, not what the client has read. The extra 32 MiB
        // leaves room for data still in socket buffers when the client hangs up; an endless body
        // read on past the limit would exceed it.
        for (const TestHttpServer::Connection& conn : flood.connections())
            EXPECT_LT(conn.bodyBytesSent, platform::kMaxDownloadBytes + 32ll * 1024 * 1024) << conn.target.constData();
    }
}

TEST_F(AgentDownloader, UntrustedCertificateOrRefusedConnectionNeverDownloads)
{
    TestHttpServer forged(TestHttpServer::Scheme::Https, TestHttpServer::Certificate::Untrusted);
    // The reply itself is good, so an unchanged package file shows that nothing was accepted over
    // the untrusted connection.
    forged.script(targetOf("macpcklist.dat"), {Reply::ok(windowsPackage())});
    // One host fails in the TLS handshake and the other before it, at the connection. Both must
    // show up as an error status.
    const QString hosts[] = {forged.hostPort(), QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::refusingPort())};
    for (const QString& host : hosts) {
        SCOPED_TRACE(host.toStdString());
        // Only the host changes between the runs. No new SetUp() is needed, as neither run may
        // store anything.
        settings->setObject(host, serverAddresses::checklistServerHostKey());
        finalStatus.clear();
        UpdateWindowController c;
        EXPECT_EQ(run(c), kUpdateStatusStopped);
        EXPECT_TRUE(finalStatus.startsWith(QStringLiteral("Error("))) << finalStatus.toStdString();
        EXPECT_EQ(readAll(settings->windowPackageFilePath()), oldBody(DataFileKind::Package));
    }
}

// With Qt's Korean translation loaded, as the agent loads it at start, a refused
// connection and a time-out show their error in Korean.
TEST_F(AgentDownloader, AFailedDownloadShowsItsErrorInKorean)
{
    testsupport::QtKorean korean;
    // A missing translation has to fail here with its cause, otherwise the Hangul check below
    // would fail without a hint.
    ASSERT_TRUE(korean.loaded()) << "qtbase_ko.qm is missing: tools/install-deps installs qt6-translations-l10n";
    platform::ScopedDelays shortTimeOut([](std::chrono::milliseconds d) { return d >= 60s ? 300ms : 2ms; });
    TestHttpServer silent(TestHttpServer::Scheme::Https);
    // The fallback answers every target, so the very first request hangs until the short time-out.
    silent.setFallback(Reply::hanging());
    const QString hosts[] = {QStringLiteral("127.0.0.1:%1").arg(TestHttpServer::refusingPort()), silent.hostPort()};
    // The range of the Hangul syllables. The prefix "Error(" is Latin, so a single match proves
    // that Korean text follows it.
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    for (const QString& host : hosts) {
        SCOPED_TRACE(host.toStdString());
        settings->setObject(host, serverAddresses::checklistServerHostKey());
        finalStatus.clear();
        UpdateWindowController c;
        EXPECT_EQ(run(c), kUpdateStatusStopped);
        EXPECT_TRUE(finalStatus.startsWith(QStringLiteral("Error("))) << finalStatus.toStdString();
        EXPECT_TRUE(hangul.match(finalStatus).hasMatch()) << finalStatus.toStdString();
    }
}

TEST_F(AgentDownloader, ReadOnlyDataFolderIsAFileError)
{
    // Comes after SetUp() has written the old files, since nothing can be created in the folder
    // from here on.
    ReadOnlyFolder readOnly(QFileInfo(settings->checkListFilePath()).path());
    // For a user who may write regardless of permissions, such as root, the downloads would
    // succeed and the test would say nothing.
    if (!readOnly.active())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    scriptAll();
    UpdateWindowController c;
    EXPECT_EQ(run(c), kUpdateStatusStopped);
    // Every reply is good, so the error comes from saving. It shows the same text as an unusable
    // body.
    EXPECT_EQ(finalStatus, QStringLiteral("파일 오류!"));
    EXPECT_EQ(readAll(settings->windowPackageFilePath()), oldBody(DataFileKind::Package));
    for (const DbEntry& e : kEntries)
        EXPECT_EQ(fileOf(e), oldBody(e.kind));
}

TEST_F(AgentDownloader, NoNetworkShowsTheAlertAndSendsNothing)
{
    // Overrides the reachable state that SetUp() has just set.
    platform::setInternetReachabilityForTesting(platform::Reachability::NotReachable);
    platform::ui::ExpectedAlert a;
    a.message = QStringLiteral("인터넷 연결 오류");
    a.informativeText = QStringLiteral("인터넷 연결 상태를 확인해 주세요.\n※체크리스트를 다운로드 하시려면 인터넷 환경을 확인하세요.");
    a.buttons = QStringList{QStringLiteral("확인")};
    a.style = platform::ui::AlertStyle::Warning;

    UpdateWindowController c;
    // Both start with values that fail the checks below, so the test cannot pass if the callback
    // never gets as far as reading the window.
    int statusTop = -1;
    bool progressShown = true;
    // The user closes the window once the alert was answered.
    EXPECT_EQ(run(c, [&](platform::ui::UpdateWindow* w) {
        // The callback is called repeatedly: before the alert there is nothing to look at yet, and
        // after the close there is nothing left to do.
        if (dialogs.shownMessages().isEmpty() || !w->isVisible())
            return;
        statusTop = w->statusTop();
        progressShown = w->isProgressVisible();
        EXPECT_TRUE(w->isCloseEnabled());
        // Stored here because run() is told not to close the window and so does not record the
        // status in its own callback.
        finalStatus = w->statusText();
        w->close();
    }, false, a), kUpdateStatusNotRun);
    EXPECT_EQ(finalStatus, QStringLiteral("인터넷 연결 오류."));
    EXPECT_FALSE(progressShown);
    platform::ui::UpdateWindow fresh;
    // An unused window gives the normal position. Without the progress bar the status line sits 15
    // lower than there.
    EXPECT_EQ(statusTop, fresh.statusTop() + 15);
    // The network check comes before any request, so even the first download must not reach the
    // server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AgentDownloader, CloseAndEscapeDoNothingWhileARequestRuns)
{
    // The main checklist hangs until a 1.5-second time-out ends it.
    platform::ScopedDelays timeOut([](std::chrono::milliseconds d) { return d >= 60s ? 1500ms : 2ms; });
    scriptAll(targetOf("macchecklist.dat"), {Reply::hanging()});
    UpdateWindowController c;
    bool tried = false;
    bool stayedOpen = false;
    EXPECT_EQ(run(c, [&](platform::ui::UpdateWindow* w) {
        // The first request is the package list and the second the hanging checklist, so from two
        // on a request is certain to be running. The flag limits the attempt to one call.
        if (tried || server.requests().size() < 2)
            return;
        tried = true;
        EXPECT_FALSE(w->isCloseEnabled());
        w->close();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once, so the visibility read next already shows the effect
        // of both the close and Escape.
        QApplication::sendEvent(w, &esc);
        stayedOpen = w->isVisible();
    }), kUpdateStatusStopped);
    // Guards against a pass in which the callback never saw the second request.
    EXPECT_TRUE(tried);
    EXPECT_TRUE(stayedOpen);
    // The run ended through the time-out, so neither close attempt cancelled the request. After
    // that the button is enabled and run() closes the window.
    EXPECT_TRUE(finalStatus.startsWith(QStringLiteral("Error(-1001)"))) << finalStatus.toStdString();
}
