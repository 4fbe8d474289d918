/*
 * Turns the calls of a run into a View value that a window can copy to its widgets.
 * setProgressCount() carries most of the work: a value of 0 opens a run with a start line, rising
 * values move the percentage, and 100 closes the run with a finish line. The stopwatch is a base
 * count plus the time since m_startMs, so it needs no timer of its own. setStatusMakeReady() has
 * to come before the counts of a new run, because it resets the percentage that they must exceed.
 */
#include "agent/windows/ProgressDisplay.h"

#include "data/HistoryLogger.h"
#include "platform/Clock.h"

#include <cmath>

namespace {

const QString kRunning = QStringLiteral("점검 중...");
const QString kDone = QStringLiteral("점검 완료");

} // namespace

// The tests run in order of precedence: detailSearch wins over selecteSearch, and that over
// onlyFontSearch. fontSearch matters only together with detailSearch; alone it gives the empty
// word.
QString historyOptionWord(const PXRunOptions& options)
{
    if (options.detailSearch)
        return options.fontSearch ? QStringLiteral("정밀/폰트포함") : QStringLiteral("정밀");
    if (options.selecteSearch)
        return QStringLiteral("선택");
    if (options.onlyFontSearch)
        return QStringLiteral("폰트만");
    return QString();
}

ProgressDisplay::ProgressDisplay(Clock clock) : m_clock(std::move(clock)) {}

qint64 ProgressDisplay::nowMs() const
{
    return m_clock ? m_clock() : platform::steadyMs();
}

void ProgressDisplay::initProgress()
{
    m_view.determinate = true;
    m_view.barValue = 0;
}

void ProgressDisplay::startLoad()
{
    // The previous stopwatch is replaced; the count goes on from where it stands.
    m_baseTenths = timerCount();
    // Set only after timerCount() was read above, which still needs the old start. With a base of
    // 20 and 1,500 ms run, the new base is 35 and counting goes on from there.
    m_startMs = nowMs();
    m_running = true;
}

void ProgressDisplay::setStatusMakeReady()
{
    m_lastValue = 0;
    m_view.status = kRunning;
    m_view.determinate = false;
}

void ProgressDisplay::setStatusFinishReady()
{
    m_view.status = kRunning;
    m_view.determinate = true;
}

void ProgressDisplay::setProgressMax(double maximum)
{
    m_maxValue = maximum;
    m_view.barMaximum = maximum;
    m_view.barMinimum = 0;
    m_view.barValue = 0;
}

void ProgressDisplay::setProgressCount(qint64 value, qint64 allCount)
{
    if (value == 0) {
        setTimerCount(0);
        writeHistory(HistoryLogger::startLine(m_options ? historyOptionWord(m_options()) : QString()));
    }
    // Avoids the division by zero. It stands after the start block, so a run with nothing to count
    // still gets its start line.
    if (allCount == 0)
        return;
    const double p = double(value) / double(allCount) * 100.0;
    // Truncated, not rounded: 199 of 200 is 99.5 and shows 99%, so 100 is not reported before the
    // work is through.
    const int e = int(std::trunc(p));
    if (e > m_lastValue) {
        m_view.status = kRunning;
        m_view.percent = QStringLiteral("%1%").arg(e);
        m_view.barValue = e;
        m_lastValue = e;
    }
    if (e == 100) {
        const QString elapsed = getFormattedString();
        m_view.status = kDone;
        m_view.searchTime = QStringLiteral("경과 시간 : %1, 총 %2").arg(elapsed).arg(allCount);
        m_view.percent = QStringLiteral("100%");
        // The count is frozen while the stopwatch still runs; once m_running is false,
        // timerCount() returns only this base.
        m_baseTenths = timerCount();
        m_running = false;
        writeHistory(HistoryLogger::finishLine(elapsed, long(allCount)));
    }
}

void ProgressDisplay::setProduct(const QString& product)
{
    m_view.searchTime = product;
}

void ProgressDisplay::finish()
{
    m_view.status = kDone;
}

int ProgressDisplay::timerCount() const
{
    if (!m_running)
        return m_baseTenths;
    const qint64 elapsed = nowMs() - m_startMs;
    // 100 ms make one tenth, so 1,250 ms add 12. A clock that reads earlier than the start adds
    // nothing.
    return m_baseTenths + int(elapsed > 0 ? elapsed / 100 : 0);
}

// Moves the start as well, so that time already run is not added to the new count. Whether the
// stopwatch runs is left alone.
void ProgressDisplay::setTimerCount(int tenths)
{
    m_baseTenths = tenths;
    m_startMs = nowMs();
}

// 723 tenths give 1 minute and a rest of 123, so 12 seconds: "1분 12초". A rest below 100 is under
// ten seconds and gets a leading zero, as in "05초" for 50.
QString ProgressDisplay::formattedElapsed(int tenths)
{
    const int minutes = tenths / 600;
    const int rest = tenths % 600;
    const int seconds = rest / 10;
    QString secondsText = QString::number(seconds);
    if (rest < 100)
        secondsText = QStringLiteral("0") + secondsText;
    if (minutes == 0)
        return QStringLiteral("%1초").arg(secondsText);
    return QStringLiteral("%1분 %2초").arg(minutes).arg(secondsText);
}

void ProgressDisplay::writeHistory(const QString& line)
{
    if (m_history)
        m_history(line);
    else
        HistoryLogger::sharedInstance()->append(line);
}
