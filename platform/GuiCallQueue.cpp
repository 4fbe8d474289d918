#include "platform/GuiCallQueue.h"

#include <QMetaObject>

GuiCallQueue::GuiCallQueue() : m_context(std::make_unique<QObject>()) {}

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
        QMetaObject::invokeMethod(m_context.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void GuiCallQueue::drain()
{
    for (;;) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            if (m_work.empty()) {
                m_eventPosted = false;
                return;
            }
            batch.swap(m_work);
        }
        for (auto& work : batch)
            work();
    }
}

bool GuiCallQueue::isEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_work.empty();
}
