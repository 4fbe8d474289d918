// The download helper against the loopback server: what counts as an answer, what is
// a transport failure, the inactivity time-out against a slow but live transfer, the
// body cap, cancelling from another thread, no cache, and TLS never relaxed.
#include "platform/Download.h"
#include "platform/Reachability.h"
#include "support/ProcessCpu.h"
#include "support/TestHttpServer.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

using platform::DownloadRequest;
using platform::DownloadResult;
using Outcome = platform::DownloadResult::Outcome;
using Reply = TestHttpServer::Reply;

namespace {

DownloadResult get(const TestHttpServer& server, const QByteArray& target, int timeoutMs = 20000,
                   qint64 cap = platform::kMaxDownloadBytes)
{
    DownloadRequest r;
    r.url = QUrl(server.baseUrl() + QString::fromLatin1(target));
    r.inactivityTimeoutMs = timeoutMs;
    r.maxBodyBytes = cap;
    return platform::fetchBlocking(r);
}

// Trusts only the test authority for the life of a scope.
struct TrustTestAuthority {
    TrustTestAuthority() { platform::setTrustedAuthoritiesForTesting(TestHttpServer::testAuthority()); }
    ~TrustTestAuthority() { platform::setTrustedAuthoritiesForTesting({}); }
};

} // namespace

TEST(SuggestedFileName, DispositionThenUrl)
{
    const QUrl url(QStringLiteral("http://127.0.0.1/cmmn/download.nis?type=file&filename=macchecklist.dat"));
    struct Case {
        QByteArray header;
        QString expected;
    };
    const Case cases[] = {
        {"attachment; filename=\"macchecklist.dat\"", QStringLiteral("macchecklist.dat")},
        {"attachment; filename=macpcklist.dat", QStringLiteral("macpcklist.dat")},
        {"attachment; filename*=UTF-8''%EC%B2%B4%ED%81%AC.dat", QStringLiteral("체크.dat")},
        // filename* wins over filename, wherever it stands.
        {"attachment; filename=\"old.dat\"; filename*=UTF-8''new.dat", QStringLiteral("new.dat")},
        {"attachment; filename=\"a;b.dat\"", QStringLiteral("a;b.dat")},
        // An unknown charset in filename* falls back to filename.
        {"attachment; filename*=x-unknown''z.dat; filename=y.dat", QStringLiteral("y.dat")},
        // Nothing usable: the last path component of the final URL, never the query.
        {"", QStringLiteral("download.nis")},
        {"inline", QStringLiteral("download.nis")},
        // Kept verbatim for comparing; never turned into a path.
        {"attachment; filename=\"../../macchecklist.dat\"", QStringLiteral("../../macchecklist.dat")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::suggestedFileName(c.header, url), c.expected) << c.header.constData();
}

TEST(HttpStatusText, OwnTableNeverTheServersPhrase)
{
    EXPECT_EQ(platform::httpStatusText(404), QStringLiteral("not found"));
    EXPECT_EQ(platform::httpStatusText(500), QStringLiteral("internal server error"));
    EXPECT_EQ(platform::httpStatusText(299), QStringLiteral("success"));
    EXPECT_EQ(platform::httpStatusText(199), QStringLiteral("informational"));
    EXPECT_EQ(platform::httpStatusText(599), QStringLiteral("server error"));
    EXPECT_EQ(platform::httpStatusText(42), QStringLiteral("unknown status"));
}

TEST(Reachability, OverrideAndUnknownCountsAsReachable)
{
    platform::setInternetReachabilityForTesting(platform::Reachability::NotReachable);
    EXPECT_FALSE(platform::isInternetReachable());
    platform::setInternetReachabilityForTesting(platform::Reachability::Unknown);
    EXPECT_TRUE(platform::isInternetReachable());
    platform::setInternetReachabilityForTesting(platform::Reachability::Reachable);
    EXPECT_TRUE(platform::isInternetReachable());
    platform::setInternetReachabilityForTesting(std::nullopt);
}

TEST(FetchBlocking, AnswersAndFailures)
{
    TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    server.script("/ok?x=1", {Reply::ok("hello", "macchecklist.dat")});
    server.script("/missing", {Reply::withStatus(404, "<html>gone</html>")});
    Reply cut = Reply::ok(QByteArray(1000, 'x'));
    cut.cutAfter = 10;
    server.script("/cut", {cut});

    const DownloadResult ok = get(server, "/ok?x=1");
    ASSERT_EQ(ok.outcome, Outcome::Finished) << ok.errorText.toStdString();
    EXPECT_EQ(ok.httpStatus, 200);
    EXPECT_EQ(ok.body, QByteArray("hello"));
    EXPECT_EQ(ok.suggestedFileName, QStringLiteral("macchecklist.dat"));

    // An error status is an answer with its status, not a transport failure.
    const DownloadResult missing = get(server, "/missing");
    ASSERT_EQ(missing.outcome, Outcome::Finished);
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_FALSE(missing.statusIn(200, 298));

    // A body cut short of its Content-Length never counts as an answer.
    const DownloadResult truncated = get(server, "/cut");
    EXPECT_EQ(truncated.outcome, Outcome::TransportError);
    EXPECT_TRUE(truncated.body.isEmpty());

    const QList<TestHttpServer::Request> seen = server.requests();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].method, QByteArray("GET"));
    EXPECT_EQ(seen[0].path, QByteArray("/ok"));
    EXPECT_EQ(seen[0].query, QByteArray("x=1"));
}

