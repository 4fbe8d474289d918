#pragma once
// A process-wide notification centre: named notices without payload, delivered at once
// on the thread that posts them, to every observer registered for the name, in order
// of registration. It carries "progressStop" from the progress window and the main
// window to the inspection engine.
//
// Removing an observer waits until no other thread is delivering to it, so an observer
// may free itself right after removing itself.
#include <QString>

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers `handler` for `name` on behalf of `observer` (any address that names it).
    void addObserver(const void* observer, const QString& name, std::function<void()> handler);
    // Removes every registration of `observer`.
    void removeObserver(const void* observer);
    // Calls the handlers registered for `name`. A handler may add or remove observers
    // and post again; one removed during the delivery is not called any more.
    void post(const QString& name);

    // Number of registrations of an observer (tests).
    int observationCount(const void* observer) const;

private:
    struct Entry {
        const void* observer;
        QString name;
        std::function<void()> handler;
        unsigned long long serial;
    };

    mutable std::recursive_mutex m_mutex; // held while delivering
    std::vector<Entry> m_entries;
    unsigned long long m_nextSerial = 0;
};

} // namespace platform
