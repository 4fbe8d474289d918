#pragma once
// Reads the bundles of a run ahead of the matching pass on a few worker threads: the
// Info.plist and, where the pass will want it, the executable's digest. The pass takes
// the results strictly in item order, so nothing about the run's order changes; it
// only stops waiting for the disk one bundle at a time.
//
// The workers stay at most a window of items ahead of the consumer, and are stopped
// and joined when the object goes away (also when a run is stopped half-way).
#include "platform/MetadataQuery.h"
#include "platform/PropertyList.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class BundlePrefetch {
public:
    struct Result {
        platform::BundleInfo bundle;
        // Present when the worker was asked for the digest; then absent without one.
        std::optional<std::optional<QString>> digest;
    };
    // Decides, from the bundle just read, whether its digest will be wanted.
    using DigestWanted = std::function<bool(const platform::BundleInfo&)>;
    using Digest = std::function<std::optional<QString>(const QString& path, const platform::BundleInfo&)>;

    BundlePrefetch(const QList<platform::MetadataItem>& items, DigestWanted wanted, Digest digest, int threads,
                   int window = 256);
    ~BundlePrefetch();
    BundlePrefetch(const BundlePrefetch&) = delete;
    BundlePrefetch& operator=(const BundlePrefetch&) = delete;

    // The result for item `index`; waits for it. Each index is taken once, in order.
    Result take(qsizetype index);

    // A sensible number of workers for this machine.
    static int defaultThreads();

private:
    void work();

    const QList<platform::MetadataItem>& m_items;
    const DigestWanted m_wanted;
    const Digest m_digest;
    const qsizetype m_window;

    std::mutex m_mutex;
    std::condition_variable m_ready;   // a result is there
    std::condition_variable m_room;    // the consumer moved on
    std::vector<std::optional<Result>> m_results;
    qsizetype m_next = 0;      // next index a worker claims
    qsizetype m_consumed = 0;  // indexes below this were taken
    bool m_cancel = false;
    std::vector<std::thread> m_workers;
};
