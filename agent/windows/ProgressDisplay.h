#pragma once
// What the progress display shows, without widgets: the status line, the product or
// elapsed-time line, the percentage that only rises within a run, the bar, the
// stopwatch in tenths of a second and the history lines of each run. One thread (the
// GUI thread) drives it; PXProcessWindowController moves the engine's calls there.
#include <QString>

#include <functional>

class HistoryLogger;

// The option buttons of the main window as the history's start line reads them.
struct PXRunOptions {
    bool detailSearch = false;
    bool fontSearch = false;
    bool onlyFontSearch = false;
    bool selecteSearch = false;
};

// The option word of the start line: "정밀/폰트포함", "정밀", "선택", "폰트만" or empty.
QString historyOptionWord(const PXRunOptions& options);

class ProgressDisplay {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    struct View {
        QString status;
        QString searchTime;
        QString percent;
        bool determinate = true;
        double barMinimum = 0;
        double barMaximum = 100;
        double barValue = 0;
        bool operator==(const View&) const = default;
    };

    // `clock` empty: a steady clock.
    explicit ProgressDisplay(Clock clock = {});

    // Replaces the clock (between runs).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    const View& view() const { return m_view; }
    int lastValue() const { return m_lastValue; }
    double maxValue() const { return m_maxValue; }

    // ---- the operations, in the order the display runs them --------------------------
    void initProgress();
    // Starts the stopwatch anew (the count is kept).
    void startLoad();
    void setStatusMakeReady();
    void setStatusFinishReady();
    void setProgressMax(double maximum);
    void resetProgress() { setProgressMax(100.0); }
    void setProgressCount(qint64 value, qint64 allCount);
    void setProduct(const QString& product);
    void finish();

    // ---- stopwatch --------------------------------------------------------------------
    int timerCount() const;
    void setTimerCount(int tenths);
    bool isStopwatchRunning() const { return m_running; }
    // The elapsed-time text of the current count ("05초", "1분 12초").
    QString getFormattedString() const { return formattedElapsed(timerCount()); }
    static QString formattedElapsed(int tenths);

    // ---- history ----------------------------------------------------------------------
    // Where the start and end lines go (empty: HistoryLogger::sharedInstance()).
    void setHistorySink(std::function<void(const QString&)> sink) { m_history = std::move(sink); }
    // The option buttons read when a start line is written (empty: no option).
    void setRunOptionsSource(std::function<PXRunOptions()> source) { m_options = std::move(source); }

private:
    void writeHistory(const QString& line);
    qint64 nowMs() const;

    Clock m_clock;
    View m_view;
    int m_lastValue = 0;
    double m_maxValue = 0;
    bool m_running = false;
    int m_baseTenths = 0;
    qint64 m_startMs = 0;
    std::function<void(const QString&)> m_history;
    std::function<PXRunOptions()> m_options;
};
