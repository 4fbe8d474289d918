// The ordered GUI-thread queue: a storm posted while it runs is handed over in bounded
// turns of the event loop, in call order; an explicit drain runs only what was queued.
#include "platform/GuiCallQueue.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(GuiCallQueue, WorkPostedWhileItRunsWaitsForTheNextTurnInOrder)
{
    GuiCallQueue queue;
    constexpr int kCount = 5000;
    std::vector<int> ran;
    // Each piece of work posts the next, as a run thread that never pauses would.
    std::function<void()> step = [&] {
        ran.push_back(int(ran.size()));
        if (int(ran.size()) < kCount)
            queue.post(step);
    };
    queue.post(step);
    // Another event behind the queue's first: it must not wait for the whole storm.
    QObject other;
    qsizetype ranBeforeOther = -1;
    QMetaObject::invokeMethod(&other, [&] { ranBeforeOther = qsizetype(ran.size()); }, Qt::QueuedConnection);

    ASSERT_TRUE(testtime::spinUntil([&] { return int(ran.size()) == kCount && queue.isEmpty(); }));
    ASSERT_GE(ranBeforeOther, 1);
    EXPECT_LE(ranBeforeOther, qsizetype(GuiCallQueue::kDefaultBatch));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(ran[size_t(i)], i);
    EXPECT_GE(queue.turnCount(), size_t(kCount) / GuiCallQueue::kDefaultBatch);
}

TEST(GuiCallQueue, AStormFromAnotherThreadRunsInBoundedBatches)
{
    GuiCallQueue queue(10);
    std::vector<int> ran;
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i)
            queue.post([&ran, i] { ran.push_back(i); });
    });
    poster.join();
    QCoreApplication::sendPostedEvents();
    // One turn: one batch, the rest still queued.
    EXPECT_EQ(ran.size(), 10u);
    EXPECT_FALSE(queue.isEmpty());
    ASSERT_TRUE(testtime::spinUntil([&] { return queue.isEmpty(); }));
    ASSERT_EQ(ran.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ran[size_t(i)], i);
}

TEST(GuiCallQueue, DrainRunsWhatIsQueuedAndLeavesWhatItsWorkPosts)
{
    GuiCallQueue queue;
    QStringList ran;
    queue.post([&] { ran << QStringLiteral("a"); });
    queue.post([&] {
        ran << QStringLiteral("b");
        queue.post([&] { ran << QStringLiteral("late"); });
    });
    queue.post([&] { ran << QStringLiteral("c"); });
    queue.drain();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(queue.isEmpty());
    ASSERT_TRUE(testtime::spinUntil([&] { return queue.isEmpty(); }));
    EXPECT_EQ(ran.last(), QStringLiteral("late"));
}