TEST(FetchBlocking, RefusedConnectionIsTransportError)
{
    DownloadRequest r;
    r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(TestHttpServer::refusingPort()));
    const DownloadResult result = platform::fetchBlocking(r);
    EXPECT_EQ(result.outcome, Outcome::TransportError);
    EXPECT_NE(result.errorCode, 0);
    EXPECT_FALSE(result.errorText.isEmpty());
}

TEST(FetchBlocking, NoCacheEveryRequestReachesTheServer)
{
    TestHttpServer server;
    Reply first = Reply::ok("one");
    first.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("max-age=3600")));
    server.script("/db", {first, Reply::ok("two")});
    EXPECT_EQ(get(server, "/db").body, QByteArray("one"));
    EXPECT_EQ(get(server, "/db").body, QByteArray("two"));
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests().value(0).head.contains("Cache-Control: no-cache"));
}

TEST(FetchBlocking, InactivityTimeOutEndsAHangButNotASlowLiveTransfer)
{
    TestHttpServer server;
    server.script("/hang", {Reply::hanging()});
    Reply slow = Reply::ok("012345");
    slow.trickleMs = 400; // 2.4 s in all, never 1.5 s without a byte
    server.script("/slow", {slow});

    QElapsedTimer clock;
    clock.start();
    const DownloadResult hung = get(server, "/hang", 300);
    EXPECT_EQ(hung.outcome, Outcome::TimedOut);
    EXPECT_LT(clock.elapsed(), testtime::guardMs(15000));

    const DownloadResult live = get(server, "/slow", 1500);
    ASSERT_EQ(live.outcome, Outcome::Finished) << live.errorText.toStdString();
    EXPECT_EQ(live.body, QByteArray("012345"));
}

TEST(FetchBlocking, BodyOverTheCapFails)
{
    TestHttpServer server;
    server.script("/big", {Reply::ok(QByteArray(5000, 'b'))});
    Reply unannounced = Reply::ok(QByteArray(5000, 'b'));
    unannounced.trickleMs = 1;
    unannounced.trickleBytes = 1000;
    server.script("/drip", {unannounced});
    EXPECT_EQ(get(server, "/big", 20000, 4999).outcome, Outcome::TooLarge);
    EXPECT_EQ(get(server, "/big", 20000, 5000).outcome, Outcome::Finished);
    EXPECT_EQ(get(server, "/drip", 20000, 4096).outcome, Outcome::TooLarge);
}

