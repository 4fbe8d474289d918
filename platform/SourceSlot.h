// The process-wide slot of a replaceable system source: the system one is made on first
// use, tests install fakes for the life of a scope.
#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace platform {

template <typename Source, typename SystemSource>
class SourceSlot {
public:
    std::shared_ptr<const Source> get()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_source)
            m_source = std::make_shared<SystemSource>();
        return m_source;
    }
    // nullptr: the system one again on the next use.
    void set(std::shared_ptr<const Source> source)
    {
        QMutexLocker lock(&m_mutex);
        m_source = std::move(source);
    }

private:
    QMutex m_mutex;
    std::shared_ptr<const Source> m_source;
};

// Installs a source through the module's setter and puts the previous one back at the end
// of the scope.
template <typename Source, std::shared_ptr<const Source> (*Get)(), void (*Set)(std::shared_ptr<const Source>)>
class ScopedSource {
public:
    explicit ScopedSource(std::shared_ptr<const Source> source) : m_previous(Get()) { Set(std::move(source)); }
    ~ScopedSource() { Set(m_previous); }
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;

private:
    std::shared_ptr<const Source> m_previous;
};

} // namespace platform
