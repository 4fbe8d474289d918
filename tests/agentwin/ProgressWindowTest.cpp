// The progress display: the stopwatch text, the option word of the history, the
// sequence of one run reported from a worker thread (order kept, percentage only
// rising, start and end lines), and the stop actions that only ask.
#include "AgentTestSupport.h"

#include "agent/PXInspectController.h"
#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXProcessWindowController.h"
#include "agent/InspectFixture.h"
#include "data/HistoryLogger.h"
#include "platform/NotificationCenter.h"
#include "support/TestTime.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using agentwintest::spinUntil;

namespace {

// A steady clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<std::atomic<qint64>> ms = std::make_shared<std::atomic<qint64>>(1'000'000);
    ProgressDisplay::Clock fn() const
    {
        auto p = ms;
        return [p] { return p->load(); };
    }
    void advance(qint64 by) { ms->fetch_add(by); }
};

class RecordingDelegate : public PXProcessWindowControllerDelegate {
public:
    explicit RecordingDelegate(PXProcessWindowController* c) : controller(c) {}
    void didLoadProcessWindow() override
    {
        ++calls;
        stopwatchRunningAtCall = controller->isStopwatchRunning();
    }
    PXProcessWindowController* controller;
    int calls = 0;
    bool stopwatchRunningAtCall = true;
};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        history.setFilePath(dir.filePath(QStringLiteral("history.log")));
        controller.setHistoryLogger(&history);
        controller.setClock(clock.fn());
        controller.view();
        QObject::connect(&controller, &PXProcessWindowController::displayChanged, [this] {
            const ProgressDisplay::View& v = controller.display().view();
            if (percents.isEmpty() || percents.last() != v.percent)
                percents << v.percent;
            if (!v.searchTime.isEmpty() && (products.isEmpty() || products.last() != v.searchTime))
                products << v.searchTime;
        });
    }
    QStringList historyLines() const
    {
        QFile f(history.filePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Runs `calls` on a worker thread, then lets the GUI thread apply them.
    void fromWorker(const std::function<void()>& calls)
    {
        std::thread worker(calls);
        worker.join();
        ASSERT_TRUE(spinUntil([this] { return !controller.hasPendingUpdates(); }));
    }

    QTemporaryDir dir;
    HistoryLogger history;
    ManualClock clock;
    PXProcessWindowController controller;
    QStringList percents;
    QStringList products;
};

} // namespace

TEST(ProgressText, ElapsedTimeInTenthsOfASecond)
{
    const std::pair<int, const char*> cases[] = {
        {0, "00초"},        {53, "05초"},       {99, "09초"},  {599, "59초"},
        {600, "1분 00초"},  {605, "1분 00초"},  {725, "1분 12초"},
        {36050, "60분 05초"}, // an hour and five seconds
    };
    for (const auto& [tenths, text] : cases)
        EXPECT_EQ(ProgressDisplay::formattedElapsed(tenths), QString::fromUtf8(text)) << tenths;
}

