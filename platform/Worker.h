#pragma once
// Work that takes longer than a blink runs on a Worker that its window owns. The
// worker's body hands results to the GUI thread through post(); posts are dropped
// once the window's context object is gone or a newer run has started, and the body
// never waits on the GUI thread. Stop flags are atomics; the destructor asks every
// run to stop and joins it, so no run outlives its owner.
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace platform {

class Worker {
public:
    struct Shared;
    struct RunState;

    // What the body sees of its run.
    class Run {
    public:
        bool stopRequested() const;
        // For platform::pauseUnlessStopped and the like.
        const std::atomic<bool>& stopFlag() const;
        // Queues `fn` for the context's thread; it runs there unless by then the context
        // is destroyed or a newer run was started. Never blocks on the GUI thread.
        void post(std::function<void()> fn) const;
        quint64 generation() const;

    private:
        friend class Worker;
        Run(std::shared_ptr<Shared> shared, std::shared_ptr<RunState> state);
        std::shared_ptr<Shared> m_shared;
        std::shared_ptr<RunState> m_state;
    };

    // `context` lives on the GUI thread and dies with the window (the window itself,
    // or an object it owns). Create, start, stop and join from that thread.
    explicit Worker(QObject* context);
    // Asks every run to stop, joins them and drops their posts still queued.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Starts `body` on a new thread and answers its generation. An earlier run still
    // going is asked to stop and its posts are dropped from now on; it is joined later
    // (at the next start once it has ended, or by join() and the destructor), so a
    // restart never waits for it.
    quint64 start(std::function<void(const Run&)> body);
    // Asks the current run to stop; its posts still arrive, so it can report its end.
    void requestStop();
    // Waits until every run started so far has returned.
    void join();
    // The current run has not returned yet.
    bool isRunning() const;
    // The generation of the current run (0 before the first start).
    quint64 generation() const;

private:
    void reapFinished();

    std::shared_ptr<Shared> m_shared;
    struct Thread {
        std::shared_ptr<RunState> state;
        std::thread thread;
    };
    std::vector<Thread> m_threads; // the current run last
};

} // namespace platform
