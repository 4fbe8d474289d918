// The download helper against the loopback server: what counts as an answer, what is
// a transport failure, the inactivity time-out against a slow but live transfer, the
// body cap, cancelling from another thread, no cache, and TLS never relaxed.
#include "platform/Download.h"
#include "platform/Log.h"
#include "platform/Reachability.h"
#include "support/ProcessCpu.h"
#include "support/TestHttpServer.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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
            const testsupport::IdleCpu cpu = testsupport::cpuWhileIdle();
            EXPECT_TRUE(cpu.idle()) << cpu.cpuMs << " ms of CPU in " << cpu.windowMs
                                    << " ms: something still works on the ended request";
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

// Redirects are libcurl's own: followed within a hop limit, never from HTTPS down to
// plain HTTP (once on HTTPS, the chain stays there), and by its rules for what reaches
// another host: no Authorization or Cookie of the caller, no credentials of a Location,
// no body after 301, 302 or 303 (a POST, or a GET with a body as the host summary's
// request, goes on as a GET without one). A redirect's body is never waited for, an
// endless one neither. The server on 127.0.0.2 is another host to the client and records
// what reached it. A redirect that is not followed is a failure with its own status.
TEST(FetchBlocking, RedirectsAreLibcurlsAndCarryNothingToAnotherHost)
{
    TrustTestAuthority trust;
    TestHttpServer first;
    TestHttpServer secure(TestHttpServer::Scheme::Https);
    TestHttpServer other(TestHttpServer::Scheme::Http, TestHttpServer::Certificate::Trusted,
                         QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.isListening());
    other.script("/landed", {Reply::ok("landed", "db.dat")});
    const QByteArray landed = other.baseUrl().toLatin1() + "/landed";
    const QByteArray withCredentials = "http://luser:L0cPw@" + other.hostPort().toLatin1() + "/landed";
    const auto moved = [](int status, const QByteArray& to) {
        Reply r = Reply::withStatus(status, "moved");
        r.headers.append(qMakePair(QByteArray("Location"), to));
        return r;
    };
    Reply endless = Reply::flood(TestHttpServer::kEndless, Reply::Length::Chunked);
    endless.status = 302;
    endless.headers.append(qMakePair(QByteArray("Location"), landed));
    Reply endlessKept = endless;
    endlessKept.announceClose = false;
    secure.script("/down", {moved(302, landed)});
    first.script("/loop", {moved(301, "/loop")});
    first.script("/final", {Reply::ok("landed", "db.dat")});
    first.script("/up", {moved(302, (secure.baseUrl() + QStringLiteral("/down")).toLatin1())});

    const QList<QPair<QByteArray, QByteArray>> secrets{{"Authorization", "Bearer T0kenS3cret"},
                                                      {"Cookie", "session=C00kieS3cret"}};
    struct Case {
        const char* name;
        TestHttpServer* server;
        QByteArray target;
        std::optional<Reply> reply; // of the target, unless scripted above
        QByteArray method;
        QByteArray body;
        int status;                 // of the result; 200: landed on the other host, else a failure
        QByteArray otherMethod;     // what reached the other host; empty: nothing
        bool otherBody = false;     // with a body
        QByteArray finalUrl = {};   // of a result that landed elsewhere than on the other host
        const char* text = nullptr; // in the failure's text
    };
    const Case cases[] = {
        {"302 on the same host", &first, "/start", moved(302, "/final?n=1"), "GET", {}, 200, {}, false,
         first.baseUrl().toLatin1() + "/final?n=1"},
        {"302 to another host", &first, "/found", moved(302, landed), "GET", {}, 200, "GET"},
        {"301 after a POST", &first, "/post301", moved(301, landed), "POST", "a=1&b=2", 200, "GET"},
        {"302 after a POST", &first, "/post302", moved(302, landed), "POST", "a=1&b=2", 200, "GET"},
        {"302 after a GET with a body", &first, "/get302", moved(302, landed), "GET", "a=1&b=2", 200, "GET"},
        {"303 after a POST", &first, "/post303", moved(303, landed), "POST", "a=1&b=2", 200, "GET"},
        {"307 keeps the POST", &first, "/post307", moved(307, landed), "POST", "a=1&b=2", 200, "POST", true},
        {"Location with credentials", &first, "/credentials", moved(302, withCredentials), "GET", {}, 200, "GET"},
        {"endless body of a 302", &first, "/endless", endless, "GET", {}, 200, "GET"},
        // libcurl reads the body of a redirect on a connection it could keep (never
        // kept here): a body of a head's size at most, as any body-phase bytes that
        // reach no body.
        {"endless body of a 302, connection kept", &first, "/endless-kept", endlessKept, "GET", {}, 302, {}, false, {},
         "redirect body too long"},
        // Not followed: the status of the redirect is reported.
        {"302 without a place", &first, "/nowhere", moved(302, ""), "GET", {}, 302, {}},
        {"hop limit", &first, "/loop", std::nullopt, "GET", {}, 301, {}},
        {"HTTPS down to HTTP", &secure, "/down", std::nullopt, "GET", {}, 302, {}},
        {"HTTP up to HTTPS and down again", &first, "/up", std::nullopt, "GET", {}, 302, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            c.server->script(c.target, {*c.reply});
        DownloadRequest r;
        r.url = QUrl(c.server->baseUrl() + QString::fromLatin1(c.target));
        r.method = c.method;
        r.body = c.body;
        r.headers = secrets;
        r.inactivityTimeoutMs = 20000;
        const qsizetype before = other.requests().size();
        const DownloadResult result = platform::fetchBlocking(r);
        if (c.status == 200) {
            EXPECT_EQ(result.outcome, Outcome::Finished) << result.errorText.toStdString();
            EXPECT_EQ(result.body, QByteArray("landed"));
            EXPECT_EQ(result.finalUrl, QUrl::fromEncoded(c.finalUrl.isEmpty() ? landed : c.finalUrl));
            EXPECT_EQ(result.suggestedFileName, QStringLiteral("db.dat"));
        } else {
            EXPECT_EQ(result.outcome, Outcome::TransportError);
            EXPECT_TRUE(result.body.isEmpty());
            if (c.text)
                EXPECT_TRUE(result.errorText.contains(QLatin1String(c.text))) << result.errorText.toStdString();
        }
        EXPECT_EQ(result.httpStatus, c.status) << result.errorText.toStdString();
        EXPECT_FALSE(result.errorText.contains(QStringLiteral("L0cPw")));
        const QList<TestHttpServer::Request> got = other.requests().mid(before);
        if (c.otherMethod.isEmpty()) {
            EXPECT_TRUE(got.isEmpty()) << got.value(0).head.toStdString();
            continue;
        }
        EXPECT_EQ(got.size(), 1);
        if (got.isEmpty())
            continue;
        const QByteArray head = got[0].head.toLower();
        EXPECT_EQ(got[0].method, c.otherMethod);
        EXPECT_FALSE(head.contains("authorization")) << got[0].head.toStdString();
        EXPECT_FALSE(head.contains("cookie")) << got[0].head.toStdString();
        EXPECT_EQ(head.contains("content-length") || head.contains("transfer-encoding"), c.otherBody)
            << got[0].head.toStdString();
    }
    // The endless body was never read on: its connection closed at once.
    EXPECT_TRUE(first.awaitAllClosed(testtime::guardMs(5000)));
    for (const TestHttpServer::Connection& c : first.connections())
        EXPECT_LT(c.bodyBytesSent, 32ll * 1024 * 1024) << c.target.toStdString();
}

namespace {

// Sets (or, for an empty value, removes) environment variables for the life of a scope.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::initializer_list<std::pair<const char*, QByteArray>> values)
    {
        for (const auto& [name, value] : values) {
            m_saved.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// A forwarding proxy on 127.0.0.1: absolute-form requests are passed on in origin form,
// CONNECT opens a tunnel. Records the request line of every request it got.
class LoopbackProxy {
public:
    LoopbackProxy()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(m_listen, 16) == 0
            && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_acceptor = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_listen, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const int client = ::accept(m_listen, nullptr, nullptr);
                if (client < 0)
                    continue;
                std::lock_guard lock(m_mutex);
                m_workers.emplace_back([this, client] { serve(client); });
            }
        });
    }
    ~LoopbackProxy()
    {
        m_stop = true;
        m_acceptor.join();
        for (std::thread& t : m_workers)
            t.join();
        ::close(m_listen);
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port); }
    QList<QByteArray> requestLines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static int connectTo(const QByteArray& hostPort)
    {
        const qsizetype colon = hostPort.lastIndexOf(':');
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(hostPort.mid(colon + 1).toUInt()));
        if (colon <= 0 || ::inet_pton(AF_INET, hostPort.left(colon).constData(), &addr.sin_addr) != 1
            || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static bool sendAll(int fd, const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    void serve(int client)
    {
        QByteArray in;
        char buffer[16384];
        while (!in.contains("\r\n\r\n") && !m_stop) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            in.append(buffer, n);
        }
        const qsizetype lineEnd = in.indexOf("\r\n");
        const QByteArray line = in.left(lineEnd);
        {
            std::lock_guard lock(m_mutex);
            m_lines.append(line);
        }
        const QList<QByteArray> parts = line.split(' ');
        int upstream = -1;
        if (parts.value(0) == "CONNECT") {
            upstream = connectTo(parts.value(1));
            if (upstream >= 0 && sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
                sendAll(upstream, in.mid(in.indexOf("\r\n\r\n") + 4));
        } else {
            const QUrl target = QUrl::fromEncoded(parts.value(1));
            upstream = connectTo(target.authority().toLatin1());
            const QByteArray origin = parts.value(0) + ' ' + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
                + ' ' + parts.value(2);
            if (upstream >= 0)
                sendAll(upstream, origin + in.mid(lineEnd));
        }
        // Relays both ways until either side closes.
        while (upstream >= 0 && !m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            bool open = true;
            for (int i = 0; i < 2 && open; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
                open = n > 0 && sendAll(p[1 - i].fd, QByteArray(buffer, n));
            }
            if (!open)
                break;
        }
        if (upstream >= 0)
            ::close(upstream);
        ::close(client);
    }

    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    QList<QByteArray> m_lines;
};

} // namespace

