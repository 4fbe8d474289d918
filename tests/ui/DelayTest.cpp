// The injectable delay hook: tests shrink the product's waits and time-outs.
#include "platform/Delay.h"
#include "support/TestTime.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using platform::Duration;

namespace {

// A nominal duration passes through the mapping that ScopedDelays installs until its block ends,
// and pauseUnlessStopped waits the mapped time or returns false once its flag is set. The scopes
// nest, so the order of the blocks decides which mapping a check sees.
TEST(DelayTest, NominalUnlessScaledAndNeverZeroWhenPositive)
{
    EXPECT_EQ(platform::delay(10s), Duration(10000));
    {
        platform::ScopedDelays fast(0.001);
        EXPECT_EQ(platform::delay(10s), Duration(10));
        EXPECT_EQ(platform::delay(60s), Duration(60));
        // 100 ms times 0.001 is 0.1 ms, which whole milliseconds would cut to 0; the result is
        // raised to 1, while a wait of 0 stays 0.
        EXPECT_EQ(platform::delay(100ms), Duration(1)) << "a positive wait never becomes zero";
        EXPECT_EQ(platform::delay(0ms), Duration(0));
        {
            platform::ScopedDelays fixed([](Duration d) { return d >= 60s ? Duration(250) : Duration(5); });
            EXPECT_EQ(platform::delay(60s), Duration(250));
            EXPECT_EQ(platform::delayMs(1s), 5);
        }
        EXPECT_EQ(platform::delay(1s), Duration(1)) << "the previous mapping is back";
    }
    EXPECT_EQ(platform::delayMs(1s), 1000);
}

TEST(DelayTest, PauseEndsEarlyWhenStopped)
{
    // The flag outlives the thread that sets it, because join() comes before the end of the test.
    std::atomic<bool> stop{false};
    {
        platform::ScopedDelays fast(0.001);
        EXPECT_TRUE(platform::pauseUnlessStopped(1s, stop));
    }
    // A nominal hour: only the stop flag can end it; the test fails by hanging otherwise.
    std::thread stopper([&] {
        std::this_thread::sleep_for(30ms);
        stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::pauseUnlessStopped(std::chrono::hours(1), stop));
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(testtime::guardMs(60000)));
    EXPECT_FALSE(platform::pauseUnlessStopped(1s, stop)) << "already stopped: no wait at all";
}

} // namespace
