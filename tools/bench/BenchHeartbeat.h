#pragma once
// The GUI thread's responsiveness during a benchmark: a 1 ms timer on the GUI thread;
// a stall is the time between two of its ticks.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace benchgui {

// Ticks every millisecond on the GUI thread and keeps the longest gap between ticks.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last >= kNotedGapNs)
                m_gaps.append({double(now - m_last) / 1e6, double(now) / 1e6});
            if (now - m_last >= kKeptGapNs)
                m_allGaps.append({double(now - m_last) / 1e6, double(now) / 1e6});
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestEnd = now;
            }
            m_last = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_longestEnd = 0;
        m_ticks = 0;
        m_gaps.clear();
        m_allGaps.clear();
        m_timer.start(1);
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return double(m_longest) / 1e6; }
    // When the longest gap ended, in ms after start().
    double longestEndMs() const { return double(m_longestEnd) / 1e6; }
    qint64 ticks() const { return m_ticks; }
    // A gap of 50 ms or more: its length and when it ended, in ms after start().
    struct Gap {
        double ms;
        double endMs;
    };
    const QList<Gap>& longGaps() const { return m_gaps; }
    // The longest gap that ended at `fromMs` or later (ms after start(); gaps under 5 ms
    // count as 0).
    double longestSinceMs(double fromMs) const
    {
        double longest = 0;
        for (const Gap& g : m_allGaps)
            if (g.endMs >= fromMs)
                longest = std::max(longest, g.ms);
        return longest;
    }
    // Milliseconds since start().
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    static constexpr qint64 kNotedGapNs = 50 * 1000 * 1000;
    static constexpr qint64 kKeptGapNs = 5 * 1000 * 1000;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Gap> m_gaps;
    QList<Gap> m_allGaps;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
    qint64 m_ticks = 0;
};

// Turns the event loop until `done` answers true; false after `timeoutMs`.
inline bool spinUntil(const std::function<bool()>& done, qint64 timeoutMs = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace benchgui