// Proxies come from the environment as every Linux tool reads it: plain HTTP goes to the
// proxy in absolute form, HTTPS through a CONNECT tunnel, each by its own variable (or
// all_proxy), and no_proxy names the hosts reached directly.
TEST(FetchBlocking, ProxiesFromTheEnvironmentAreHonoured)
{
    TrustTestAuthority trust;
    TestHttpServer plain;
    TestHttpServer secure(TestHttpServer::Scheme::Https);
    plain.script("/db", {Reply::ok("plain")});
    secure.script("/db", {Reply::ok("secure")});
    LoopbackProxy proxy;
    const QByteArray p = proxy.url();
    struct Case {
        const char* name;
        const TestHttpServer& server;
        QByteArray httpProxy, httpsProxy, allProxy, noProxy;
        QByteArray requestLine; // what the proxy got; empty: nothing, the server was reached directly
    };
    const QByteArray plainHost = plain.hostPort().toLatin1();
    const QByteArray secureHost = secure.hostPort().toLatin1();
    const Case cases[] = {
        {"http through http_proxy", plain, p, {}, {}, {}, "GET http://" + plainHost + "/db HTTP/1.1"},
        {"https through https_proxy alone", secure, {}, p, {}, {}, "CONNECT " + secureHost + " HTTP/1.1"},
        {"http through all_proxy", plain, {}, {}, p, {}, "GET http://" + plainHost + "/db HTTP/1.1"},
        {"http not through https_proxy", plain, {}, p, {}, {}, {}},
        {"https not through http_proxy", secure, p, {}, {}, {}, {}},
        {"http skipped by no_proxy", plain, p, p, p, "localhost,127.0.0.1", {}},
        {"https skipped by no_proxy", secure, p, p, p, "127.0.0.1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnvironment env{{"http_proxy", c.httpProxy}, {"https_proxy", c.httpsProxy},
                                    {"all_proxy", c.allProxy}, {"no_proxy", c.noProxy}};
        const qsizetype before = proxy.requestLines().size();
        const DownloadResult result = get(c.server, "/db");
        ASSERT_EQ(result.outcome, Outcome::Finished) << result.errorText.toStdString();
        EXPECT_EQ(result.body, &c.server == &plain ? QByteArray("plain") : QByteArray("secure"));
        const QList<QByteArray> lines = proxy.requestLines().mid(before);
        if (c.requestLine.isEmpty())
            EXPECT_TRUE(lines.isEmpty()) << lines.value(0).toStdString();
        else
            EXPECT_EQ(lines, QList<QByteArray>{c.requestLine});
    }
}

