/*
 * Runs a sort on the worker and holds the caller in a local event loop until the outcome is in
 * place. That loop can start another run(), so several calls may be waiting on the stack at once.
 */
#include "console/BackgroundSort.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_hookMutex;
std::function<void()> g_beforeSort;

void beforeSort()
{
    std::function<void()> hook;
    {
        QMutexLocker lock(&g_hookMutex);
        // Copied under the lock but called outside it, so a hook may itself set another hook
        // without a deadlock.
        hook = g_beforeSort;
    }
    if (hook)
        hook();
}

} // namespace

BackgroundSort::BackgroundSort(QObject* context) : m_worker(context) {}

BackgroundSort::~BackgroundSort()
{
    *m_alive = false;
    for (QEventLoop* loop : std::as_const(m_waiting))
        loop->quit();
}

void BackgroundSort::setBeforeSortHookForTesting(std::function<void()> hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_beforeSort = std::move(hook);
}

void BackgroundSort::run(Work work)
{
    m_sorting = true;
    m_worker.start([this, work = std::move(work)](const platform::Worker::Run& run) {
        beforeSort();
        auto adopt = std::make_shared<std::function<void()>>(work());
        // Posts of a superseded run are dropped: only the newest outcome lands.
        run.post([this, adopt] {
            m_sorting = false;
            (*adopt)();
            // Wakes each waiting run(), as a superseded one gets no post of its own.
            for (QEventLoop* loop : std::as_const(m_waiting))
                loop->quit();
        });
    });
    if (!m_sorting || QCoreApplication::closingDown())
        return;
    QEventLoop wait;
    m_waiting.append(&wait);
    // The object can be destroyed while the loop runs. This local share of the flag outlives it
    // and tells whether m_waiting may still be touched.
    const std::shared_ptr<bool> alive = m_alive;
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (*alive)
        m_waiting.removeOne(&wait);
}
