// The run thread as the engine owns it: what the run takes from the delegate is copied
// on the main thread at the start, the end is reported only after the thread was
// joined, the search information is forgotten at every end, and an engine destroyed
// during a run stops and joins it first.
#include "InspectFixture.h"

#include "platform/NotificationCenter.h"
#include "support/TestTime.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>

using namespace inspecttest;

namespace {

class InspectRunThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(volume.isValid());
        fixtures::makeDirs(volume.path() + QStringLiteral("/Applications"));
        PXUserDefaults::setAddressTimingsForTesting(200, 0);
        settings()->setIPAddress(QStringLiteral("요약"));
        QDir().mkpath(settings()->HRFFolderPath());
        QFile::remove(hrfPath());
        // A precision run over an empty volume: no databases needed, a result file written.
        setRunSettings({{QStringLiteral("fileName"), QStringLiteral("thread.hrf")},
                        {QStringLiteral("selectedVolumes"), QStringList{volume.path()}},
                        {QStringLiteral("detailSearch"), QStringLiteral("1")},
                        {QStringLiteral("onlyFontSearch"), QStringLiteral("0")},
                        {QStringLiteral("fontSearch"), QStringLiteral("0")}});
    }
    void TearDown() override { PXUserDefaults::resetAddressTimingsForTesting(); }

    QString hrfPath() const { return settings()->HRFFolderPath() + QStringLiteral("/thread.hrf"); }

    void waitForEnd()
    {
        QElapsedTimer timer;
        timer.start();
        while (!delegate.done() && timer.elapsed() < testtime::guardMs(60000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(delegate.done()) << "the run did not report its end";
    }

    QTemporaryDir volume;
    FakeDelegate delegate;
    FakeProgress progress;
};

} // namespace

TEST_F(InspectRunThreadTest, TheEndIsReportedAfterTheRunThreadWasJoined)
{
    delegate.files = std::nullopt;
    PXInspectController engine;
    engine.setDelegate(&delegate);
    engine.setProcessWindowController(&progress);
    std::optional<bool> threadLeftAtReport;
    delegate.onFinish = [&] { threadLeftAtReport = engine.hasRunThread(); };

    engine.startRunThread();
    waitForEnd();
    EXPECT_EQ(delegate.runInputReads, 1);
    EXPECT_TRUE(delegate.runInputOnMain);
    ASSERT_TRUE(threadLeftAtReport);
    EXPECT_FALSE(*threadLeftAtReport) << "told of the end while the run thread was still running";
    EXPECT_EQ(delegate.finishPath, hrfPath());
    // A plain run forgets the search information as well, before the report.
    EXPECT_EQ(delegate.searchInfoCleared, 1);
    EXPECT_TRUE(delegate.searchInfoClearedBeforeFinish);
}

TEST_F(InspectRunThreadTest, TheHolderSelectionIsCopiedWhenTheRunStarts)
{
    struct Case {
        bool isSelectedSearch;
        QStringList holders;
        bool holderRun; // walks only the Applications folders, whatever the precision option
    };
    const Case cases[] = {
        {true, {QStringLiteral("Adobe")}, true},
        {false, {}, false},
        {true, {}, false},                         // a selection without holders runs plainly
        {false, {QStringLiteral("Adobe")}, false}, // a stale list without the mark too
    };
    for (const Case& c : cases) {
        delegate.reset();
        delegate.isSelectedSearch = c.isSelectedSearch;
        delegate.selectedSearchArray = c.holders;
        QMutex m;
        QList<QStringList> walks;
        {
            PXInspectController engine;
            engine.setDelegate(&delegate);
            engine.setProcessWindowController(&progress);
            engine.setQueryHookForTesting([&](const QStringList& scopes) {
                QMutexLocker l(&m);
                walks << scopes;
            });
            engine.startRunThread();
            // The delegate's members change while the run goes on: the run holds copies.
            delegate.isSelectedSearch = !c.isSelectedSearch;
            delegate.selectedSearchArray = {QStringLiteral("Other")};
            EXPECT_EQ(engine.runInput().isSelectedSearch, c.isSelectedSearch);
            EXPECT_EQ(engine.runInput().selectedSearchArray, c.holders);
            waitForEnd();
        }
        const QString scope = c.holderRun ? volume.path() + QStringLiteral("/Applications") : volume.path();
        QMutexLocker l(&m);
        EXPECT_EQ(walks, QList<QStringList>{QStringList{scope}}) << c.isSelectedSearch << c.holders.size();
    }
}

TEST_F(InspectRunThreadTest, AStoppedRunForgetsTheSearchInformationBeforeItsEnd)
{
    PXInspectController engine;
    engine.setDelegate(&delegate);
    engine.setProcessWindowController(&progress);
    engine.setQueryHookForTesting(
        [](const QStringList&) { platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop); });
    engine.startRunThread();
    waitForEnd();
    EXPECT_FALSE(delegate.finishPath);
    EXPECT_EQ(delegate.searchInfoCleared, 1);
    EXPECT_TRUE(delegate.searchInfoClearedBeforeFinish);
    EXPECT_FALSE(engine.hasRunThread());
}

TEST_F(InspectRunThreadTest, DestroyingTheEngineDuringARunStopsAndJoinsIt)
{
    const qsizetype before = threadCount();
    std::atomic<bool> walking{false};
    auto engine = std::make_unique<PXInspectController>();
    PXInspectController* raw = engine.get();
    engine->setDelegate(&delegate);
    engine->setProcessWindowController(&progress);
    // The walk is held until the engine asks its run to stop (at most a minute).
    engine->setQueryHookForTesting([&](const QStringList&) {
        walking = true;
        QElapsedTimer t;
        t.start();
        while (!raw->stopRequestedForTesting() && t.elapsed() < testtime::guardMs(60000))
            QThread::msleep(5);
    });
    engine->startRunThread();
    QElapsedTimer timer;
    timer.start();
    while (!walking && timer.elapsed() < testtime::guardMs(30000))
        QThread::msleep(5);
    ASSERT_TRUE(walking);
    timer.restart();
    engine.reset();
    EXPECT_LT(timer.elapsed(), testtime::guardMs(30000));
    spin(200);
    EXPECT_EQ(delegate.finished, 0) << "a report outlived its engine";
    EXPECT_FALSE(QFileInfo::exists(hrfPath()));
    EXPECT_LE(threadCount(), before);
}
