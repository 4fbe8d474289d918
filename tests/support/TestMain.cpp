// Every test program runs with a QCoreApplication (a QApplication where it tests
// widgets), in a private home so that no test touches the developer's settings,
// documents or fonts.
#include <QCoreApplication>
#ifdef SCRUTOR_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
using TestApplication = QCoreApplication;
#endif
#include "support/PrivateHome.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testsupport::usePrivateHome(home.path());
    // Tests talk only to loopback servers: a proxy of the machine's environment never
    // stands between (a test that wants one sets its own).
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(name);
#ifdef SCRUTOR_TEST_WIDGETS
    // Test discovery runs the program without CTest's environment: no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen screen is the smallest one the windows must fit: 1366 x 768.
    if (qstrcmp(qgetenv("QT_QPA_PLATFORM"), "offscreen") == 0) {
        const QString config = home.filePath(QStringLiteral("offscreen-screen.json"));
        QFile f(config);
        if (f.open(QIODevice::WriteOnly)
            && f.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, "screens": [)"
                       R"({"name": "offscreen", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   > 0) {
            f.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        }
    }
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