namespace {

// Runs a request on the blocking path, or on the calling thread's event loop through
// one Download that lives on (as the agent's downloader keeps its own).
enum class Path { Blocking, Async };

DownloadResult run(Path path, const DownloadRequest& request, platform::Download& download)
{
    if (path == Path::Blocking) {
        // On a worker thread, as the update bundle's worker runs it.
        DownloadResult result;
        std::thread worker([&] { result = platform::fetchBlocking(request); });
        worker.join();
        return result;
    }
    DownloadResult result;
    QEventLoop loop;
    const QMetaObject::Connection c =
        QObject::connect(&download, &platform::Download::finished, &loop, [&](const DownloadResult& r) {
            result = r;
            loop.quit();
        });
    download.start(request);
    loop.exec();
    QObject::disconnect(c);
    return result;
}

} // namespace

// However a body comes (announced, chunked, ended by closing, or never ending), the cap
// ends the transfer: the attempt took in at most one byte past the cap, the server
// could send only what socket buffers hold, and the connection is closed.
TEST(Download, OversizeAndEndlessBodiesEndAtTheCapOnEveryPath)
{
    using Length = Reply::Length;
    constexpr qint64 kCap = 256 * 1024;
    constexpr qint64 kHuge = 512ll * 1024 * 1024;
    struct Case {
        const char* name;
        Reply reply;
    };
    const Case cases[] = {
        {"announced", Reply::flood(kHuge, Length::Announced)},
        {"chunked", Reply::flood(kHuge, Length::Chunked)},
        {"until close", Reply::flood(kHuge, Length::UntilClose)},
        {"endless chunked", Reply::flood(TestHttpServer::kEndless, Length::Chunked)},
        {"endless until close", Reply::flood(TestHttpServer::kEndless, Length::UntilClose)},
    };
    TrustTestAuthority trust;
    for (const auto scheme : {TestHttpServer::Scheme::Http, TestHttpServer::Scheme::Https})
    for (const Path path : {Path::Blocking, Path::Async}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (path == Path::Blocking ? " (blocking)" : " (async)")
                         + (scheme == TestHttpServer::Scheme::Https ? " https" : " http"));
            TestHttpServer server(scheme);
            platform::Download kept; // goes before the server, which waits for its thread
            server.script("/big", {c.reply});
            DownloadRequest r;
            r.url = QUrl(server.baseUrl() + QStringLiteral("/big"));
            r.maxBodyBytes = kCap;
            r.inactivityTimeoutMs = 20000;
            QElapsedTimer clock;
            clock.start();
            const DownloadResult result = run(path, r, kept);
            EXPECT_EQ(result.outcome, Outcome::TooLarge) << result.errorText.toStdString() << " after " << result.bytesReceived;
            EXPECT_TRUE(result.body.isEmpty());
            EXPECT_LE(result.bytesReceived, kCap + 1);
            EXPECT_LT(clock.elapsed(), testtime::guardMs(15000));
            ASSERT_TRUE(server.awaitAllClosed()) << "the connection stayed open";
            ASSERT_EQ(server.connections().size(), 1);
            EXPECT_LT(server.connections()[0].bodyBytesSent, kCap + 32ll * 1024 * 1024) << "the body was taken in whole";
        }
    }
}

