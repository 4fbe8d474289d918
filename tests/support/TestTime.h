#pragma once
// Every limit on a wait in a test is a guard against a hang, never a claim about speed:
// it is generous (ten times the quiet time under the sanitizers or more) and scaled by
// SCRUTOR_TEST_TIME_FACTOR (a positive number, default 1) for slow or loaded machines.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdlib>
#include <functional>

namespace testtime {

inline double factor()
{
    static const double f = [] {
        const char* v = std::getenv("SCRUTOR_TEST_TIME_FACTOR");
        const double d = v ? std::atof(v) : 0.0;
        return d > 0.0 ? d : 1.0;
    }();
    return f;
}

// A hang guard of `ms` quiet-machine milliseconds, scaled.
inline int guardMs(int ms)
{
    const double scaled = ms * factor();
    return scaled > 2.0e9 ? 2000000000 : static_cast<int>(scaled);
}

// Processes events until `done` holds; false only when the (scaled) guard ran out.
inline bool spinUntil(const std::function<bool()>& done, int guard = 120000)
{
    const int limit = guardMs(guard);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace testtime
