#pragma once
// The one source of "now" for the data layer and the applications, settable by tests.
#include <QDateTime>
#include <chrono>
#include <optional>

namespace platform {

class Clock {
public:
    // Local time; the fixed time when a test set one.
    static QDateTime now();
    static void setFixed(const QDateTime& when);
    static void reset();
};

// Sets a fixed time for the life of a scope (tests).
class FixedClock {
public:
    explicit FixedClock(const QDateTime& when) { Clock::setFixed(when); }
    ~FixedClock() { Clock::reset(); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

// Milliseconds on a clock that never goes back: for measuring spells, not for dates.
inline qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace platform