// While the reading thread is busy, Qt's network thread stops reading too: a flood
// never piles up in memory ahead of the cap check.
TEST(Download, QtsOwnBufferStaysSmallWhileTheReaderIsBusy)
{
    TestHttpServer server;
    platform::Download download;
    server.script("/flood", {Reply::flood(TestHttpServer::kEndless, Reply::Length::Chunked)});
    DownloadRequest r;
    r.url = QUrl(server.baseUrl() + QStringLiteral("/flood"));
    r.maxBodyBytes = 1ll << 40;
    r.inactivityTimeoutMs = 20000;
    download.start(r);
    const auto sent = [&] {
        const QList<TestHttpServer::Connection> c = server.connections();
        return c.isEmpty() ? qint64(0) : c[0].bodyBytesSent;
    };
    QElapsedTimer clock;
    clock.start();
    while (sent() < 1024 * 1024 && clock.elapsed() < testtime::guardMs(20000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GE(sent(), 1024 * 1024);
    const qint64 before = sent();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000)); // this thread reads nothing now
    EXPECT_LT(sent() - before, 16ll * 1024 * 1024) << "Qt's network thread read on without limit";
    download.abort();
    EXPECT_TRUE(server.awaitAllClosed());
}

// The overall deadline and the low-speed limit end a trickle that the inactivity
// time-out never would, as a time-out; a fast body passes both.
TEST(Download, DeadlineAndLowSpeedLimitEndATrickle)
{
    Reply trickle = Reply::flood(TestHttpServer::kEndless, Reply::Length::Chunked);
    trickle.trickleMs = 20;
    trickle.trickleBytes = 1;
    struct Case {
        const char* name;
        int totalMs;
        qint64 lowBytes;
        int windowMs;
    };
    const Case cases[] = {
        {"deadline", 600, 0, 0},
        {"low speed", 0, 1024, 400},
    };
    for (const Path path : {Path::Blocking, Path::Async}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (path == Path::Blocking ? " (blocking)" : " (async)"));
            TestHttpServer server;
            platform::Download kept;
            server.script("/drip", {trickle});
            server.script("/fast", {Reply::ok(QByteArray(200000, 'f'))});
            DownloadRequest r;
            r.url = QUrl(server.baseUrl() + QStringLiteral("/drip"));
            r.inactivityTimeoutMs = 20000;
            r.totalTimeoutMs = c.totalMs;
            r.lowSpeedBytes = c.lowBytes;
            r.lowSpeedWindowMs = c.windowMs;
            QElapsedTimer clock;
            clock.start();
            const DownloadResult slow = run(path, r, kept);
            EXPECT_EQ(slow.outcome, Outcome::TimedOut);
            EXPECT_EQ(slow.errorCode, -1001);
            EXPECT_EQ(slow.errorText, platform::timedOutText());
            EXPECT_LT(clock.elapsed(), testtime::guardMs(10000));
            EXPECT_TRUE(server.awaitAllClosed()) << "the connection stayed open";

            r.url = QUrl(server.baseUrl() + QStringLiteral("/fast"));
            const DownloadResult fast = run(path, r, kept);
            ASSERT_EQ(fast.outcome, Outcome::Finished) << fast.errorText.toStdString();
            EXPECT_EQ(fast.body.size(), 200000);
        }
    }
}

// A timed-out attempt closes its connection; it does not wait for the program's end.
TEST(Download, ATimedOutAttemptClosesItsConnection)
{
    for (const Path path : {Path::Blocking, Path::Async}) {
        TestHttpServer server;
        platform::Download kept;
        server.script("/hang", {Reply::hanging()});
        DownloadRequest r;
        r.url = QUrl(server.baseUrl() + QStringLiteral("/hang"));
        r.inactivityTimeoutMs = 200;
        EXPECT_EQ(run(path, r, kept).outcome, Outcome::TimedOut);
        EXPECT_TRUE(server.awaitAllClosed(5000));
    }
}

TEST(FetchBlocking, CancelFromAnotherThreadEndsAHangPromptly)
{
    TestHttpServer server;
    server.script("/hang", {Reply::hanging()});
    platform::DownloadCancel cancel;
    DownloadResult result;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        DownloadRequest r;
        r.url = QUrl(server.baseUrl() + QStringLiteral("/hang"));
        r.inactivityTimeoutMs = 120000;
        result = platform::fetchBlocking(r, &cancel);
    });
    // Cancel once the request has reached the server.
    for (int i = 0; i < 2000 && server.requests().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cancel.cancel();
    worker.join();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_LT(clock.elapsed(), testtime::guardMs(60000));

    // A cancelled token stops the next request before it is sent, and every pause.
    const qsizetype before = server.requests().size();
    DownloadRequest again;
    again.url = QUrl(server.baseUrl() + QStringLiteral("/hang"));
    EXPECT_EQ(platform::fetchBlocking(again, &cancel).outcome, Outcome::Cancelled);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_FALSE(cancel.pause(60000));
}

