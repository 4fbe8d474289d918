#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name, std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back({observer, name, std::move(handler), m_nextSerial++});
}

void NotificationCenter::removeObserver(const void* observer)
{
    // Taking the delivery lock waits for a delivery on another thread to end.
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [observer](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::post(const QString& name)
{
    std::lock_guard lock(m_mutex);
    // The serials due now; entries added during the delivery wait for the next post.
    std::vector<unsigned long long> due;
    for (const Entry& e : m_entries) {
        if (e.name == name)
            due.push_back(e.serial);
    }
    for (unsigned long long serial : due) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [serial](const Entry& e) { return e.serial == serial; });
        if (it == m_entries.end())
            continue; // removed by an earlier handler
        const std::function<void()> handler = it->handler; // the entry may go away while it runs
        handler();
    }
}

int NotificationCenter::observationCount(const void* observer) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [observer](const Entry& e) { return e.observer == observer; }));
}

} // namespace platform
