// The start-up date check: the rule on every kind of reply, and real requests against
// a loopback server (plain HTTP in place of HTTPS), time-out included.
#include "agent/windows/ChecklistDateCheck.h"
#include "platform/Download.h"
#include "platform/Log.h"
#include "support/TestHttpServer.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The file date the replies are measured against. Its fourteen digits run from year to second, so
// for texts of this length the order of the text is also the order in time.
const QString kFileVersion = QStringLiteral("20240301120000");

// One row of the rule's table. The name also becomes part of the generated test's name, so it has
// to be unique and made of letters and digits only.
struct ReplyCase {
    const char* name;
    int errorCode;
    int status;
    QByteArray body;
    bool alert;
    const char* logged; // a fragment the check logs; empty: none checked
};

// GoogleTest finds this printer by argument lookup, so it has to stay in the same namespace as
// ReplyCase. Without it a failing row would be shown as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}


class DateRule : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DateRule, AlertsOnlyForANewerDateText)
{
    const ReplyCase& c = GetParam();
    // The capture has to exist before the rule runs, as the messages are looked up in it
    // afterwards.
    platform::LogCapture log;
    ChecklistDateCheck::Reply r;
    r.errorCode = c.errorCode;
    // Each row carries this text, but only the row with a nonzero error code expects to find it in
    // the log.
    r.errorText = QStringLiteral("Connection refused");
    r.status = c.status;
    r.body = c.body;
    EXPECT_EQ(ChecklistDateCheck::serverIsNewer(r, kFileVersion), c.alert);
    if (*c.logged)
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.messages().join(QLatin1Char('\n')).toStdString();
}