TEST(FetchBlocking, TlsTrustsOnlyWhatItShould)
{
    TestHttpServer trusted(TestHttpServer::Scheme::Https, TestHttpServer::Certificate::Trusted);
    TestHttpServer untrusted(TestHttpServer::Scheme::Https, TestHttpServer::Certificate::Untrusted);
    trusted.script("/db", {Reply::ok("secure")});
    untrusted.script("/db", {Reply::ok("forged")});

    // Without the test authority even the "trusted" server is unknown.
    EXPECT_EQ(get(trusted, "/db").outcome, Outcome::TransportError);

    TrustTestAuthority trust;
    const DownloadResult ok = get(trusted, "/db");
    ASSERT_EQ(ok.outcome, Outcome::Finished) << ok.errorText.toStdString();
    EXPECT_EQ(ok.body, QByteArray("secure"));

    const DownloadResult forged = get(untrusted, "/db");
    EXPECT_EQ(forged.outcome, Outcome::TransportError);
    EXPECT_TRUE(forged.body.isEmpty());
}

TEST(Download, AsyncOnTheCallingThreadAndAbort)
{
    TestHttpServer server;
    server.script("/a", {Reply::ok("A", "a.dat")});
    server.script("/hang", {Reply::hanging()});

    platform::Download download;
    QList<DownloadResult> results;
    QEventLoop loop;
    QObject::connect(&download, &platform::Download::finished, &loop, [&](const DownloadResult& r) {
        results.append(r);
        loop.quit();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);

    DownloadRequest a;
    a.url = QUrl(server.baseUrl() + QStringLiteral("/a"));
    a.inactivityTimeoutMs = 20000;
    download.start(a);
    watchdog.start(testtime::guardMs(30000));
    loop.exec();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].body, QByteArray("A"));
    EXPECT_EQ(results[0].suggestedFileName, QStringLiteral("a.dat"));

    DownloadRequest hang;
    hang.url = QUrl(server.baseUrl() + QStringLiteral("/hang"));
    hang.inactivityTimeoutMs = 120000;
    download.start(hang);
    EXPECT_TRUE(download.isRunning());
    QTimer::singleShot(50, &download, [&] { download.abort(); });
    watchdog.start(testtime::guardMs(30000));
    loop.exec();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].outcome, Outcome::Cancelled);
    EXPECT_FALSE(download.isRunning());
}

namespace {

using testsupport::processCpuMs;

// CPU time the process uses while this thread sleeps a second: a thread left working
// on an ended request uses about as much as the second itself.
qint64 cpuWhileIdleMs()
{
    const qint64 before = processCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return processCpuMs() - before;
}

constexpr qint64 kIdleCpuMs = 400;

using Head = Reply::Head;

} // namespace

