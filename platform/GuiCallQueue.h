#pragma once
// Work handed to the GUI thread from any thread, run there in call order. At most one
// queued event is in flight however many calls arrive, and each event runs a bounded
// batch: while another thread keeps posting, the event loop still turns between batches
// (paints, timers, input), so a storm of calls neither floods the event queue nor holds
// the GUI thread.
//
// Create and destroy it on the GUI thread; work still queued at destruction is dropped.
#include <QObject>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class GuiCallQueue {
public:
    static constexpr std::size_t kDefaultBatch = 256;

    // `batch`: the most work one turn of the event loop runs (at least 1).
    explicit GuiCallQueue(std::size_t batch = kDefaultBatch);
    ~GuiCallQueue();
    GuiCallQueue(const GuiCallQueue&) = delete;
    GuiCallQueue& operator=(const GuiCallQueue&) = delete;

    // Any thread: queues `work` and returns at once.
    void post(std::function<void()> work);
    // GUI thread: runs all work queued when it is called; work queued meanwhile waits
    // for the event loop.
    void drain();
    // Whether work is waiting.
    bool isEmpty() const;
    // Event-loop turns that ran work so far (not counting drain()).
    std::size_t turnCount() const;

private:
    // Runs the oldest queued work; false when nothing was queued.
    bool runOne();
    void runTurn();

    std::unique_ptr<QObject> m_context; // lives on the GUI thread; queued events die with it
    const std::size_t m_batch;
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_eventPosted = false;
    std::size_t m_turns = 0;
};
