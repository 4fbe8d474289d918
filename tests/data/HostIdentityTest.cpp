/*
 * Checks how the address summary of a host is put together from the order of its network services,
 * its scanned interfaces and an external address fetched over HTTP. The first tests call the
 * parser and the text rules directly; the later ones drive the PXUserDefaults object with a fake
 * interface source and a local HTTP server. That object is shared and starts its request when it
 * is created, so the source, the setting and the timings have to be in place before it is first
 * asked for. It keeps the summary that IPAddress() built, so a case that needs other input resets
 * the object first.
 */
#include "data/HostIdentity.h"
#include "data/PXUserDefaults.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/NetworkInterfaces.h"
#include "platform/SettingsDomain.h"
#include "platform/VolumeInfo.h"
#include "support/TestHttpServer.h"
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>

#include <thread>

using hostid::NetworkService;
using platform::NetworkInterfaceInfo;

namespace {

// Gives empty text when the file cannot be opened. The caller asserts that the text is not empty,
// so a lost fixture shows up as such and not as a parser fault.
QString readFixture(const char* name)
{
    QFile f(QStringLiteral(SCRUTOR_TEST_FIXTURES "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The loopback flag keeps its default; loopback() below sets it. An empty last argument makes an
// interface without a hardware address.
NetworkInterfaceInfo iface(const QString& name, const QString& port, const QStringList& ipv4, const QString& hw)
{
    NetworkInterfaceInfo i;
    i.name = name;
    i.hardwarePort = port;
    i.ipv4Addresses = ipv4;
    i.hardwareAddress = hw;
    return i;
}

NetworkInterfaceInfo loopback()
{
    NetworkInterfaceInfo i = iface("lo", "lo", {"127.0.0.1"}, {});
    i.loopback = true;
    return i;
}

// Counts how often the summary asks for the service listing.
class CountingSource : public platform::FakeNetworkInterfaceSource {
public:
    QString serviceOrderListing() const override
    {
        ++listings;
        return FakeNetworkInterfaceSource::serviceOrderListing();
    }
    // Mutable because the overridden method is const, and atomic because several threads ask for
    // the summary at once.
    mutable std::atomic<int> listings{0};
};

} // namespace

// ---- the listing parser ---------------------------------------------------------------------------

TEST(HostIdentity, ParsesTheServiceOrderListingFixture)
{
    // The list keeps the order of the listing, which later decides the order of the hardware
    // addresses in the summary.
    const QString listing = readFixture("network/service-order.txt");
    ASSERT_FALSE(listing.isEmpty());
    const QList<NetworkService> expected = {
        {"en0", "Wi-Fi"},
        {"bridge0", "Thunderbolt Bridge"},
        {"en5", "USB 10/100/1000 LAN"},
        {"en1", "Ethernet"},   // a disabled service is still listed
        {"", "L2TP"},          // no device
    };
    EXPECT_EQ(PXUserDefaults::deviceName(listing), expected);
    EXPECT_TRUE(PXUserDefaults::deviceName("").isEmpty());
    // Without the comma between port and device the line is not taken as a service.
    EXPECT_TRUE(PXUserDefaults::deviceName("(Hardware Port: Wi-Fi Device: en0)").isEmpty());
}

// The listing made from this machine's interfaces reads back through the same parser.
TEST(HostIdentity, ListingFromInterfacesReadsBack)
{
    // Two of the five must be missing afterwards: the loopback interface, and tun0, whose port
    // text merely repeats its device name. wlan0 and br0 have no address and are listed all the
    // same.
    const QList<NetworkInterfaceInfo> list = {
        loopback(),
        iface("eth0", "Ethernet", {"10.0.0.5"}, "AA:BB:CC:00:00:01"),
        iface("tun0", "tun0", {"10.8.0.2"}, ""), // no hardware port
        iface("wlan0", "Wi-Fi", {}, "AA:BB:CC:00:00:02"),
        iface("br0", "Bridge", {}, "AA:BB:CC:00:00:03"),
    };
    const QList<NetworkService> expected = {{"eth0", "Ethernet"}, {"wlan0", "Wi-Fi"}, {"br0", "Bridge"}};
    EXPECT_EQ(PXUserDefaults::deviceName(platform::serviceOrderListing(list)), expected);
}

TEST(HostIdentity, AddressTextRules)
{
    // Accepts four numbers from 0 to 255 and nothing around them. A leading zero, a blank in front
    // or a line end behind makes the text invalid, so a caller has to trim it first.
    const std::pair<const char*, bool> ipv4[] = {
        {"1.2.3.4", true}, {"255.255.255.255", true}, {"0.0.0.0", true}, {"256.1.1.1", false},
        {"1.2.3", false}, {"1.2.3.4.5", false}, {"01.2.3.4", false}, {"1.2.3.-4", false}, {" 1.2.3.4", false},
        {"1.2.3.4\n", false}, {"a.b.c.d", false}, {"", false}, {"::1", false}, {"<html>1.2.3.4</html>", false},
        {"1..3.4", false}, {"1.2.3.4444", false},
    };
    for (const auto& [text, valid] : ipv4)
        EXPECT_EQ(hostid::isDottedIPv4(QString::fromLatin1(text)), valid) << text;

    // Dashes become colons and letters become capitals. Each of the six parts needs two hex
    // digits, so "0:1:2:3:4:5" gives empty text and is not padded.
    const std::pair<const char*, const char*> hw[] = {
        {"aa:bb:cc:dd:ee:0f", "AA:BB:CC:DD:EE:0F"}, {"AA-BB-CC-DD-EE-FF", "AA:BB:CC:DD:EE:FF"},
        {"0:1:2:3:4:5", ""}, {"aa:bb:cc:dd:ee", ""}, {"zz:bb:cc:dd:ee:ff", ""}, {"", ""},
    };
    for (const auto& [text, formatted] : hw)
        EXPECT_EQ(hostid::formatHardwareAddress(QString::fromLatin1(text)), QString::fromLatin1(formatted)) << text;
}

TEST(HostIdentity, PlainAddressOfTheHost)
{
    struct Case { QStringList addresses; std::optional<QString> answer; };
    const Case cases[] = {
        {{"fe80::1", "127.0.0.1", "192.168.0.7"}, QStringLiteral("192.168.0.7")},
        {{"::1", "127.0.0.1"}, QStringLiteral("IPv4 address not available")},
        {{"fe80::1%eth0", "10.1.2.3", "10.9.9.9"}, QStringLiteral("10.1.2.3")},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<platform::FakeNetworkInterfaceSource>();
        fake->addresses = c.addresses;
        platform::ScopedNetworkInterfaceSource scope(fake);
        EXPECT_EQ(hostid::firstPlainIPv4(c.addresses), c.answer) << c.addresses.join(',').toStdString();
        // The object is dropped before and after the question, so nothing made under one fake
        // source is met under the next.
        PXUserDefaults::resetForTesting();
        EXPECT_EQ(PXUserDefaults::IPAddress2(), c.answer);
        PXUserDefaults::resetForTesting();
    }
}

// ---- the summary --------------------------------------------------------------------------------

class HostSummaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The object goes first, so that nothing is running when its settings file is removed. The
        // next object then starts without a stored echo service.
        PXUserDefaults::resetForTesting();
        QFile::remove(platform::SettingsDomain(PXUserDefaults::domainName()).filePath());
        // Both timings are in milliseconds. Ten and two seconds leave a local server ample time to
        // answer.
        PXUserDefaults::setAddressTimingsForTesting(10000, 2000);
    }
    void TearDown() override
    {
        // The reset stops a request that is still running. Only then are the timings, the built-in
        // address and the source changed, so no background work sees them change.
        PXUserDefaults::resetForTesting();
        PXUserDefaults::resetAddressTimingsForTesting();
        PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString());
        platform::setNetworkInterfaceSource(nullptr);
    }

