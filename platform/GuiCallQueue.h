#pragma once
// Work handed to the GUI thread from any thread, run there in call order. At most one
// queued event is in flight however many calls arrive: the event drains everything
// queued so far, so a storm of calls never floods the event queue.
//
// Create and destroy it on the GUI thread; work still queued at destruction is dropped.
#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class GuiCallQueue {
public:
    GuiCallQueue();
    ~GuiCallQueue();
    GuiCallQueue(const GuiCallQueue&) = delete;
    GuiCallQueue& operator=(const GuiCallQueue&) = delete;

    // Any thread: queues `work` and returns at once.
    void post(std::function<void()> work);
    // GUI thread: runs what is queued now (work queued meanwhile runs too).
    void drain();
    // Whether work is waiting.
    bool isEmpty() const;

private:
    std::unique_ptr<QObject> m_context; // lives on the GUI thread; queued events die with it
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_eventPosted = false;
};
