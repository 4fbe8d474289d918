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

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testsupport::usePrivateHome(home.path());
#ifdef SCRUTOR_TEST_WIDGETS
    // Test discovery runs the program without CTest's environment: no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