// Over TLS a body is complete by its length, its last chunk or the server's close_notify.
// A bare end of the TCP stream may be a cut made by anyone on the way: a body that only
// that end delimits is no answer, while one complete by its own framing still is.
TEST(FetchBlocking, TlsBodyEndedWithoutCloseNotifyIsNoAnswer)
{
    using Length = Reply::Length;
    struct Case {
        const char* name;
        Length length;
        bool closeNotify;
        bool answer;
    };
    const Case cases[] = {
        {"until close, close_notify", Length::UntilClose, true, true},
        {"until close, no close_notify", Length::UntilClose, false, false},
        {"length, no close_notify", Length::Announced, false, true},
        {"chunked, no close_notify", Length::Chunked, false, true},
    };
    TrustTestAuthority trust;
    TestHttpServer server(TestHttpServer::Scheme::Https);
    const QByteArray body(100000, 's');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = Reply::ok(body);
        reply.length = c.length;
        reply.closeNotify = c.closeNotify;
        const QByteArray target = "/case/" + QByteArray(c.name).toPercentEncoding();
        server.script(target, {reply});
        const DownloadResult result = get(server, target);
        if (c.answer) {
            EXPECT_EQ(result.outcome, Outcome::Finished) << result.errorText.toStdString();
            EXPECT_EQ(result.body, body);
        } else {
            EXPECT_EQ(result.outcome, Outcome::TransportError);
            EXPECT_NE(result.errorCode, 0);
            EXPECT_TRUE(result.body.isEmpty());
        }
    }
    EXPECT_TRUE(server.awaitAllClosed());
}

