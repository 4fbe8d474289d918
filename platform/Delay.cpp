/*
 * Turns nominal waiting times into real ones through one replaceable mapping, shared by all
 * threads under g_delayMutex. Callers either take the length for a timer or sleep it off in
 * pauseUnlessStopped.
 */
#include "platform/Delay.h"

#include <QMutex>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace platform {

namespace {
QMutex g_delayMutex;
std::function<Duration(Duration)> g_mapping;

std::function<Duration(Duration)> exchangeMapping(std::function<Duration(Duration)> mapping)
{
    QMutexLocker lock(&g_delayMutex);
    // After the swap the parameter holds the previous mapping, which ScopedDelays keeps to put
    // back.
    std::swap(g_mapping, mapping);
    return mapping;
}
} // namespace

Duration delay(Duration nominal)
{
    std::function<Duration(Duration)> mapping;
    {
        QMutexLocker lock(&g_delayMutex);
        // Copied so that the mapping runs without the lock and may itself call into this file.
        mapping = g_mapping;
    }
    if (!mapping)
        return nominal;
    const Duration mapped = mapping(nominal);
    // With a factor of 0.001, 300 ms rounds to 0 and is raised to 1 ms.
    if (nominal > Duration::zero())
        return std::max(mapped, Duration(1));
    return std::max(mapped, Duration::zero());
}

int delayMs(Duration nominal)
{
    const auto ms = delay(nominal).count();
    return int(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

void setDelayMapping(std::function<Duration(Duration)> mapping)
{
    exchangeMapping(std::move(mapping));
}

bool pauseUnlessStopped(Duration nominal, const std::atomic<bool>& stop)
{
    const auto until = std::chrono::steady_clock::now() + delay(nominal);
    constexpr Duration slice(20);
    while (!stop.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        // Short slices bound how long a stop goes unnoticed: 50 ms is slept as about 20, 20 and
        // 10.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, slice));
    }
    return false;
}

ScopedDelays::ScopedDelays(double factor)
    : m_previous(exchangeMapping([factor](Duration d) { return Duration(std::llround(double(d.count()) * factor)); }))
{
}

ScopedDelays::ScopedDelays(std::function<Duration(Duration)> mapping) : m_previous(exchangeMapping(std::move(mapping)))
{
}

ScopedDelays::~ScopedDelays()
{
    exchangeMapping(std::move(m_previous));
}

} // namespace platform
