// The bundle's updater operations that the protocol does not reach, tested from the
// sources the bundle is built from: the version file from the fallback host (type 0)
// and the Windows package list from the update host.
#include "ledgerpull/UpdateWindowController.h"

#include "data/PXUserDefaults.h"
#include "data/ServerAddresses.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "support/DownloadFixtures.h"
#include "support/TestHttpServer.h"
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace downloadfixture;
using Reply = TestHttpServer::Reply;

namespace {

const QByteArray kVersionTarget = "/cmmn/download.nis?type=file&filename=ver.dat";
const QByteArray kWindowsPackageTarget = "/file/keyfile60/package.dat";
const QByteArray kOldVersion = "20200101000000\r\n";

QByteArray oldPackage() { return validBody(DataFileKind::Package, QStringLiteral("20200101000000")); }
QByteArray newPackage() { return validBody(DataFileKind::Package, QStringLiteral("20250505050505")); }

class UpdaterOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        PXUserDefaults::resetForTesting();
        settings = PXUserDefaults::standardUserDefaultsWithisKivoVer(true);
        settings->setObject(server.hostPort(), serverAddresses::fallbackDownloadHostKey());
        settings->setObject(server.hostPort(), serverAddresses::updateHostKey());
        ASSERT_TRUE(fixture::writeFile(settings->verFilePath(), kOldVersion));
        ASSERT_TRUE(fixture::writeFile(settings->windowPackageFilePath(), oldPackage()));
        updater.initWithIsKivo(true);
    }

    QString dataFolder() const { return QFileInfo(settings->verFilePath()).path(); }

    TestHttpServer server;
    PXUserDefaults* settings = nullptr;
    // The 60-second and 2-second time-outs stay generous; only a hang is cut short.
    platform::ScopedDelays delays{[](std::chrono::milliseconds d) { return d == 2s ? 300ms : d; }};
    ledgerpull::UpdateWindowController updater;
};

} // namespace

TEST_F(UpdaterOperations, VersionFileAddressIsPort8080OfTheFallbackHostUnlessItNamesAPort)
{
    settings->setObject(QStringLiteral("download.example"), serverAddresses::fallbackDownloadHostKey());
    EXPECT_EQ(updater.addressFor(ledgerpull::UpdateWindowController::VersionFile),
              QStringLiteral("http://download.example:8080/cmmn/download.nis?type=file&filename=ver.dat"));
    // Server mode changes nothing for the version file.
    updater.isWebScrutorCheck();
    settings->setObject(QStringLiteral("127.0.0.1:4321"), serverAddresses::fallbackDownloadHostKey());
    EXPECT_EQ(updater.addressFor(ledgerpull::UpdateWindowController::VersionFile),
              QStringLiteral("http://127.0.0.1:4321/cmmn/download.nis?type=file&filename=ver.dat"));
}

