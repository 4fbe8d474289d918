#pragma once
// The one place every wait, pause and time-out gets its length, so tests can make a
// 10-second wait or a 60-second inactivity time-out last milliseconds.
#include <atomic>
#include <chrono>
#include <functional>

namespace platform {

using Duration = std::chrono::milliseconds;

// The length to wait for a nominal `nominal`: itself unless a test changed it. A
// positive nominal length never becomes zero.
Duration delay(Duration nominal);
// The same in milliseconds, for timers.
int delayMs(Duration nominal);

// Replaces how nominal lengths map to real ones (nullptr: unchanged again).
void setDelayMapping(std::function<Duration(Duration)> mapping);

// Sleeps for delay(nominal) in short slices; answers false as soon as `stop` is set.
// For worker threads only: the GUI thread never sleeps.
bool pauseUnlessStopped(Duration nominal, const std::atomic<bool>& stop);

// Scales every length by `factor` (or maps it through `mapping`) for the life of a
// scope (tests); puts the previous mapping back at the end.
class ScopedDelays {
public:
    explicit ScopedDelays(double factor);
    explicit ScopedDelays(std::function<Duration(Duration)> mapping);
    ~ScopedDelays();
    ScopedDelays(const ScopedDelays&) = delete;
    ScopedDelays& operator=(const ScopedDelays&) = delete;

private:
    std::function<Duration(Duration)> m_previous;
};

} // namespace platform
