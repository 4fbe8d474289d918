#include "platform/Worker.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

namespace platform {

// What the runs share with the worker and the context: guarded by `mutex`, so a post
// never reaches a context that is being destroyed.
struct Worker::Shared {
    QMutex mutex;
    QObject* context = nullptr; // cleared from the context's destroyed() signal
    QMetaObject::Connection watch;
    std::atomic<quint64> generation{0}; // 0: no run's posts are delivered
};

struct Worker::RunState {
    quint64 generation = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
};

Worker::Run::Run(std::shared_ptr<Shared> shared, std::shared_ptr<RunState> state)
    : m_shared(std::move(shared)), m_state(std::move(state))
{
}

bool Worker::Run::stopRequested() const
{
    return m_state->stop.load();
}

const std::atomic<bool>& Worker::Run::stopFlag() const
{
    return m_state->stop;
}

quint64 Worker::Run::generation() const
{
    return m_state->generation;
}

void Worker::Run::post(std::function<void()> fn) const
{
    QMutexLocker lock(&m_shared->mutex);
    if (!m_shared->context || m_shared->generation.load() != m_state->generation)
        return;
    // Checked again where it runs: a newer run may have started meanwhile.
    QMetaObject::invokeMethod(
        m_shared->context,
        [shared = m_shared, generation = m_state->generation, fn = std::move(fn)] {
            if (shared->generation.load() == generation)
                fn();
        },
        Qt::QueuedConnection);
}

Worker::Worker(QObject* context) : m_shared(std::make_shared<Shared>())
{
    m_shared->context = context;
    if (context) {
        // Direct: runs on the context's thread inside its destructor, before its
        // queued calls are discarded; waits only for a post in progress.
        m_shared->watch = QObject::connect(context, &QObject::destroyed, [shared = m_shared] {
            QMutexLocker lock(&shared->mutex);
            shared->context = nullptr;
        });
    }
}

Worker::~Worker()
{
    for (Thread& t : m_threads)
        t.state->stop = true;
    join();
    // Posts still queued belong to an owner that is going away.
    m_shared->generation = 0;
    QMutexLocker lock(&m_shared->mutex);
    if (m_shared->context)
        QObject::disconnect(m_shared->watch);
}

quint64 Worker::start(std::function<void(const Run&)> body)
{
    reapFinished();
    for (Thread& t : m_threads)
        t.state->stop = true;
    auto state = std::make_shared<RunState>();
    state->generation = m_shared->generation.load() + 1;
    m_shared->generation.store(state->generation);
    Run run(m_shared, state);
    std::thread thread([run, state, body = std::move(body)] {
        body(run);
        state->done = true;
    });
    m_threads.push_back(Thread{std::move(state), std::move(thread)});
    return m_threads.back().state->generation;
}

void Worker::requestStop()
{
    if (!m_threads.empty())
        m_threads.back().state->stop = true;
}

void Worker::join()
{
    for (Thread& t : m_threads) {
        if (t.thread.joinable())
            t.thread.join();
    }
    m_threads.clear();
}

bool Worker::isRunning() const
{
    return !m_threads.empty() && m_threads.back().state->generation == m_shared->generation.load()
        && !m_threads.back().state->done.load();
}

quint64 Worker::generation() const
{
    return m_shared->generation.load();
}

void Worker::reapFinished()
{
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        if (it->state->done.load()) {
            it->thread.join(); // returned already: no wait
            it = m_threads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