// An alert needs a status of 200, a JSON object whose DATE is a text, the same length as the
// file's date and a strictly later value; an equal date stays silent. The first two rows send the
// same reply because a row can check only one log fragment. The closing lambda names each test
// after its row.
INSTANTIATE_TEST_SUITE_P(
    Replies, DateRule,
    ::testing::Values(
        ReplyCase{"newer", 0, 200, R"({"DATE":"20240302000000"})", true,
                  "server's checklist date > file's checklist date"},
        ReplyCase{"newerLogsDate", 0, 200, R"({"DATE":"20240302000000"})", true,
                  "[checklist data request task] date: 20240302000000"},
        ReplyCase{"equal", 0, 200, R"({"DATE":"20240301120000"})", false, "date: 20240301120000"},
        ReplyCase{"older", 0, 200, R"({"DATE":"20240101000000"})", false, ""},
        // A shorter date is not compared, however large it reads.
        ReplyCase{"shorter", 0, 200, R"({"DATE":"99999999"})", false, ""},
        ReplyCase{"longer", 0, 200, R"({"DATE":"202403020000001"})", false, ""},
        ReplyCase{"status404", 0, 404, R"({"DATE":"20240302000000"})", false,
                  "[checklist data request task] status code: 404"},
        ReplyCase{"transportError", 1, 0, "", false, "[checklist data request task] error(1): Connection refused"},
        ReplyCase{"emptyBody", 0, 200, "", false, ""},
        ReplyCase{"notJson", 0, 200, "<html>", false, ""},
        ReplyCase{"jsonNull", 0, 200, "null", false, ""},
        ReplyCase{"array", 0, 200, R"(["20240302000000"])", false, "no DATE text"},
        ReplyCase{"dateNumber", 0, 200, R"({"DATE":20240302000000})", false, "no DATE text"},
        ReplyCase{"noDate", 0, 200, R"({"OTHER":"x"})", false, "no DATE text"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(ChecklistDateCheck, AsksOnlyAboutFourteenCharacterVersions)
{
    EXPECT_TRUE(ChecklistDateCheck::asksServer(kFileVersion));
    // Thirteen characters, one short of the length that is asked about.
    EXPECT_FALSE(ChecklistDateCheck::asksServer(QStringLiteral("2024030112000")));
    EXPECT_FALSE(ChecklistDateCheck::asksServer(QString()));
}

TEST(ChecklistDateCheck, RequestGoesToTheChecklistServerOverHttps)
{
    // The server text may carry a port, which has to come through unchanged between the scheme and
    // the path.
    EXPECT_EQ(ChecklistDateCheck::requestUrl(QStringLiteral("lists.example:8443")).toString(),
              QStringLiteral("https://lists.example:8443/cmmn/checklistDate.nis?CHECKLIST_TYPE=4"));
}

// One request against the loopback server; answers whether `newer` ran.
bool ask(const TestHttpServer& server, int timeoutMs = 10000)
{
    ChecklistDateCheck check;
    check.setTimeoutForTesting(timeoutMs);
    QEventLoop loop;
    // Remembers an end that comes while start() is still running. Quitting a loop that has not
    // started has no effect, so exec() would then wait for the watchdog.
    bool finished = false;
    QObject::connect(&check, &ChecklistDateCheck::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The loop is the timer's context object, so a watchdog still pending when this function
    // returns is dropped along with the loop.
    QTimer::singleShot(testtime::guardMs(60000), &loop, &QEventLoop::quit); // watchdog only
    bool newer = false;
    // The callback writes to a local variable, so it must have run by the time the loop ends, when
    // the result is returned.
    check.start(QUrl(server.baseUrl() + ChecklistDateCheck::kRequestPath), kFileVersion, [&] { newer = true; });
    if (!finished)
        loop.exec();
    // Fails when the watchdog, and not the check, ended the loop.
    EXPECT_TRUE(finished);
    return newer;
}

TEST(ChecklistDateCheck, LoopbackNewerDateRunsTheAlertAndSendsThePath)
{
    TestHttpServer server;
    // The date is ten months later than kFileVersion and has the same length, so it must raise the
    // alert.
    server.setFallback(TestHttpServer::Reply::ok(R"({"DATE":"20250101000000"})"));
    ASSERT_TRUE(server.isListening());
    EXPECT_TRUE(ask(server));
    // Exactly one request is expected: the check neither repeats it nor asks anything else first.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().head.startsWith("GET /cmmn/checklistDate.nis?CHECKLIST_TYPE=4 HTTP/1.1"));
}

TEST(ChecklistDateCheck, LoopbackFailuresAreIgnored)
{
    // The status 500 reply carries a newer date on purpose, to show that the status is judged
    // before the body. The last reply holds the file's own date, which is valid but not newer.
    for (const TestHttpServer::Reply& reply :
         {TestHttpServer::Reply::withStatus(500, R"({"DATE":"20250101000000"})"), TestHttpServer::Reply::ok(""),
          TestHttpServer::Reply::ok(R"([1,2])"), TestHttpServer::Reply::ok(R"({"DATE":20250101000000})"),
          TestHttpServer::Reply::ok(R"({"DATE":"20240301120000"})")}) {
        TestHttpServer server;
        server.setFallback(reply);
        EXPECT_FALSE(ask(server)) << reply.body.constData();
    }
}

TEST(ChecklistDateCheck, LoopbackTimeOutIsLoggedAndIgnored)
{
    TestHttpServer server;
    server.setFallback(TestHttpServer::Reply::hanging());
    platform::LogCapture log;
    QElapsedTimer timer;
    timer.start();
    // The server never answers, so only the check's own limit of 300 ms can end the request. The
    // watchdog in ask() is set far later, and ask() fails if it was needed.
    EXPECT_FALSE(ask(server, 300));
    EXPECT_TRUE(log.contains(QStringLiteral("[checklist data request task] error(")));
}

// The answer is read up to 64 KiB and the whole request ends within its time-out: a
// longer, endless or trickling answer is a logged failure, and the check, which lives
// on, closes the connection at once.
TEST(ChecklistDateCheck, OversizeEndlessOrTricklingAnswersFail)
{
    using Reply = TestHttpServer::Reply;
    using Length = Reply::Length;
    // A valid newer date that the first two cases pad with blanks. JSON allows white space after
    // the value, so the text stays readable and the length alone decides: 65536 bytes raise the
    // alert, 65537 are an error.
    const QByteArray newer = R"({"DATE":"20250101000000"})";
    // Slowed down, the endless answer reaches the 1000 ms time-out before it reaches the size cap.
    // That is why this case expects error -1001 where the other failures expect -1103.
    Reply trickle = Reply::flood(TestHttpServer::kEndless, Length::Chunked);
    trickle.trickleMs = 50;
    // A null logged text means that the case succeeds and no message is looked for.
    struct Case {
        const char* name;
        Reply reply;
        bool newer;
        const char* logged;
    };
    const Case cases[] = {
        {"exactly 64 KiB", Reply::ok(newer + QByteArray(64 * 1024 - newer.size(), ' ')), true, nullptr},
        {"one byte more", Reply::ok(newer + QByteArray(64 * 1024 + 1 - newer.size(), ' ')), false, "error(-1103)"},
        {"1 GiB chunked", Reply::flood(1ll << 30, Length::Chunked), false, "error(-1103)"},
        {"endless, ended by closing", Reply::flood(TestHttpServer::kEndless, Length::UntilClose), false, "error(-1103)"},
        {"trickle", trickle, false, "error(-1001)"},
        {"endless header lines", Reply::endlessHead(Reply::Head::EndlessLines), false, "error(-1103)"},
        {"endless status line", Reply::endlessHead(Reply::Head::EndlessStatus), false, "error(-1103)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps the connections and byte counts checked below from
        // mixing with those of an earlier case.
        TestHttpServer server;
        server.setFallback(c.reply);
        ChecklistDateCheck check;
        check.setTimeoutForTesting(1000);
        platform::LogCapture log;
        QEventLoop loop;
        QObject::connect(&check, &ChecklistDateCheck::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(testtime::guardMs(60000), &loop, &QEventLoop::quit); // watchdog only
        bool told = false;
        QElapsedTimer clock;
        clock.start();
        check.start(QUrl(server.baseUrl() + ChecklistDateCheck::kRequestPath), kFileVersion, [&] { told = true; });
        loop.exec();
        // The bound lies well under the watchdog's 60000, so a check that hung until the watchdog
        // fired fails here.
        EXPECT_LT(clock.elapsed(), testtime::guardMs(10000));
        EXPECT_FALSE(check.isRunning());
        EXPECT_EQ(told, c.newer);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QStringLiteral("[checklist data request task] ") + QLatin1String(c.logged)))
                << log.messages().join(u'\n').toStdString();
        }
        // The check is still in scope at this point, so its destructor cannot be what closed the
        // connection.
        EXPECT_TRUE(server.awaitAllClosed()) << "the connection stayed open";
        for (const TestHttpServer::Connection& conn : server.connections()) {
            // The server counts what it sent, which includes data held in socket buffers that the
            // check never read. The bounds are therefore much wider than the 64 KiB cap, yet far
            // below the 1 GiB that the largest finite answer would send.
            EXPECT_LT(conn.bodyBytesSent, 64ll * 1024 * 1024) << "the answer was taken in whole";
            EXPECT_LT(conn.headBytesSent, 16ll * 1024 * 1024) << "the head was read on past its cap";
        }
    }
}

// A server that takes the connection but never completes TLS, or speaks plain HTTP on
// the port: the check fails within its time and its socket is closed then, not later.
TEST(ChecklistDateCheck, AHandshakeThatNeverCompletesClosesItsSocket)
{
    // With the test server's authority accepted, an unknown certificate cannot be the reason for
    // the failure; only the handshake is left.
    platform::setTrustedAuthoritiesForTesting(TestHttpServer::testAuthority());
    for (const auto handshake : {TestHttpServer::Handshake::Never, TestHttpServer::Handshake::PlainHttp}) {
        SCOPED_TRACE(handshake == TestHttpServer::Handshake::Never ? "no handshake" : "plain HTTP");
        TestHttpServer server(TestHttpServer::Scheme::Https);
        // Has to be set before the check starts, because the connection is made right after that.
        server.setHandshake(handshake);
        ChecklistDateCheck check; // lives on, as the agent's does
        check.setTimeoutForTesting(300);
        bool finished = false;
        QObject::connect(&check, &ChecklistDateCheck::finished, &check, [&] { finished = true; });
        bool told = false;
        check.start(QUrl(server.baseUrl() + ChecklistDateCheck::kRequestPath), kFileVersion, [&] { told = true; });
        // Runs the event loop until the signal has set the flag. The assertion stops the test here
        // on a hang, as the checks below only make sense once the request has ended.
        ASSERT_TRUE(testtime::spinUntil([&] { return finished; }, 30000));
        EXPECT_FALSE(told);
        EXPECT_FALSE(check.isRunning());
        // A failed handshake must not lead to a second attempt.
        EXPECT_EQ(server.connections().size(), 1);
        EXPECT_TRUE(server.awaitAllClosed(testtime::guardMs(5000))) << "the socket stayed open";
    }
    // The authorities are set for the whole process, so they are cleared again before other tests
    // run.
    platform::setTrustedAuthoritiesForTesting({});
}

} // namespace