    // Starts the settings object with the echo service at `service` (none when empty).
    PXUserDefaults* start(const std::shared_ptr<platform::NetworkInterfaceSource>& source, const QString& service)
    {
        // The source and the setting come before standardUserDefaults(), because creating the
        // object starts the background job. In the reverse order the job could run with the
        // earlier source or without a service address.
        platform::setNetworkInterfaceSource(source);
        EXPECT_TRUE(platform::SettingsDomain(PXUserDefaults::domainName())
                        .setValue(PXUserDefaults::addressEchoURLKey(), service));
        return PXUserDefaults::standardUserDefaults();
    }
};

TEST_F(HostSummaryTest, ComposedFromServicesAndInterfaces)
{
    struct Case {
        const char* name;
        QList<NetworkInterfaceInfo> interfaces;
        // A listing of its own lets a case put the services in another order than the interfaces,
        // or name a device that was not scanned.
        std::optional<QString> listing; // default: made from the interfaces
        QString summary;
    };
    // The mark "(*)" goes to the first usable service, whether it has an address or not: in the
    // third case Wi-Fi has none and is marked, while the internal address comes from Ethernet.
    // Bridge and USB ports are left out before that. In the second case they hold the only
    // addresses, so both IP lines are missing and only Ethernet's hardware address remains.
    const Case cases[] = {
        {"Wi-Fi with address, Ethernet without",
         {loopback(), iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01"),
          iface("en1", "Ethernet", {}, "aa:bb:cc:dd:ee:02")},
         std::nullopt,
         "내부 IP : 10.0.0.5<br>외부 IP : 1.2.3.4<br>(*)AA:BB:CC:DD:EE:01<br>AA:BB:CC:DD:EE:02<br>"},
        {"bridge and USB ports left out, even with the only address",
         {iface("bridge0", "Thunderbolt Bridge", {"169.254.1.1"}, "aa:bb:cc:dd:ee:03"),
          iface("en5", "USB 10/100/1000 LAN", {"10.0.0.9"}, "aa:bb:cc:dd:ee:04"),
          iface("en1", "Ethernet", {}, "aa:bb:cc:dd:ee:02")},
         std::nullopt,
         "(*)AA:BB:CC:DD:EE:02<br>"},
        {"first service without address, second with",
         {iface("en0", "Wi-Fi", {}, "aa:bb:cc:dd:ee:01"), iface("en1", "Ethernet", {"192.168.0.7"}, "aa:bb:cc:dd:ee:02")},
         std::nullopt,
         "내부 IP : 192.168.0.7<br>외부 IP : 1.2.3.4<br>(*)AA:BB:CC:DD:EE:01<br>AA:BB:CC:DD:EE:02<br>"},
        {"service order decides, not interface order; the later address of an interface wins",
         {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01"),
          iface("en1", "Ethernet", {"192.168.0.7", "192.168.0.8"}, "aa:bb:cc:dd:ee:02")},
         QStringLiteral("(Hardware Port: Ethernet, Device: en1)\n(Hardware Port: Wi-Fi, Device: en0)\n"),
         "내부 IP : 192.168.0.8<br>외부 IP : 1.2.3.4<br>(*)AA:BB:CC:DD:EE:02<br>AA:BB:CC:DD:EE:01<br>"},
        {"services naming no scanned interface",
         {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")},
         QStringLiteral("(Hardware Port: Wi-Fi, Device: en7)\n"),
         ""},
        {"no interfaces at all", {}, std::nullopt, ""},
    };
    TestHttpServer echo;
    // The line end is part of the answer and must not reach the summary.
    echo.setFallback(TestHttpServer::Reply::ok("1.2.3.4\n"));
    ASSERT_TRUE(echo.isListening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PXUserDefaults::resetForTesting();
        auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
        source->interfaceList = c.interfaces;
        source->listing = c.listing;
        PXUserDefaults* d = start(source, echo.baseUrl());
        EXPECT_EQ(d->IPAddress(), c.summary);
        // This accessor can build the text again on the same object, as the test for a failed scan
        // shows, and has to agree with the kept one.
        EXPECT_EQ(d->getIpAddress(), c.summary);
    }
}

// A failed interface scan is logged and leaves no usable service: the empty summary.
TEST_F(HostSummaryTest, FailedInterfaceScanGivesTheEmptySummary)
{
    struct Case { platform::InterfaceScanFailure failure; const char* logged; };
    const Case cases[] = {
        {platform::InterfaceScanFailure::Socket, "NetworkInformation refresh failed: socket could not be opened"},
        {platform::InterfaceScanFailure::Query, "NetworkInformation refresh failed: ioctl execution failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        PXUserDefaults::resetForTesting();
        auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
        // The interfaces and the listing are both usable, so the empty summary can come only from
        // the failure set below.
        source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
        source->listing = QStringLiteral("(Hardware Port: Wi-Fi, Device: en0)\n");
        source->failure = c.failure;
        platform::LogCapture log;
        PXUserDefaults* d = start(source, {});
        EXPECT_EQ(d->IPAddress(), QString());
        // Exactly one message is expected: a scan that was repeated, or logged at two levels,
        // would fail here.
        EXPECT_EQ(log.count(QString::fromLatin1(c.logged)), 1) << log.messages().join('\n').toStdString();

        // The same object scans again once the interfaces answer.
        source->failure = platform::InterfaceScanFailure::None;
        // The scan now succeeds, and as no echo service is set the external line is present but
        // empty.
        EXPECT_EQ(d->getIpAddress(), QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : <br>(*)AA:BB:CC:DD:EE:01<br>"));
    }
}

TEST_F(HostSummaryTest, ExternalAddressRequestAndAnswers)
{
    struct Case {
        const char* name;
        TestHttpServer::Reply response;
        QString external;   // as the summary shows it
        const char* logged; // a fragment of the expected log line, or nullptr
    };
    // The HTML page and the 404 answer both contain a valid address. Their empty external line
    // shows that a page is not searched for an address and that the body of an error answer is not
    // used. Blanks and line ends around a plain address are accepted.
    const Case cases[] = {
        {"plain answer with line end", TestHttpServer::Reply::ok("1.2.3.4\r\n"), "1.2.3.4", nullptr},
        {"answer with blanks", TestHttpServer::Reply::ok("  203.0.113.9 \n"), "203.0.113.9", nullptr},
        {"HTML page", TestHttpServer::Reply::ok("<html><body>Your IP: 1.2.3.4</body></html>"), "",
         "address-echo answer is not an IPv4 address"},
        {"IPv6 answer", TestHttpServer::Reply::ok("2001:db8::1\n"), "", "address-echo answer is not an IPv4 address"},
        {"empty answer", TestHttpServer::Reply::ok(""), "", "address-echo answer is not an IPv4 address"},
        {"not found", TestHttpServer::Reply::withStatus(404, "1.2.3.4"), "", "[PXUserDefaults] sendrequest task status code: 404"},
    };
    auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
    source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PXUserDefaults::resetForTesting();
        TestHttpServer echo;
        echo.setFallback(c.response);
        ASSERT_TRUE(echo.isListening());
        platform::LogCapture log;
        PXUserDefaults* d = start(source, echo.baseUrl());
        EXPECT_EQ(d->IPAddress(),
                  QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : %1<br>(*)AA:BB:CC:DD:EE:01<br>").arg(c.external));
        // The log and the server's list of requests are read below, so the request has to be over
        // first.
        d->waitForOutIpRequestForTesting();
        // No value and an empty value count alike here, as both leave the external line empty.
        EXPECT_EQ(d->outIpAddressForTesting().value_or(QString()), c.external);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.messages().join('\n').toStdString();
        }
        // The answer's text never reaches the log.
        EXPECT_FALSE(log.contains(QStringLiteral("Your IP")));
        const QList<TestHttpServer::Request> requests = echo.requests();
        // The summary and the background job share one request. A second one would mean that
        // asking for the summary sends its own.
        ASSERT_EQ(requests.size(), 1);
        // The setting holds only the base address, and the path "/ip" is added to it.
        EXPECT_TRUE(requests[0].head.startsWith("GET /ip HTTP/1.1\r\n")) << requests[0].head.toStdString();
        EXPECT_TRUE(requests[0].head.toLower().contains("content-type: application/x-www-form-urlencoded"))
            << requests[0].head.toStdString();
    }
}

// The service takes the connection and never answers: the summary goes on after its
// one wait with an empty external line; the request ends at its time-out with a log line.
TEST_F(HostSummaryTest, NoAnswerWithinTheTimeOut)
{
    // Shorter timings than the fixture's, 1.5 and 0.2 seconds, as this test has to sit through
    // them.
    PXUserDefaults::setAddressTimingsForTesting(1500, 200);
    TestHttpServer silent;
    silent.setFallback(TestHttpServer::Reply::hanging());
    ASSERT_TRUE(silent.isListening());
    auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
    source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
    platform::LogCapture log;
    PXUserDefaults* d = start(source, silent.baseUrl());
    EXPECT_EQ(d->IPAddress(), QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : <br>(*)AA:BB:CC:DD:EE:01<br>"));
    // The log line checked below is not certain to exist until the request has ended.
    d->waitForOutIpRequestForTesting();
    // A request without an answer leaves no value at all, not an empty text.
    EXPECT_FALSE(d->outIpAddressForTesting().has_value());
    EXPECT_TRUE(log.contains(QStringLiteral("[PXUserDefaults] sendrequest task error("))) << log.messages().join('\n').toStdString();
    // The kept summary does not change when the request ends.
    EXPECT_EQ(d->IPAddress(), QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : <br>(*)AA:BB:CC:DD:EE:01<br>"));
}

// The answer is read up to 4 KiB: a longer, endless or trickling one is a failed
// request that ends at the cap or the time-out and closes its connection.
TEST_F(HostSummaryTest, OversizeEndlessOrTricklingAnswersFail)
{
    using Reply = TestHttpServer::Reply;
    using Length = Reply::Length;
    const QByteArray address = "1.2.3.4";
    // This body has no end either, but the pauses keep it from reaching the cap before the
    // request's time runs out. It therefore ends with -1001, while the fast endless one hits the
    // cap and ends with -1103.
    Reply trickle = Reply::flood(TestHttpServer::kEndless, Length::Chunked);
    trickle.trickleMs = 50;
    struct Case {
        const char* name;
        Reply reply;
        QString external;
        const char* logged;
    };
    // The address takes 7 bytes, so 4089 blanks fill the answer to exactly 4096, and it is still
    // accepted and trimmed. With one blank more it is refused, although the address at its start
    // has long been read: an answer over the cap is not cut short and used.
    const Case cases[] = {
        {"exactly 4 KiB", Reply::ok(address + QByteArray(4096 - address.size(), ' ')), "1.2.3.4", nullptr},
        {"one byte more", Reply::ok(address + QByteArray(4097 - address.size(), ' ')), "",
         "sendrequest task error(-1103)"},
        {"1 GiB chunked", Reply::flood(1ll << 30, Length::Chunked), "", "sendrequest task error(-1103)"},
        {"1 GiB ended by closing", Reply::flood(1ll << 30, Length::UntilClose), "", "sendrequest task error(-1103)"},
        {"endless", Reply::flood(TestHttpServer::kEndless, Length::UntilClose), "", "sendrequest task error(-1103)"},
        {"trickle", trickle, "", "sendrequest task error(-1001)"},
    };
    PXUserDefaults::setAddressTimingsForTesting(1000, 100);
    auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
    source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PXUserDefaults::resetForTesting();
        TestHttpServer echo;
        echo.setFallback(c.reply);
        platform::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        PXUserDefaults* d = start(source, echo.baseUrl());
        d->waitForOutIpRequestForTesting();
        // A generous upper bound, there to catch a request that reads on without end and not to
        // measure speed.
        EXPECT_LT(clock.elapsed(), testtime::guardMs(10000));
        EXPECT_EQ(d->outIpAddressForTesting().value_or(QString()), c.external);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.messages().join('\n').toStdString();
        }
        EXPECT_TRUE(echo.awaitAllClosed()) << "the connection stayed open";
        // The server can send more than 4 KiB before it notices the close, because socket buffers
        // take in data that nobody has read. 64 MiB allows for that and is still only a sixteenth
        // of the 1 GiB bodies.
        for (const TestHttpServer::Connection& conn : echo.connections())
            EXPECT_LT(conn.bodyBytesSent, 64ll * 1024 * 1024) << "the answer was taken in whole";
    }
}

TEST_F(HostSummaryTest, NoServiceSetSendsNothingAndDoesNotWait)
{
    auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
    source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
    // Waits of ten minutes: a summary that waited for an answer would pass no guard.
    PXUserDefaults::setAddressTimingsForTesting(600000, 600000);
    QElapsedTimer timer;
    timer.start();
    // The empty address is written to the settings and not left out, so the built-in address does
    // not step in for it.
    PXUserDefaults* d = start(source, {});
    EXPECT_EQ(d->IPAddress(), QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : <br>(*)AA:BB:CC:DD:EE:01<br>"));
    EXPECT_LT(timer.elapsed(), testtime::guardMs(30000));
}

// The setting names the echo service; while it is absent the built-in address is used,
// and an empty one (either way) sends nothing.
TEST_F(HostSummaryTest, EchoServiceComesFromTheSettingElseTheBuiltInAddress)
{
    TestHttpServer fromSetting;
    fromSetting.setFallback(TestHttpServer::Reply::ok("1.1.1.1"));
    TestHttpServer builtIn;
    builtIn.setFallback(TestHttpServer::Reply::ok("2.2.2.2"));
    ASSERT_TRUE(fromSetting.isListening() && builtIn.isListening());
    struct Case {
        const char* name;
        // An absent key and an empty value are different cases: the first falls back to the
        // built-in address, the second switches the request off.
        std::optional<QString> setting; // absent: the key is not in the domain
        std::optional<QString> builtInURL; // absent: as the test program left it
        QString external;
        // Requests that this case alone adds at either server.
        int settingRequests, builtInRequests;
    };
    const Case cases[] = {
        // First, before this test changes it: every test program has no built-in service.
        {"absent setting in a test program: no request", std::nullopt, std::nullopt, "", 0, 0},
        {"setting wins", fromSetting.baseUrl(), builtIn.baseUrl(), "1.1.1.1", 1, 0},
        {"setting with a trailing slash", fromSetting.baseUrl() + "/", builtIn.baseUrl(), "1.1.1.1", 1, 0},
        {"absent setting: built-in address", std::nullopt, builtIn.baseUrl(), "2.2.2.2", 0, 1},
        {"empty setting: no request", QString(), builtIn.baseUrl(), "", 0, 0},
        {"absent setting, no built-in address: no request", std::nullopt, QString(), "", 0, 0},
    };
    auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
    source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
    platform::setNetworkInterfaceSource(source);
    // Both servers live through the whole loop and keep their requests, so the counts are compared
    // as running totals. After the third case the server from the setting has seen 2 requests and
    // the built-in one none.
    int settingSeen = 0, builtInSeen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PXUserDefaults::resetForTesting();
        // Removes the value that the case before may have stored; otherwise a case with an absent
        // setting would still find it.
        QFile::remove(platform::SettingsDomain(PXUserDefaults::domainName()).filePath());
        if (c.setting) {
            ASSERT_TRUE(platform::SettingsDomain(PXUserDefaults::domainName())
                            .setValue(PXUserDefaults::addressEchoURLKey(), *c.setting));
        }
        if (c.builtInURL)
            PXUserDefaults::setBuiltInAddressEchoURLForTesting(*c.builtInURL);
        platform::LogCapture log;
        PXUserDefaults* d = PXUserDefaults::standardUserDefaults();
        d->waitForOutIpRequestForTesting();
        // Changed back only after the wait, when the object is done with the address, so that the
        // next case does not inherit it.
        PXUserDefaults::setBuiltInAddressEchoURLForTesting(QString());
        EXPECT_EQ(d->outIpAddressForTesting().value_or(QString()), c.external);
        EXPECT_EQ(d->IPAddress(),
                  QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : %1<br>(*)AA:BB:CC:DD:EE:01<br>").arg(c.external));
        settingSeen += c.settingRequests;
        builtInSeen += c.builtInRequests;
        EXPECT_EQ(fromSetting.requests().size(), settingSeen);
        EXPECT_EQ(builtIn.requests().size(), builtInSeen);
        // A case without a request has to say so in the log, which tells it apart from a request
        // that failed.
        if (c.settingRequests + c.builtInRequests == 0) {
            EXPECT_TRUE(log.contains(QStringLiteral("[PXUserDefaults] no address-echo service set")));
        }
    }
}

// Many threads ask at once while the background job runs: one build, one answer.
TEST_F(HostSummaryTest, SummaryIsBuiltOnceForAllThreads)
{
    TestHttpServer echo;
    echo.setFallback(TestHttpServer::Reply::ok("1.2.3.4"));
    auto source = std::make_shared<CountingSource>();
    source->interfaceList = {iface("en0", "Wi-Fi", {"10.0.0.5"}, "aa:bb:cc:dd:ee:01")};
    PXUserDefaults* d = start(source, echo.baseUrl());
    // Each thread writes its own slot, so no lock is needed, and the texts are read after the
    // threads have been joined.
    QString seen[8];
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, d, i] { seen[i] = d->IPAddress(); });
    for (auto& t : threads)
        t.join();
    for (const QString& s : seen)
        EXPECT_EQ(s, QStringLiteral("내부 IP : 10.0.0.5<br>외부 IP : 1.2.3.4<br>(*)AA:BB:CC:DD:EE:01<br>"));
    // Eight callers and the background job led to a single service listing, so the others took the
    // finished text instead of building it again.
    EXPECT_EQ(source->listings.load(), 1);

    // A text set from outside replaces the built one, and the next question returns it without a
    // new build.
    d->setIPAddress(QStringLiteral("kept"));
    EXPECT_EQ(d->IPAddress(), QStringLiteral("kept"));
}

// Resetting while a request hangs stops it at once instead of waiting for its time-out.
TEST_F(HostSummaryTest, StoppingAbortsARunningRequest)
{
    TestHttpServer silent;
    silent.setFallback(TestHttpServer::Reply::hanging());
    // Left without interfaces, because this test is about the request and no summary is asked for.
    auto source = std::make_shared<platform::FakeNetworkInterfaceSource>();
    // Creating the object is enough to start the request, so the pointer it returns is not needed.
    start(source, silent.baseUrl());
    QElapsedTimer timer;
    timer.start();
    PXUserDefaults::resetForTesting();
    EXPECT_LT(timer.elapsed(), testtime::guardMs(5000));
}

// This machine's own interfaces give a well-formed summary.
TEST_F(HostSummaryTest, ThisMachineGivesAWellFormedSummary)
{
    // Uses the real interfaces but no echo service, so the test does not depend on a network
    // connection.
    PXUserDefaults* d = start(std::make_shared<platform::SystemNetworkInterfaceSource>(), {});
    const QString summary = d->IPAddress();
    // Three kinds of line are allowed: an internal address, an external line that must be empty as
    // no service is set, and a hardware address in capitals with or without the mark.
    static const QRegularExpression line(QStringLiteral(
        "^(내부 IP : \\d+\\.\\d+\\.\\d+\\.\\d+|외부 IP : |(\\(\\*\\))?[0-9A-F]{2}(:[0-9A-F]{2}){5})$"));
    QStringList lines = summary.split(QStringLiteral("<br>"));
    // Splitting leaves an empty piece after the last <br>. An empty summary gives just that one
    // piece, so a machine without a usable port passes as well.
    ASSERT_EQ(lines.takeLast(), QString()); // every line ends with <br>
    for (const QString& l : lines)
        EXPECT_TRUE(line.match(l).hasMatch()) << l.toStdString();
    // An address of zeros would fit the pattern above, so it is ruled out separately.
    EXPECT_FALSE(summary.contains(QStringLiteral("00:00:00:00:00:00")));
}
