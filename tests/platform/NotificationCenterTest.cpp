/*
 * Checks a notification center that runs its handlers inside post(), choosing them by name.
 * Observers are identified by address, so the tests use plain local ints as owners and their
 * values never matter. Handlers record what happened in locals captured by reference, which the
 * test body then compares. The cases go from delivery order and thread, through handlers that
 * change the registrations in the middle of a post, to a removal that overlaps a delivery on
 * another thread.
 */
#include "platform/NotificationCenter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameInRegistrationOrderOnThePostingThread)
{
    NotificationCenter center;
    int a = 0, b = 0;
    QStringList order;
    std::thread::id seen;
    center.addObserver(&a, QStringLiteral("progressStop"), [&] { order << QStringLiteral("a"); seen = std::this_thread::get_id(); });
    center.addObserver(&b, QStringLiteral("progressStop"), [&] { order << QStringLiteral("b"); });
    center.addObserver(&b, QStringLiteral("other"), [&] { order << QStringLiteral("b-other"); });

    std::thread poster([&] { center.post(QStringLiteral("progressStop")); });
    // Read before join(), because a joined std::thread no longer stands for any thread and would
    // give the default id.
    const std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(order, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(seen, posterId);

    center.post(QStringLiteral("nobody listens"));
    EXPECT_EQ(order.size(), 2);
}

TEST(NotificationCenter, AHandlerThatRemovesObserversStopsLaterDeliveries)
{
    NotificationCenter center;
    int a = 0, b = 0;
    int calls = 0;
    // The first handler removes itself and the second observer: only it runs, once.
    center.addObserver(&a, QStringLiteral("n"), [&] {
        ++calls;
        center.removeObserver(&a);
        center.removeObserver(&b);
    });
    // Adding 100 lets the total tell who ran: 101 would mean the second handler slipped in, 2 that
    // the first ran on both posts.
    center.addObserver(&b, QStringLiteral("n"), [&] { calls += 100; });
    center.post(QStringLiteral("n"));
    center.post(QStringLiteral("n"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observationCount(&a), 0);
    EXPECT_EQ(center.observationCount(&b), 0);
}

TEST(NotificationCenter, AnObserverAddedDuringADeliveryWaitsForTheNextPost)
{
    NotificationCenter center;
    int a = 0, b = 0;
    int late = 0;
    center.addObserver(&a, QStringLiteral("n"), [&] {
        // Without this check the second post would register b once more.
        if (center.observationCount(&b) == 0)
            center.addObserver(&b, QStringLiteral("n"), [&] { ++late; });
    });
    center.post(QStringLiteral("n"));
    EXPECT_EQ(late, 0);
    center.post(QStringLiteral("n"));
    EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, RemovingWaitsForADeliveryOnAnotherThread)
{
    NotificationCenter center;
    int owner = 0;
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    center.addObserver(&owner, QStringLiteral("n"), [&] {
        entered = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    });
    std::thread poster([&] { center.post(QStringLiteral("n")); });
    // The remover may start only once the handler is running; a removal that came first would
    // leave the post with nobody to call.
    while (!entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread remover([&] {
        center.removeObserver(&owner);
        // By the time removal returns the handler has finished: the owner may go away.
        EXPECT_TRUE(finished.load());
    });
    // Gives the remover time to enter removeObserver while the handler is still held, so a removal
    // that returned early would find finished still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
    poster.join();
    remover.join();
    EXPECT_EQ(center.observationCount(&owner), 0);
}
