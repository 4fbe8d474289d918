// The joinable worker: restarts, a context that dies mid-run and the destructor's
// join, all under AddressSanitizer.
#include "platform/Delay.h"
#include "platform/Worker.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using platform::Worker;

namespace {

// Processes events while waiting, since posts reach the context only through the event loop.
// ASSERT_TRUE leaves just this helper: after a timeout the test is marked failed but the caller
// goes on.
void waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(testtime::guardMs(30000));
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(condition()) << "timed out";
}

TEST(WorkerTest, PostsArriveInOrderOnTheContextThreadWithoutTheWorkerWaitingForThem)
{
    QObject context;
    Worker worker(&context);
    // Needs no lock: the posts that fill it run on this thread, and the worker only queues them.
    std::vector<int> got;
    bool onGuiThread = true;
    worker.start([&](const Worker::Run& run) {
        for (int i = 0; i < 500; ++i)
            run.post([&, i] {
                got.push_back(i);
                onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            });
    });
    // No event is processed until the run has returned: it never waited for the GUI.
    worker.join();
    // join() handles no events, so all 500 posts are still queued. A worker that waited for each
    // delivery would deadlock in join().
    EXPECT_TRUE(got.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 500u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(got[size_t(i)], i);
    EXPECT_TRUE(onGuiThread);
}

TEST(WorkerTest, StopThenImmediateRestartDeliversOnlyTheNewRunsPosts)
{
    QObject context;
    Worker worker(&context);
    std::vector<quint64> list; // one list that two runs must never fill together
    auto body = [&list](const Worker::Run& run) {
        const quint64 g = run.generation();
        while (!run.stopRequested()) {
            run.post([&list, g] { list.push_back(g); });
            std::this_thread::sleep_for(20us); // keeps the queue small under load
        }
        // Marks the run's end; the offset can't be mistaken for a generation, as twenty rounds of
        // two starts reach only 40.
        run.post([&list, g] { list.push_back(g + 1000); }); // "finished"
    };
    for (int round = 0; round < 20; ++round) {
        const quint64 old = worker.start(body);
        waitFor([&] { return !list.empty(); });
        worker.requestStop();
        // The old run may still be posting. From here on its queued posts, end marker included,
        // must no longer be delivered.
        const quint64 fresh = worker.start(body); // at once, without waiting
        EXPECT_EQ(fresh, old + 1);
        // No events are processed between start() and this line, so it removes only the old run's
        // entries, and whatever arrives later must be the new run's.
        list.clear();
        waitFor([&] { return list.size() > 50; });
        for (quint64 g : list)
            ASSERT_EQ(g, fresh) << "a stale run's post reached the list";
        EXPECT_TRUE(worker.isRunning());
        worker.requestStop();
        // A stop without a restart doesn't silence the run: its last posts still arrive, ending
        // with the marker.
        waitFor([&] { return !list.empty() && list.back() == fresh + 1000; });
        worker.join();
        EXPECT_FALSE(worker.isRunning());
        list.clear();
    }
}

TEST(WorkerTest, ContextDestroyedWhileTheWorkerPostsDropsTheRestSafely)
{
    for (bool workerOutlivesContext : {false, true}) {
        SCOPED_TRACE(workerOutlivesContext ? "worker outlives context" : "worker dies first");
        auto* context = new QObject;
        bool contextGone = false;
        QObject::connect(context, &QObject::destroyed, [&] { contextGone = true; });
        std::atomic<int> posted{0};
        int delivered = 0;
        bool deliveredAfterDeath = false;
        {
            Worker worker(context);
            worker.start([&](const Worker::Run& run) {
                while (!run.stopRequested()) {
                    run.post([&] {
                        ++delivered;
                        deliveredAfterDeath = deliveredAfterDeath || contextGone;
                    });
                    ++posted;
                    std::this_thread::sleep_for(20us);
                }
            });
            waitFor([&] { return delivered > 100; });
            delete context; // while posts are in flight
            const int atDeath = posted;
            // A thousand further posts show that post() neither fails nor blocks once the context
            // is gone.
            waitFor([&] { return posted > atDeath + 1000; }); // the run goes on posting
            QCoreApplication::processEvents();
            if (workerOutlivesContext) {
                worker.requestStop();
                worker.join();
            }
        } // otherwise the destructor stops and joins it
        QCoreApplication::processEvents();
        EXPECT_FALSE(deliveredAfterDeath);
        EXPECT_TRUE(contextGone);
    }
}

TEST(WorkerTest, DestructorStopsAndJoinsAndDropsQueuedPosts)
{
    QObject context;
    std::atomic<bool> ended{false};
    int delivered = 0;
    {
        Worker worker(&context);
        worker.start([&](const Worker::Run& run) {
            run.post([&] { ++delivered; });
            // A nominal hour: only the stop request ends it.
            platform::pauseUnlessStopped(std::chrono::hours(1), run.stopFlag());
            // Set as the run's last act, so finding it true after the block shows that the
            // destructor waited.
            ended = true;
        });
        QTest::qWait(20);
        EXPECT_TRUE(worker.isRunning());
    }
    EXPECT_TRUE(ended) << "the destructor returned before the run ended";
    QCoreApplication::processEvents();
    // The 20 ms wait may or may not have delivered the post, so both 0 and 1 are right.
    EXPECT_LE(delivered, 1);
    // Nothing queued after the destructor may run.
    delivered = 0;
    {
        Worker worker(&context);
        worker.start([&](const Worker::Run& run) { run.post([&] { ++delivered; }); });
        // The run is over but no event has been processed, so its post is still queued when the
        // destructor has to drop it.
        worker.join();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

TEST(WorkerTest, ManyQuickRestartsAllRunAndAreJoined)
{
    QObject context;
    Worker worker(&context);
    EXPECT_EQ(worker.generation(), 0u);
    EXPECT_FALSE(worker.isRunning());
    std::atomic<int> finished{0};
    // No stop or join comes between the starts, and the bodies ignore stop requests. A count of 50
    // means that no run was skipped for being overtaken and that join() waits for the earlier ones
    // too.
    for (int i = 0; i < 50; ++i)
        worker.start([&](const Worker::Run&) { ++finished; });
    worker.join();
    EXPECT_EQ(finished, 50);
    EXPECT_EQ(worker.generation(), 50u);
    EXPECT_FALSE(worker.isRunning());
}

} // namespace
