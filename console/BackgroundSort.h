#pragma once
// Sorting a document's tables off the GUI thread, for the forms whose tables can hold
// hundreds of thousands of rows. The sort works on copies of the tables (they share
// their storage until one is sorted) and answers the step that puts its outcome in
// place; that step runs on the GUI thread, so the tables change at once, never half.
// Meanwhile the event loop keeps turning (the window repaints, timers run) and user
// input is held back until the outcome is in, as while a document is saved, so no
// edit lands in tables that the outcome then replaces. A newer sort supersedes one
// still running: only the newest outcome is put in place.
#include "platform/Worker.h"

#include <QList>

#include <functional>
#include <memory>

class QEventLoop;
class QObject;

class BackgroundSort {
public:
    // Runs on the worker: sorts, and answers what puts the outcome in place.
    using Work = std::function<std::function<void()>()>;

    // `context` is the form (GUI thread); the sort's outcome is dropped once it is gone.
    explicit BackgroundSort(QObject* context);
    ~BackgroundSort();
    BackgroundSort(const BackgroundSort&) = delete;
    BackgroundSort& operator=(const BackgroundSort&) = delete;

    // Starts `work` and waits, without user input, until the newest sort's outcome is
    // in place. GUI thread.
    void run(Work work);
    // A sort has started whose outcome is not in place yet.
    bool isSorting() const { return m_sorting; }

    // Tests: called on the worker right before each sort.
    static void setBeforeSortHookForTesting(std::function<void()> hook);

private:
    platform::Worker m_worker;
    bool m_sorting = false;
    QList<QEventLoop*> m_waiting;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
