/*
 * Passes work through a deque that post() fills and runOne() empties from the front. The mutex
 * guards the deque, the event flag and the turn count, but is released while work runs, so work
 * may itself call post(). drain() leaves the flag alone, so an event already posted may find
 * nothing to run.
 */
#include "platform/GuiCallQueue.h"

#include <QMetaObject>

#include <algorithm>

GuiCallQueue::GuiCallQueue(std::size_t batch)
    : m_context(std::make_unique<QObject>()), m_batch(std::max<std::size_t>(batch, 1))
{
}

GuiCallQueue::~GuiCallQueue() = default;

void GuiCallQueue::post(std::function<void()> work)
{
    bool postEvent = false;
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        if (!m_eventPosted) {
            m_eventPosted = true;
            postEvent = true;
        }
    }
    if (postEvent)
        QMetaObject::invokeMethod(m_context.get(), [this] { runTurn(); }, Qt::QueuedConnection);
}

bool GuiCallQueue::runOne()
{
    std::function<void()> work;
    {
        std::lock_guard lock(m_mutex);
        if (m_work.empty())
            return false;
        work = std::move(m_work.front());
        m_work.pop_front();
    }
    // Taken one at a time: work that drains the queue itself keeps the order.
    work();
    return true;
}

void GuiCallQueue::runTurn()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_turns;
    }
    for (std::size_t i = 0; i < m_batch && runOne(); ++i) {
    }
    bool more = false;
    {
        std::lock_guard lock(m_mutex);
        more = !m_work.empty();
        // Set under the same lock as the emptiness check, so a post() coming later sees a clear
        // flag and posts its own event. With a batch of 256, 600 waiting calls take turns of 256,
        // 256 and 88.
        m_eventPosted = more;
    }
    // Posted from inside the event: it runs on a later turn, after what waits now.
    if (more)
        QMetaObject::invokeMethod(m_context.get(), [this] { runTurn(); }, Qt::QueuedConnection);
}

void GuiCallQueue::drain()
{
    // Counted up front, so work that posts more work cannot keep this loop going.
    std::size_t queued = 0;
    {
        std::lock_guard lock(m_mutex);
        queued = m_work.size();
    }
    for (std::size_t i = 0; i < queued && runOne(); ++i) {
    }
}

bool GuiCallQueue::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_work.empty();
}

std::size_t GuiCallQueue::turnCount() const
{
    std::lock_guard lock(m_mutex);
    return m_turns;
}