TEST_F(UpdaterOperations, VersionFileIsWrittenWholeOnlyFromAUsableAnswer)
{
    Reply truncated = Reply::ok("20250101000000\r\n");
    truncated.cutAfter = 4;
    struct Case {
        const char* what;
        Reply reply;
        bool replaces;
    };
    const Case cases[] = {
        {"404", Reply::withStatus(404), false},
        {"299", [] { Reply r = Reply::ok("20250101000000\r\n"); r.status = 299; return r; }(), false},
        {"empty body", Reply::ok(QByteArray()), false},
        {"truncated body", truncated, false},
        {"298", [] { Reply r = Reply::ok("20250101000000\r\n"); r.status = 298; return r; }(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fixture::writeFile(settings->verFilePath(), kOldVersion));
        server.script(kVersionTarget, {c.reply});
        const std::optional<QString> error = updater.downloadKeyFile(ledgerpull::UpdateWindowController::VersionFile);
        EXPECT_EQ(!error, c.replaces);
        EXPECT_EQ(readAll(settings->verFilePath()), c.replaces ? QByteArray("20250101000000\r\n") : kOldVersion);
        EXPECT_TRUE(hiddenEntries(dataFolder()).isEmpty());
    }
    EXPECT_EQ(server.targets(), QList<QByteArray>(std::size(cases), kVersionTarget));
}

TEST_F(UpdaterOperations, VersionFileInAReadOnlyFolderIsAFailure)
{
    ReadOnlyFolder readOnly(dataFolder());
    if (!readOnly.active())
        GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
    server.script(kVersionTarget, {Reply::ok("20250101000000\r\n")});
    EXPECT_TRUE(updater.downloadKeyFile(ledgerpull::UpdateWindowController::VersionFile));
    EXPECT_EQ(readAll(settings->verFilePath()), kOldVersion);
}

TEST_F(UpdaterOperations, WindowsPackageListReplacesPackageDatOnlyWithAPackageList)
{
    struct Case {
        const char* what;
        Reply reply;
        bool replaces;
    };
    const Case cases[] = {
        {"HTML page with 200", Reply::ok(htmlPage()), false},
        {"error page with 404", Reply::withStatus(404, htmlPage()), false},
        {"empty body", Reply::ok(QByteArray()), false},
        {"a checklist", Reply::ok(validBody(DataFileKind::CheckList)), false},
        {"a package list", Reply::ok(newPackage()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(fixture::writeFile(settings->windowPackageFilePath(), oldPackage()));
        server.script(kWindowsPackageTarget, {c.reply});
        const std::optional<QString> error = updater.downloadWindowsKeyFiles();
        EXPECT_EQ(!error, c.replaces);
        EXPECT_EQ(readAll(settings->windowPackageFilePath()), c.replaces ? newPackage() : oldPackage());
        EXPECT_TRUE(hiddenEntries(dataFolder()).isEmpty());
    }
    EXPECT_EQ(server.targets(), QList<QByteArray>(std::size(cases), kWindowsPackageTarget));
}

TEST_F(UpdaterOperations, WindowsPackageListGivesUpOnAHangAfterItsShortTimeOut)
{
    server.script(kWindowsPackageTarget, {Reply::hanging()});
    QElapsedTimer clock;
    clock.start();
    const std::optional<QString> error = updater.downloadWindowsKeyFiles();
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("Error(-1001)"))) << error->toStdString();
    EXPECT_LT(clock.elapsed(), testtime::guardMs(30000));
    EXPECT_EQ(readAll(settings->windowPackageFilePath()), oldPackage());
}

// One attempt of a list-server type against a body without length that never ends:
// it stops at the cap, closes the connection, and the file stays as it was.
TEST_F(UpdaterOperations, AnEndlessBodyEndsTheAttemptAtTheCap)
{
    settings->setObject(server.hostPort(), serverAddresses::listServerHostKey());
    const QString path = settings->checkListFilePath();
    const QByteArray old = validBody(DataFileKind::CheckList, QStringLiteral("20200101000000"));
    ASSERT_TRUE(fixture::writeFile(path, old));
    server.script("/scrutor/download/list/check/mac/", {Reply::flood(TestHttpServer::kEndless, Reply::Length::UntilClose)});
    const std::optional<QString> error = updater.downloadKeyFile(ledgerpull::UpdateWindowController::CheckList);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(QStringLiteral("Error(-1103)"))) << error->toStdString();
    EXPECT_EQ(readAll(path), old);
    EXPECT_TRUE(server.awaitAllClosed()) << "the connection stayed open";
    for (const TestHttpServer::Connection& c : server.connections())
        EXPECT_LT(c.bodyBytesSent, platform::kMaxDownloadBytes + 32ll * 1024 * 1024);
}

TEST_F(UpdaterOperations, ListServerRequestsAreLoggedWithTheirTypesLine)
{
    settings->setObject(server.hostPort(), serverAddresses::listServerHostKey());
    struct Case {
        int type;
        QByteArray target;
        Database db;
        QString line;
    };
    const Case cases[] = {
        {1, "/scrutor/download/list/check/mac/", kCheckListDb, QStringLiteral("체크리스트 : ")},
        {2, "/scrutor/download/list/package/mac/", kPackageDb, QStringLiteral("패키지 : ")},
        {3, "/scrutor/download/list/filter/mac/", kFilterDb, QStringLiteral("필터 : ")},
        {4, "/scrutor/download/list/user/mac/", kUserCheckListDb, QStringLiteral("유저 체크리스트 : ")},
        {5, "/scrutor/download/list/font/mac/", kFontListDb, QStringLiteral("폰트리스트 : ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        server.script(c.target, {Reply::ok(validBody(c.db.kind))});
        platform::LogCapture log;
        EXPECT_FALSE(updater.downloadKeyFile(c.type));
        EXPECT_EQ(log.count(c.line + QStringLiteral("http://") + server.hostPort() + QString::fromLatin1(c.target)), 1);
        EXPECT_EQ(readAll((settings->*c.db.path)()), validBody(c.db.kind));
    }

    // The version file has no log line.
    server.script(kVersionTarget, {Reply::ok("20250101000000\r\n")});
    platform::LogCapture log;
    EXPECT_FALSE(updater.downloadKeyFile(ledgerpull::UpdateWindowController::VersionFile));
    EXPECT_FALSE(log.contains(server.hostPort()));
}

TEST_F(UpdaterOperations, ServerModeLogsOnlyTheMainChecklistRequest)
{
    settings->setObject(server.hostPort(), QStringLiteral("WebScrutorIPAddress"));
    updater.isWebScrutorCheck();
    const QByteArray base = "/cmmn/download.nis?type=keyfile&filename=";
    server.script(base + "macchecklist.dat", {Reply::ok(validBody(DataFileKind::CheckList))});
    server.script(base + "macpcklist.dat", {Reply::ok(validBody(DataFileKind::Package))});
    platform::LogCapture log;
    EXPECT_FALSE(updater.downloadKeyFile(1));
    EXPECT_FALSE(updater.downloadKeyFile(2));
    EXPECT_EQ(log.count(QStringLiteral("WebScrutor : http://") + server.hostPort() + QString::fromLatin1(base)
                        + QStringLiteral("macchecklist.dat")),
              1);
    EXPECT_EQ(log.count(QStringLiteral("WebScrutor : ")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("체크리스트 : ")));
    EXPECT_FALSE(log.contains(QStringLiteral("패키지 : ")));
}
