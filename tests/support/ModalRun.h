#pragma once
// Drives a window that a controller runs modally through the scripted dialog service:
// the scripted service shows the window and calls the expectation's action, which
// runs the event loop here until the window has gone (closed, hidden), calling `tick`
// on the way. A hang guard fails the test and hides the window if it never goes.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "support/TestTime.h"

#include <functional>

namespace modalrun {

inline void untilGone(QWidget* window, const std::function<void(QWidget*)>& tick = {}, int watchdogMs = 60000)
{
    QPointer<QWidget> guard(window);
    watchdogMs = testtime::guardMs(watchdogMs);
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (!guard || !guard->isVisible()) {
            loop.quit();
            return;
        }
        if (clock.elapsed() > watchdogMs) {
            ADD_FAILURE() << "the window stayed open past the watchdog";
            guard->hide();
            return;
        }
        if (tick)
            tick(guard);
    });
    timer.start();
    loop.exec();
}

// Runs the event loop for `ms` (lets anything still posted happen).
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace modalrun