// A head without end (header lines, or one status line) fails at the head cap on every
// path and over both schemes: the connection closes and the server could send only
// what socket buffers hold, never a flood.
TEST(Download, EndlessHeadsEndAtTheHeadCapOnEveryPath)
{
    TrustTestAuthority trust;
    for (const auto scheme : {TestHttpServer::Scheme::Http, TestHttpServer::Scheme::Https})
    for (const Path path : {Path::Blocking, Path::Async})
    for (const Head head : {Head::EndlessLines, Head::EndlessStatus}) {
        SCOPED_TRACE(std::string(head == Head::EndlessLines ? "header lines" : "status line")
                     + (path == Path::Blocking ? " (blocking)" : " (async)")
                     + (scheme == TestHttpServer::Scheme::Https ? " https" : " http"));
        TestHttpServer server(scheme);
        platform::Download kept;
        server.script("/db", {Reply::endlessHead(head)});
        DownloadRequest r;
        r.url = QUrl(server.baseUrl() + QStringLiteral("/db"));
        r.inactivityTimeoutMs = testtime::guardMs(20000);
        r.totalTimeoutMs = testtime::guardMs(20000); // ends it where nothing counts the head
        const DownloadResult result = run(path, r, kept);
        EXPECT_EQ(result.outcome, Outcome::TooLarge) << result.errorText.toStdString();
        EXPECT_EQ(result.errorCode, -1103);
        EXPECT_TRUE(result.body.isEmpty());
        ASSERT_TRUE(server.awaitAllClosed(testtime::guardMs(10000))) << "the connection stayed open";
        ASSERT_EQ(server.connections().size(), 1);
        EXPECT_LT(server.connections()[0].headBytesSent, platform::kMaxHeadBytes + 16ll * 1024 * 1024)
            << "the head was read on past its cap";
    }
}

// Whatever ends a request mid-head (the cap, the deadline, the low-speed cut, a cancel,
// the end of its owner) closes its connection at once and leaves no thread working.
TEST(Download, EveryEndClosesTheConnectionAndLeavesNothingWorking)
{
    enum class End { Cap, Deadline, LowSpeed, Cancel, Destroyed };
    struct Case {
        const char* name;
        End end;
        Outcome outcome;
    };
    const Case cases[] = {
        {"head cap", End::Cap, Outcome::TooLarge},
        {"deadline", End::Deadline, Outcome::TimedOut},
        {"low speed", End::LowSpeed, Outcome::TimedOut},
        {"cancel", End::Cancel, Outcome::Cancelled},
        {"destroyed", End::Destroyed, Outcome::Cancelled},
    };
    for (const Path path : {Path::Blocking, Path::Async}) {
        for (const Case& c : cases) {
            if (c.end == End::Destroyed && path == Path::Blocking)
                continue; // a blocking request has no owner to destroy
            SCOPED_TRACE(std::string(c.name) + (path == Path::Blocking ? " (blocking)" : " (async)"));
            TestHttpServer server;
            // The cap meets a flood; the other ends a head that trickles without end.
            server.script("/db", {c.end == End::Cap ? Reply::endlessHead(Head::EndlessLines)
                                                    : Reply::endlessHead(Head::EndlessLines, 5, 64)});
            DownloadRequest r;
            r.url = QUrl(server.baseUrl() + QStringLiteral("/db"));
            r.inactivityTimeoutMs = testtime::guardMs(30000);
            r.totalTimeoutMs = c.end == End::Deadline ? 300 : testtime::guardMs(30000);
            if (c.end == End::LowSpeed) {
                r.lowSpeedBytes = 1024;
                r.lowSpeedWindowMs = 300;
            }
            const auto requested = [&server] { return !server.requests().isEmpty(); };
            DownloadResult result;
            std::atomic<bool> done{false};
            if (path == Path::Blocking) {
                platform::DownloadCancel cancel;
                std::thread worker([&] {
                    result = platform::fetchBlocking(r, &cancel);
                    done = true;
                });
                if (c.end == End::Cancel) {
                    ASSERT_TRUE(testtime::spinUntil(requested, 20000));
                    cancel.cancel();
                }
                worker.join();
            } else {
                auto download = std::make_unique<platform::Download>();
                QObject::connect(download.get(), &platform::Download::finished, download.get(),
                                 [&](const DownloadResult& got) {
                                     result = got;
                                     done = true;
                                 });
                download->start(r);
                if (c.end == End::Cancel || c.end == End::Destroyed) {
                    ASSERT_TRUE(testtime::spinUntil(requested, 20000));
                    if (c.end == End::Cancel) {
                        download->abort();
                    } else {
                        download.reset();
                        result.outcome = Outcome::Cancelled; // nothing is reported for a destroyed one
                        done = true;
                    }
                }
                ASSERT_TRUE(testtime::spinUntil([&] { return done.load(); }, 30000));
            }
            EXPECT_TRUE(done);
            EXPECT_EQ(result.outcome, c.outcome) << result.errorText.toStdString();
            EXPECT_TRUE(server.awaitAllClosed(testtime::guardMs(5000))) << "the connection stayed open";
            EXPECT_EQ(server.openConnections(), 0);
            EXPECT_LT(cpuWhileIdleMs(), kIdleCpuMs) << "something still works on the ended request";
        }
    }
}

