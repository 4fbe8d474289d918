/*
 * Returns the local time, or a fixed time while one is set; a mutex guards that value, so threads
 * may read it while another changes it.
 */
#include "platform/Clock.h"

#include <QMutex>

namespace platform {

namespace {
QMutex g_clockMutex;
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now()
{
    QMutexLocker lock(&g_clockMutex);
    if (g_fixed)
        return *g_fixed;
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& when)
{
    QMutexLocker lock(&g_clockMutex);
    g_fixed = when;
}

void Clock::reset()
{
    QMutexLocker lock(&g_clockMutex);
    g_fixed.reset();
}

} // namespace platform
