/*
 * Worker threads claim item indexes in ascending order under one mutex, read each bundle outside
 * it and store the result in the slot of that index, from which take() moves it out. Two
 * conditions link the sides: workers wait on m_room until the window opens, and the consumer waits
 * on m_ready for its slot. The item list is held by reference, so it must outlive this object.
 */
#include "agent/BundlePrefetch.h"

#include <algorithm>

BundlePrefetch::BundlePrefetch(const QList<platform::MetadataItem>& items, DigestWanted wanted, Digest digest,
                               int threads, int window)
    : m_items(items), m_wanted(std::move(wanted)), m_digest(std::move(digest)), m_window(std::max(1, window)),
      m_results(size_t(items.size()))
{
    const int n = items.isEmpty() ? 0 : std::max(1, threads);
    m_workers.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        m_workers.emplace_back([this] { work(); });
}

BundlePrefetch::~BundlePrefetch()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancel = true;
    }
    m_room.notify_all();
    for (std::thread& t : m_workers)
        t.join();
}

int BundlePrefetch::defaultThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores == 0 ? 2u : cores - 1, 1u, 4u));
}

void BundlePrefetch::work()
{
    for (;;) {
        qsizetype index;
        {
            std::unique_lock lock(m_mutex);
            // With a window of 256 and nothing taken yet, indexes 0 to 255 can be claimed; 256
            // waits until take(0) raises m_consumed to 1.
            m_room.wait(lock, [this] { return m_cancel || m_next >= qsizetype(m_results.size()) || m_next < m_consumed + m_window; });
            if (m_cancel || m_next >= qsizetype(m_results.size()))
                return;
            index = m_next++;
        }
        const platform::MetadataItem& item = m_items.at(index);
        Result r{platform::BundleInfo::read(item.path), std::nullopt};
        if (m_wanted && m_digest && m_wanted(r.bundle))
            r.digest = m_digest(item.path, r.bundle);
        {
            std::lock_guard lock(m_mutex);
            m_results[size_t(index)] = std::move(r);
        }
        m_ready.notify_all();
    }
}

BundlePrefetch::Result BundlePrefetch::take(qsizetype index)
{
    std::unique_lock lock(m_mutex);
    m_ready.wait(lock, [&] { return m_results[size_t(index)].has_value(); });
    Result r = std::move(*m_results[size_t(index)]);
    // The slot is empty again from here on, so a second take of the same index would wait without
    // end.
    m_results[size_t(index)].reset();
    m_consumed = std::max(m_consumed, index + 1);
    lock.unlock();
    m_room.notify_all();
    return r;
}