// A TLS port that takes the connection but never completes the handshake, or speaks
// plain HTTP: the request ends (time-out or TLS failure) and its socket is closed.
TEST(Download, AHandshakeThatNeverCompletesIsAbortedAndClosed)
{
    TrustTestAuthority trust;
    for (const auto handshake : {TestHttpServer::Handshake::Never, TestHttpServer::Handshake::PlainHttp})
    for (const Path path : {Path::Blocking, Path::Async}) {
        SCOPED_TRACE(std::string(handshake == TestHttpServer::Handshake::Never ? "no handshake" : "plain HTTP")
                     + (path == Path::Blocking ? " (blocking)" : " (async)"));
        TestHttpServer server(TestHttpServer::Scheme::Https);
        server.setHandshake(handshake);
        platform::Download kept;
        DownloadRequest r;
        r.url = QUrl(server.baseUrl() + QStringLiteral("/cmmn/checklistDate.nis"));
        // As the date check asks: one short time for the whole request.
        r.inactivityTimeoutMs = 300;
        r.totalTimeoutMs = 300;
        const DownloadResult result = run(path, r, kept);
        EXPECT_FALSE(result.finished());
        EXPECT_TRUE(result.outcome == Outcome::TimedOut || result.outcome == Outcome::TransportError)
            << int(result.outcome);
        EXPECT_EQ(server.connections().size(), 1);
        EXPECT_TRUE(server.awaitAllClosed(testtime::guardMs(5000))) << "the socket stayed open";
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// Redirects are followed (the final address is reported), within a limit, and never
// from HTTPS down to plain HTTP.
TEST(FetchBlocking, RedirectsAreFollowedButNeverDowngraded)
{
    TestHttpServer server;
    Reply moved = Reply::withStatus(302, "");
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/final?n=1")));
    server.script("/start", {moved});
    server.script("/final", {Reply::ok("landed", "db.dat")});
    Reply loop = Reply::withStatus(301, "");
    loop.headers.append(qMakePair(QByteArray("Location"), QByteArray("/loop")));
    server.script("/loop", {loop});

    const DownloadResult landed = get(server, "/start");
    ASSERT_EQ(landed.outcome, Outcome::Finished) << landed.errorText.toStdString();
    EXPECT_EQ(landed.body, QByteArray("landed"));
    EXPECT_EQ(landed.finalUrl, QUrl(server.baseUrl() + QStringLiteral("/final?n=1")));
    EXPECT_EQ(landed.suggestedFileName, QStringLiteral("db.dat"));

    EXPECT_EQ(get(server, "/loop").outcome, Outcome::TransportError);
    EXPECT_TRUE(server.awaitAllClosed(testtime::guardMs(5000)));

    TrustTestAuthority trust;
    TestHttpServer secure(TestHttpServer::Scheme::Https);
    Reply down = Reply::withStatus(302, "");
    down.headers.append(qMakePair(QByteArray("Location"), (server.baseUrl() + QStringLiteral("/final")).toLatin1()));
    secure.script("/down", {down});
    const qsizetype before = server.requests().size();
    EXPECT_EQ(get(secure, "/down").outcome, Outcome::TransportError);
    EXPECT_EQ(server.requests().size(), before);
}