TEST(ProgressText, OptionWordOfTheStartLine)
{
    struct Case {
        PXRunOptions options;
        const char* word;
    };
    const Case cases[] = {
        {{true, true, false, false}, "정밀/폰트포함"},
        {{true, false, false, false}, "정밀"},
        {{false, false, false, true}, "선택"},
        {{false, false, true, false}, "폰트만"},
        {{false, true, false, false}, ""}, // the font option alone is no option
        {{false, false, false, false}, ""},
        {{true, true, true, true}, "정밀/폰트포함"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historyOptionWord(c.options), QString::fromUtf8(c.word)) << c.word;
}

TEST_F(ProgressTest, ARunReportedFromTheRunThreadShowsInOrder)
{
    controller.setRunOptionsSource([] { return PXRunOptions{true, true, false, false}; });
    RecordingDelegate delegate(&controller);
    controller.setDelegate(&delegate);
    controller.initProgress();
    controller.startLoad();
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_FALSE(delegate.stopwatchRunningAtCall); // the owner is told before the stopwatch starts

    fromWorker([this] {
        controller.setStatusMakeReady();
        controller.setProgressMax(100.0);
        controller.setStatusFinishReady();
        controller.setProgressCount(0, 3);
        controller.setProduct(QStringLiteral("한글 앱"));
        controller.setProgressCount(1, 3);
        controller.setProgressCount(2, 3);
    });
    EXPECT_EQ(controller.statusField()->text(), QStringLiteral("점검 중..."));
    EXPECT_EQ(controller.percentField()->text(), QStringLiteral("66%"));
    EXPECT_EQ(controller.searchTimeField()->text(), QStringLiteral("한글 앱"));
    ASSERT_EQ(historyLines().size(), 1);
    EXPECT_TRUE(historyLines().at(0).endsWith(QStringLiteral("\t옵션 (정밀/폰트포함), 점검 시작")));

    // The stopwatch counts from the first matching call: 72.5 seconds later.
    clock.advance(72'500);
    fromWorker([this] { controller.setProgressCount(3, 3); });

    EXPECT_EQ(percents, (QStringList{QString(), QStringLiteral("33%"), QStringLiteral("66%"), QStringLiteral("100%")}));
    EXPECT_EQ(controller.statusField()->text(), QStringLiteral("점검 완료"));
    EXPECT_EQ(controller.searchTimeField()->text(), QStringLiteral("경과 시간 : 1분 12초, 총 3"));
    EXPECT_EQ(controller.progressIndicator()->value(), controller.progressIndicator()->maximum());
    EXPECT_FALSE(controller.isStopwatchRunning());
    const QStringList lines = historyLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("\t경과 시간 : 1분 12초, 총 3, 점검 종료"))) << lines.at(1).toStdString();

    // The stopwatch stopped at 100: time passing changes nothing.
    clock.advance(50'000);
    EXPECT_EQ(controller.timerCount(), 725);
    controller.finish();
    EXPECT_EQ(controller.statusField()->text(), QStringLiteral("점검 완료"));
}

TEST_F(ProgressTest, AStormFromTheRunThreadKeepsCallOrderAndOnlyRises)
{
    constexpr int kCount = 10000;
    fromWorker([this] {
        controller.setStatusMakeReady();
        controller.setProgressMax(100.0);
        controller.setStatusFinishReady();
        for (int i = 0; i < kCount; ++i) {
            controller.setProduct(QString::number(i));
            controller.setProgressCount(i, kCount);
        }
    });
    // Every product text appeared, in the order sent.
    ASSERT_EQ(products.size(), kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(products.at(i), QString::number(i));
    // Each percentage from 1 to 99 once, rising.
    ASSERT_EQ(percents.size(), 100);
    for (int p = 1; p < 100; ++p)
        EXPECT_EQ(percents.at(p), QStringLiteral("%1%").arg(p));
    EXPECT_EQ(historyLines().size(), 1); // the start line only: 100% was never reached
}

TEST_F(ProgressTest, PercentageOnlyRisesAndANewRunKeepsTheOldLabelUntilItsFirstRise)
{
    fromWorker([this] {
        controller.setStatusMakeReady();
        controller.setProgressMax(100.0);
        controller.setProgressCount(0, 10);
        controller.setProgressCount(5, 10);
        controller.setProgressCount(3, 10); // lower
        controller.setProgressCount(5, 10); // the same
    });
    EXPECT_EQ(controller.percentField()->text(), QStringLiteral("50%"));
    EXPECT_EQ(controller.display().view().barValue, 50);

    // A new run: the bar is back at 0 at once, the label stays until the first rise.
    fromWorker([this] {
        controller.setStatusMakeReady();
        controller.setProgressMax(100.0);
        controller.setProgressCount(0, 10);
    });
    EXPECT_EQ(controller.percentField()->text(), QStringLiteral("50%"));
    EXPECT_EQ(controller.display().view().barValue, 0);
    EXPECT_EQ(controller.display().lastValue(), 0);
    fromWorker([this] { controller.setProgressCount(1, 10); });
    EXPECT_EQ(controller.percentField()->text(), QStringLiteral("10%"));
}

TEST_F(ProgressTest, NothingToMatchRestartsTheStopwatchAndWritesOnlyTheStartLine)
{
    controller.startLoad();
    clock.advance(12'300);
    fromWorker([this] { controller.setProgressCount(0, 0); });
    EXPECT_EQ(controller.timerCount(), 0);
    EXPECT_EQ(controller.percentField()->text(), QString());
    const QStringList lines = historyLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("\t옵션 (기본), 점검 시작")));
    clock.advance(1'000);
    EXPECT_EQ(controller.timerCount(), 10); // still counting: no end was reached
}

TEST_F(ProgressTest, StartLoadKeepsTheCount)
{
    controller.startLoad();
    clock.advance(2'000);
    controller.startLoad(); // replaces the stopwatch, keeps its count
    clock.advance(500);
    EXPECT_EQ(controller.timerCount(), 25);
}

TEST_F(ProgressTest, ARunsEndStormRepaintsOncePerIntervalAndTheLoopTurnsBetweenBatches)
{
    constexpr int kCount = 20000;
    QWidget* view = controller.view();
    view->show();
    ASSERT_TRUE(spinUntil([view] { return view->isVisible(); }));
    // The run is under way: the bar is determinate, so it paints only when it changes.
    fromWorker([this] {
        controller.setStatusMakeReady();
        controller.setProgressMax(100.0);
        controller.setStatusFinishReady();
        controller.setProgressCount(0, kCount);
    });
    QCoreApplication::processEvents();
    // Each new value of the bar is a repaint (the style animates the bar besides, so its
    // paint events are no measure).
    int barChanges = 0;
    QObject::connect(controller.progressIndicator(), &QProgressBar::valueChanged, [&] { ++barChanges; });
    // No interval passes during the storm: only its first change may paint.
    controller.setRefreshInterval(testtime::guardMs(600000));

    int turnsDuringStorm = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (!products.isEmpty() && products.size() < kCount)
            ++turnsDuringStorm;
    });
    beat.start(0);
    std::thread worker([this] {
        for (int i = 1; i <= kCount; ++i) {
            controller.setProduct(QString::number(i));
            controller.setProgressCount(i, kCount);
        }
    });
    worker.join();
    // The last call (100%) replaces the product line with the end line.
    ASSERT_TRUE(spinUntil([this] { return controller.display().lastValue() == 100; }));
    beat.stop();
    EXPECT_EQ(products.size(), kCount + 1);
    EXPECT_LE(barChanges, 1) << "the bar was repainted while the storm was handed over";
    // Between batches the event loop turned: timers ran while the storm was handed over.
    EXPECT_GE(turnsDuringStorm, 10);
    EXPECT_TRUE(controller.hasPendingUpdates()); // the latest state waits for the interval
    EXPECT_NE(controller.percentField()->text(), QStringLiteral("100%"));

    // The interval passes: the latest state is shown, once.
    const int changesBefore = barChanges;
    controller.setRefreshInterval(10);
    ASSERT_TRUE(spinUntil([this] { return !controller.hasPendingUpdates(); }));
    EXPECT_EQ(controller.percentField()->text(), QStringLiteral("100%"));
    EXPECT_EQ(controller.statusField()->text(), QStringLiteral("점검 완료"));
    EXPECT_EQ(controller.progressIndicator()->value(), controller.progressIndicator()->maximum());
    EXPECT_EQ(barChanges - changesBefore, 1);
}

// ---- stop actions ----------------------------------------------------------------------------

namespace {

// Counts "progressStop" notices while alive.
struct StopCounter {
    StopCounter()
    {
        platform::NotificationCenter::defaultCenter().addObserver(this, PXInspectController::kProgressStop,
                                                                  [this] { ++count; });
    }
    ~StopCounter() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    int count = 0;
};

} // namespace

TEST(StopActions, CancelF1AndTheSpaceBarOnlyAskAndCloseNothing)
{
    KeyDownWindow window;
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* field = new QLineEdit(central);
    auto* button = new QPushButton(QStringLiteral("시작"), central);
    int buttonClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
    PXProcessWindowController controller;
    layout->addWidget(controller.view(central));
    layout->addWidget(field);
    layout->addWidget(button);
    window.setCentralWidget(central);
    controller.setWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testtime::guardMs(30000)));
    window.activateWindow();

    struct Case {
        const char* name;
        std::function<void()> act;
        int stops;
    };
    const Case cases[] = {
        {"cancel button", [&] { QTest::mouseClick(controller.view()->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton); }, 1},
        {"F1", [&] { QTest::keyClick(&window, Qt::Key_F1); }, 1},
        {"space, nothing focused", [&] { window.setFocus(); QTest::keyClick(&window, Qt::Key_Space); }, 1},
        {"space, a button focused", [&] { button->setFocus(); QTest::keyClick(button, Qt::Key_Space); }, 1},
        {"space typed into a field", [&] { field->setFocus(); QTest::keyClick(field, Qt::Key_Space); }, 0},
        {"another key", [&] { window.setFocus(); QTest::keyClick(&window, Qt::Key_A); }, 0},
        {"F1 through keyDown", [&] { controller.keyDown(Qt::Key_F1); }, 1},
        {"another key through keyDown", [&] { controller.keyDown(Qt::Key_F2); }, 0},
    };
    for (const Case& c : cases) {
        StopCounter stops;
        c.act();
        EXPECT_EQ(stops.count, c.stops) << c.name;
        EXPECT_TRUE(window.isVisible()) << c.name;
    }
    EXPECT_EQ(buttonClicks, 0); // the space bar never clicked the focused button
    EXPECT_EQ(field->text(), QStringLiteral(" "));
}
