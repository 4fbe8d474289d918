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
#include <memory>
#include <vector>

namespace {

// CTest runs the cases of a suite in one process: each case still starts in a fresh
// private home, as if it had the process to itself. Earlier homes stay until the end,
// for anything that still holds a path into one.
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        auto home = std::make_unique<QTemporaryDir>();
        if (!home->isValid())
            return;
        testsupport::usePrivateHome(home->path());
        m_homes.push_back(std::move(home));
    }

private:
    std::vector<std::unique_ptr<QTemporaryDir>> m_homes;
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest);
    return RUN_ALL_TESTS();
}