// Names under ".invalid" never resolve (the built-in service hosts carry it until a build
// names real ones): such a request ends at once as a failed look-up ends, before any
// resolver or proxy hears of it. The loopback proxy stands in for the network; a name
// that only resembles one still goes out to it.
TEST(FetchBlocking, InvalidDomainIsAnsweredWithoutALookUp)
{
    LoopbackProxy proxy;
    const ScopedEnvironment env{{"http_proxy", proxy.url()}, {"https_proxy", proxy.url()}, {"all_proxy", {}},
                                {"no_proxy", {}}};
    for (const char* url : {"http://anything.scrutor.invalid/", "https://update.scrutor.invalid:8443/db",
                            "http://ANYTHING.Invalid./x", "http://invalid/"}) {
        SCOPED_TRACE(url);
        DownloadRequest r;
        r.url = QUrl(QString::fromLatin1(url));
        const DownloadResult result = platform::fetchBlocking(r);
        EXPECT_EQ(result.outcome, Outcome::TransportError);
        EXPECT_EQ(result.errorCode, QNetworkReply::HostNotFoundError);
        EXPECT_EQ(result.errorText, QCoreApplication::translate("QAbstractSocket", "Host not found"));
        EXPECT_TRUE(result.body.isEmpty());
    }
    EXPECT_TRUE(proxy.requestLines().isEmpty()) << proxy.requestLines().value(0).toStdString();

    DownloadRequest near;
    near.url = QUrl(QStringLiteral("http://scrutor.invalidx/db"));
    near.inactivityTimeoutMs = 20000;
    platform::fetchBlocking(near);
    EXPECT_EQ(proxy.requestLines(), QList<QByteArray>{"GET http://scrutor.invalidx/db HTTP/1.1"});
}

