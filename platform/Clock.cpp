#include "platform/Clock.h"

#include <QMutex>

namespace platform {

namespace {
QMutex g_mutex;
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now()
{
    QMutexLocker lock(&g_mutex);
    if (g_fixed)
        return *g_fixed;
    return QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime& when)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = when;
}

void Clock::reset()
{
    QMutexLocker lock(&g_mutex);
    g_fixed.reset();
}

} // namespace platform