namespace {

// All of a literal's bytes, NULs included.
template <size_t N>
QByteArray withNul(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

} // namespace

// What a server frames badly, codes or says with a NUL byte never counts as an answer;
// what is framed right does, a zero-padded chunk size too. What libcurl read is what
// counts: a status line or header line that the checks would read otherwise is refused,
// as is a head cut before its blank line, and only the origin's close_notify makes a
// body ended by the stream whole. No text holds a proxy's password. (The bytes of each
// case are sent as they are, then the connection closes, over HTTP and over HTTPS.)
TEST(FetchBlocking, FramingIsStrictAndCodingsAreRefused)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray gzipHello("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00\x86\xa6\x10\x36\x05\x00\x00\x00", 25);
    const QByteArray sealed(100000, 's');
    const QByteArray secret = "S3cretPw";
    enum class Via { Direct, HttpsProxy, ProxyWithPassword, ProxyWithPasswordNoScheme, ProxyWithAtInPassword,
                     ProxyWithAtInBoth };
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QByteArray> body; // the answer, or none: a transport error
        bool closeNotify = true;        // over HTTPS
        bool httpsOnly = false;
        Via via = Via::Direct;
        int status = 0; // of the answer, when not that of the bytes
    };
    const Case cases[] = {
        // Framed right.
        {"length", ok + "Content-Length: 5\r\n\r\nhello", QByteArray("hello")},
        {"chunked", chunked + "5\r\nhello\r\n0\r\n\r\n", QByteArray("hello")},
        {"chunk extension", chunked + "5;a=b\r\nhello\r\n0\r\n\r\n", QByteArray("hello")},
        {"16-digit chunk size", chunked + "0000000000000005\r\nhello\r\n0\r\n\r\n", QByteArray("hello")},
        {"identity coding", ok + "Content-Encoding: identity\r\nContent-Length: 5\r\n\r\nhello", QByteArray("hello")},
        // A NUL byte ends no number.
        {"NUL in a length", ok + withNul("Content-Length: 5\0 00000\r\n\r\n") + QByteArray(10000, 'x'), std::nullopt},
        {"NUL between digits", ok + withNul("Content-Length: 1\0" "0\r\n\r\n") + QByteArray(10, 'x'), std::nullopt},
        {"NUL in a chunk size", chunked + withNul("1\0ff\r\n") + QByteArray(255, 'y') + "\r\n0\r\n\r\n", std::nullopt},
        {"NUL in a header", ok + withNul("X-A: a\0b\r\nContent-Length: 5\r\n\r\nhello"), std::nullopt},
        // Codings are neither decoded nor passed on as the body.
        {"gzip, chunked", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"chunked, gzip", ok + "Transfer-Encoding: chunked, gzip\r\n\r\n5\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"unknown transfer coding", ok + "Transfer-Encoding: foo, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"gzip content", ok + "Content-Encoding: gzip\r\nContent-Length: 25\r\n\r\n" + gzipHello, std::nullopt},
        {"empty gzip content", ok + "Content-Encoding: gzip\r\nContent-Length: 0\r\n\r\n", std::nullopt},
        // Lenient framing.
        {"signed length", ok + "Content-Length: +10\r\n\r\n0123456789", std::nullopt},
        {"two lengths in one", ok + "Content-Length: 5 5\r\n\r\nhello", std::nullopt},
        {"lengths that differ", ok + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", std::nullopt},
        {"signed chunk size", chunked + "+5\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"0x chunk size", chunked + "0x5\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"17-digit chunk size", chunked + "00000000000000005\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"xchunked", ok + "Transfer-Encoding: xchunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", std::nullopt},
        {"HTTP/1.9", "HTTP/1.9 200 OK\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        {"HTTP/1.x", "HTTP/1.x 200 OK\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        // A status line is exactly "HTTP/1.x DDD".
        {"lower-case version, 404", "http/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        {"lower-case version, 500", "http/1.1 500\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        {"HTTP/x", "HTTP/x 404 Not Found\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        {"HTTP/2 on HTTP/1.1", "HTTP/2 200\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        {"101 as the answer", "HTTP/1.1 101 Switching Protocols\r\n\r\nhello", std::nullopt},
        // A head ends with its blank line.
        {"status line only", ok, std::nullopt},
        {"head without its blank line", ok + "Content-Type: text/plain\r\nX-A: b\r\n", std::nullopt},
        // Header lines the checks would read otherwise than libcurl, ended without close_notify.
        {"blank before the colon", ok + "Content-Length : 100\r\n\r\n" + QByteArray(10, 'x'), std::nullopt, false},
        {"blank before the name", ok + "X-A: b\r\n Content-Length: 100\r\n\r\n" + QByteArray(10, 'x'), std::nullopt,
         false},
        {"chunked with a blank before the colon", ok + "Transfer-Encoding : chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         std::nullopt, false},
        {"lower-case status after an interim answer with a length",
         "HTTP/1.1 100 Continue\r\nContent-Length: 100\r\n\r\nhttp/1.1 200 OK\r\n\r\n" + QByteArray(100, 'x'), std::nullopt,
         false},
        {"folded Content-Length", ok + "Content-Length: 1\r\n 0\r\n\r\n0123456789", std::nullopt},
        {"empty header name", ok + ": x\r\nContent-Length: 5\r\n\r\nhello", std::nullopt},
        // Redirects as libcurl follows them, 300 and 305 too; none without a place to go.
        {"300 is followed", "HTTP/1.1 300 Multiple Choices\r\nLocation: /landed\r\nContent-Length: 6\r\n\r\nchoose",
         QByteArray("landed"), true, false, Via::Direct, 200},
        {"305 is followed", "HTTP/1.1 305 Use Proxy\r\nLocation: /landed\r\nContent-Length: 5\r\n\r\nproxy",
         QByteArray("landed"), true, false, Via::Direct, 200},
        {"redirect with a cut head", "HTTP/1.1 302 Found\r\nLocation: /landed\r\n", std::nullopt},
        {"redirect with a blank before a colon", "HTTP/1.1 302 Found\r\nLocation: /landed\r\nContent-Length : 0\r\n\r\n",
         std::nullopt},
        {"302 without a place", "HTTP/1.1 302 Found\r\nLocation:\r\nContent-Length: 0\r\n\r\n", std::nullopt},
        // Framing that never reaches the body is bounded like a head.
        {"chunk extension without end", chunked + "5;" + QByteArray(4 << 20, 'e') + "\r\nhello\r\n0\r\n\r\n", std::nullopt},
        // Through an HTTPS proxy, the proxy's close_notify is not the origin's.
        {"cut through an HTTPS proxy", ok + "\r\n" + sealed, std::nullopt, false, true, Via::HttpsProxy},
        {"whole through an HTTPS proxy", ok + "\r\n" + sealed, sealed, true, true, Via::HttpsProxy},
        // A proxy's password reaches no text.
        {"proxy URL with a password", ok + "Content-Length: 5\r\n\r\nhello", std::nullopt, true, false,
         Via::ProxyWithPassword},
        {"proxy with a password, no scheme", ok + "Content-Length: 5\r\n\r\nhello", std::nullopt, true, false,
         Via::ProxyWithPasswordNoScheme},
        {"proxy with an @ in its password", ok + "Content-Length: 5\r\n\r\nhello", std::nullopt, true, false,
         Via::ProxyWithAtInPassword},
        {"proxy with an @ in its user and password", ok + "Content-Length: 5\r\n\r\nhello", std::nullopt, true, false,
         Via::ProxyWithAtInBoth},
    };
    // No part of a proxy's user information reaches a text or the log.
    const QList<QByteArray> hidden{secret, "puser", "Sec@", "Tail9", "pu@ser"};
    TrustTestAuthority trust;
    TestProxy tlsProxy(TestProxy::Answer::Tunnel, TestHttpServer::Scheme::Https);
    const QByteArray badProxy = "http://puser:" + secret + "@127.0.0.1:99999";
    const QByteArray atInPassword = "http://puser:Sec@Tail9@127.0.0.1:99999";
    const QByteArray atInBoth = "http://pu@ser:Sec@Tail9@127.0.0.1:99999";
    platform::LogCapture log;
    for (const auto scheme : {TestHttpServer::Scheme::Http, TestHttpServer::Scheme::Https}) {
        const bool https = scheme == TestHttpServer::Scheme::Https;
        TestHttpServer server(scheme);
        server.script("/landed", {Reply::ok("landed")});
        for (const Case& c : cases) {
            if (c.httpsOnly && !https)
                continue;
            SCOPED_TRACE(std::string(c.name) + (https ? " https" : " http"));
            const QByteArray proxy = c.via == Via::HttpsProxy ? tlsProxy.url()
                                   : c.via == Via::ProxyWithPassword ? badProxy
                                   : c.via == Via::ProxyWithPasswordNoScheme ? badProxy.mid(7)
                                   : c.via == Via::ProxyWithAtInPassword ? atInPassword
                                   : c.via == Via::ProxyWithAtInBoth ? atInBoth : QByteArray();
            const ScopedEnvironment env{{"http_proxy", proxy}, {"https_proxy", proxy}, {"all_proxy", {}}, {"no_proxy", {}}};
            const QByteArray target = "/case/" + QByteArray(c.name).toPercentEncoding();
            Reply reply = Reply::rawBytes(c.bytes);
            reply.closeNotify = c.closeNotify;
            server.script(target, {reply});
            const DownloadResult result = get(server, target);
            if (c.body) {
                EXPECT_EQ(result.outcome, Outcome::Finished) << result.errorText.toStdString();
                EXPECT_EQ(result.httpStatus, c.status ? c.status : c.bytes.mid(9, 3).toInt());
                EXPECT_EQ(result.body, *c.body);
            } else {
                EXPECT_EQ(result.outcome, Outcome::TransportError) << result.body.left(100).toStdString();
                EXPECT_NE(result.errorCode, 0);
                EXPECT_TRUE(result.body.isEmpty());
            }
            for (const QByteArray& h : hidden)
                EXPECT_FALSE(result.errorText.contains(QString::fromLatin1(h))) << result.errorText.toStdString();
        }
        // The request says that only the identity coding is taken.
        EXPECT_TRUE(server.requests().value(0).head.contains("Accept-Encoding: identity"));
        EXPECT_TRUE(server.awaitAllClosed());
    }
    for (const QByteArray& h : hidden)
        EXPECT_FALSE(log.contains(QString::fromLatin1(h))) << log.messages().join(QLatin1Char('\n')).toStdString();
}

namespace {

// Runs `action` on a thread of its own unless dismissed within `ms` (scaled): the way
// out for a test whose thread is held where it never should be.
class HangGuard {
public:
    HangGuard(int ms, std::function<void()> action)
        : m_thread([this, ms, action = std::move(action)] {
              std::unique_lock lock(m_mutex);
              if (!m_wake.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(ms)), [this] { return m_dismissed; })) {
                  m_fired = true;
                  action();
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_dismissed = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool fired() const { return m_fired.load(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dismissed = false;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

// A name look-up that holds on until released, then fails without asking anyone.
class HeldLookUp {
public:
    HeldLookUp()
    {
        platform::setLookUpHookForTesting([s = m_state] {
            s->entered = true;
            std::unique_lock lock(s->mutex);
            s->wake.wait(lock, [&] { return s->released; });
            return false;
        });
    }
    ~HeldLookUp()
    {
        release();
        platform::setLookUpHookForTesting({});
    }
    HeldLookUp(const HeldLookUp&) = delete;
    HeldLookUp& operator=(const HeldLookUp&) = delete;

    void release()
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->released = true;
        }
        m_state->wake.notify_all();
    }
    bool entered() const { return m_state->entered.load(); }
    bool released() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->released;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        std::atomic<bool> entered{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace

// Whatever libcurl is doing (reading a proxy's refusal that never ends, a proxy's head
// that trickles, a name look-up that holds on), the asking thread's loop keeps turning;
// an abort, the request's own limit and the object's deletion end the request there at
// once, the look-up still held, and the proxy's connection closes.
TEST(Download, TheAskingThreadTurnsWhateverLibcurlIsDoing)
{
    enum class Busy { ProxyFloods, ProxyTrickles, LookUpHeld };
    enum class End { Abort, Limit, Destroyed };
    struct Case {
        const char* name;
        Busy busy;
    };
    const Case cases[] = {
        {"proxy refuses without end", Busy::ProxyFloods},
        {"proxy trickles its head", Busy::ProxyTrickles},
        {"name look-up held", Busy::LookUpHeld},
    };
    for (const Case& c : cases)
    for (const End end : {End::Abort, End::Limit, End::Destroyed}) {
        SCOPED_TRACE(std::string(c.name) + (end == End::Abort ? ", aborted" : end == End::Limit ? ", its limit" : ", destroyed"));
        std::optional<TestProxy> proxy;
        std::optional<HeldLookUp> lookUp;
        if (c.busy == Busy::LookUpHeld)
            lookUp.emplace();
        else
            proxy.emplace(c.busy == Busy::ProxyFloods ? TestProxy::Answer::EndlessRefusal : TestProxy::Answer::TrickledHead);
        const QByteArray proxyUrl = proxy ? proxy->url() : QByteArray();
        const ScopedEnvironment env{{"http_proxy", {}}, {"https_proxy", proxyUrl}, {"all_proxy", {}}, {"no_proxy", {}}};
        HangGuard guard(60000, [&] {
            if (proxy)
                proxy->stop();
            if (lookUp)
                lookUp->release();
        });
        const auto busy = [&] {
            if (lookUp)
                return lookUp->entered();
            return proxy->bytesSent() >= (c.busy == Busy::ProxyFloods ? 1024 * 1024 : 20 * 64);
        };

        DownloadRequest r;
        r.url = proxy ? QUrl(QStringLiteral("https://127.0.0.1:%1/db").arg(TestHttpServer::refusingPort()))
                      : QUrl(QStringLiteral("http://held.scrutor.test/db"));
        r.inactivityTimeoutMs = testtime::guardMs(60000);
        if (end == End::Limit) {
            // Nothing reaches a callback during the refusal's body; the trickled head is
            // bounded by the connection's time; the held look-up by the deadline.
            r.inactivityTimeoutMs = c.busy == Busy::LookUpHeld ? testtime::guardMs(60000) : 1000;
            r.totalTimeoutMs = c.busy == Busy::LookUpHeld ? 300 : 0;
        }
        int turns = 0;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
        ticker.start();
        QList<DownloadResult> results;
        auto download = std::make_unique<platform::Download>();
        QObject::connect(download.get(), &platform::Download::finished,
                         [&results](const DownloadResult& got) { results.append(got); });
        download->start(r);

        if (end == End::Limit) {
            EXPECT_TRUE(testtime::spinUntil([&] { return !results.isEmpty(); }, 60000));
            EXPECT_EQ(results.value(0).outcome, Outcome::TimedOut) << results.value(0).errorText.toStdString();
            EXPECT_GT(turns, 0);
        } else {
            EXPECT_TRUE(testtime::spinUntil(busy, 60000));
            // The loop turns while libcurl stays busy.
            const int before = turns;
            const qint64 sent = proxy ? proxy->bytesSent() : 0;
            EXPECT_TRUE(testtime::spinUntil([&] { return turns >= before + 5 && (!proxy || proxy->bytesSent() > sent); }, 60000))
                << "the loop stood still";
            EXPECT_TRUE(results.isEmpty());
            if (end == End::Abort) {
                const qsizetype already = results.size();
                download->abort();
                EXPECT_EQ(results.size(), already + 1); // at once, from abort() itself
                EXPECT_EQ(results.value(already).outcome, Outcome::Cancelled);
            } else {
                download.reset();
            }
        }
        if (lookUp)
            EXPECT_FALSE(lookUp->released()) << "the request ended only once the look-up gave up";
        EXPECT_FALSE(guard.fired()) << "the asking thread was held";
        download.reset();
        QCoreApplication::processEvents();
        EXPECT_LE(results.size(), 1);
        if (lookUp)
            lookUp->release();
        if (proxy)
            EXPECT_TRUE(proxy->awaitAllClosed()) << "the proxy's connection stayed open";
    }
}

namespace {

// What the process holds: threads, address space and open files.
struct ProcessFigures {
    int threads = 0;
    qint64 vmKiB = 0;
    int files = 0;
};

ProcessFigures processFigures()
{
    ProcessFigures f;
    f.threads = int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    f.files = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                f.vmKiB = line.mid(7).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return f;
}

// Names under "held.test" asked in a child process that holds its look-ups: a name server
// that never answers. The look-up never ends (nothing is asked of anyone); every other
// name goes to the system's resolver.
std::atomic<bool> g_holdLookUps{false};
std::atomic<int> g_heldLookUps{0};

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
    using Real = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (g_holdLookUps.load() && node && QByteArray(node).endsWith(".held.test")) {
        ++g_heldLookUps;
        for (;;)
            ::pause();
    }
    return real(node, service, hints, res);
}

// A request's thread ends with its request and is joined without the asking thread
// waiting for it: many requests (run together, as several windows may start them) leave
// no more threads, address space or open sockets than the first ones did.
TEST(Download, ManyRequestsLeaveNoThreadsMemoryOrSocketsBehind)
{
    TestHttpServer server;
    // Answered a moment later, so that the requests of a round are all under way at once.
    Reply reply = Reply::ok("db");
    reply.delayMs = 200;
    server.script("/db", {reply});
    constexpr int kTogether = 100;
    const auto runTogether = [&server](int count) {
        std::vector<std::unique_ptr<platform::Download>> downloads;
        int finished = 0;
        int answered = 0;
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<platform::Download>();
            QObject::connect(d.get(), &platform::Download::finished, d.get(), [&](const DownloadResult& r) {
                ++finished;
                answered += r.finished() && r.body == "db" ? 1 : 0;
            });
            DownloadRequest r;
            r.url = QUrl(server.baseUrl() + QStringLiteral("/db"));
            r.inactivityTimeoutMs = 60000;
            d->start(r);
            downloads.push_back(std::move(d));
        }
        EXPECT_TRUE(testtime::spinUntil([&] { return finished == count; }, 120000));
        EXPECT_EQ(answered, count);
    };
    const ProcessFigures start = processFigures();
    // The first ones make what is kept for the life of the process (the allocator's
    // arenas, the registry's own thread); one more request on its own after them.
    runTogether(kTogether);
    runTogether(1);
    ASSERT_TRUE(testtime::spinUntil([&] { return processFigures().threads <= start.threads + 1; }, 30000));
    ASSERT_TRUE(server.awaitAllClosed());
    const ProcessFigures before = processFigures();

    for (int round = 0; round < 3; ++round)
        runTogether(kTogether);
    ASSERT_TRUE(server.awaitAllClosed());
    EXPECT_TRUE(testtime::spinUntil([&] { return processFigures().threads <= before.threads; }, 30000))
        << processFigures().threads << " threads, " << before.threads << " before";
    EXPECT_TRUE(testtime::spinUntil([&] { return processFigures().files <= before.files; }, 30000))
        << processFigures().files << " open files, " << before.files << " before";
    // A thread's stack alone is 8 MiB of address space: what was not joined shows.
    EXPECT_TRUE(testtime::spinUntil([&] { return processFigures().vmKiB <= before.vmKiB + 64 * 1024; }, 30000))
        << (processFigures().vmKiB - before.vmKiB) / 1024 << " MiB more address space";
}

// The child's side of the test below: not a test of its own (a start of this program
// runs it). Its request is aborted while the name look-up never answers; then it returns
// from main. The request's thread has ended by then: only the resolver's thread is left
// to the look-up.
TEST(DownloadQuit, DISABLED_AbortsDuringAHeldLookUp)
{
    {
        // The registry's own thread is there before the count.
        DownloadRequest warm;
        warm.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(TestHttpServer::refusingPort()));
        platform::fetchBlocking(warm);
    }
    const int before = processFigures().threads;
    g_holdLookUps = true;
    platform::Download download;
    DownloadRequest r;
    r.url = QUrl(QStringLiteral("http://update.held.test/db"));
    r.inactivityTimeoutMs = 600000;
    download.start(r);
    ASSERT_TRUE(testtime::spinUntil([] { return g_heldLookUps.load() > 0; }, 60000));
    download.abort();
    EXPECT_TRUE(testtime::spinUntil([&] { return processFigures().threads <= before + 1; }, 30000))
        << processFigures().threads - before << " threads more than before the request";
    std::printf("aborted\n");
    std::fflush(stdout);
}

// A quit never waits for a name server: a program whose request was aborted during a
// look-up that never answers ends as soon as it returns from main, the look-up still held.
TEST(DownloadQuit, AProgramEndsAtOnceWhileALookUpIsHeld)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=DownloadQuit.DISABLED_AbortsDuringAHeldLookUp")});
    ASSERT_TRUE(child.waitForStarted(testtime::guardMs(60000)));
    QByteArray out;
    ASSERT_TRUE(testtime::spinUntil([&] {
        child.waitForReadyRead(50);
        out += child.readAllStandardOutput();
        return out.contains("aborted\n") || child.state() == QProcess::NotRunning;
    }, 120000)) << out.toStdString();
    QElapsedTimer clock;
    clock.start();
    // The look-up is held for good: a program that waited for it would never end.
    const bool ended = child.waitForFinished(testtime::guardMs(60000));
    const qint64 exitMs = clock.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished(testtime::guardMs(60000));
    }
    out += child.readAllStandardOutput();
    EXPECT_TRUE(ended) << "still running " << exitMs << " ms after the abort";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    RecordProperty("exit_ms", std::to_string(exitMs));
}
