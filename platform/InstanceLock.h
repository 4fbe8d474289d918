#pragma once
// Running-instance checks by application identifier: a running instance holds a lock
// that the kernel releases when the process ends, however it ends (flock on the file
// "<identifier>.lock"). "Running" means exactly "a live process holds it": what the
// file holds (nothing, garbage, a dead process's note) never counts, and a symbolic
// link at its name is replaced, never followed.
//
// The lock files live in the user's runtime folder ($XDG_RUNTIME_DIR) when it is a
// private folder (the user's own, no access for others); otherwise in a folder of the
// user's own with mode 0700 under the XDG data home. Never in a shared folder, where
// another user could take the name first.
#include <QString>
#include <QStringList>

namespace platform {

// The agent's own identifier and the three fixed identifiers of the agent family
// (full, Kivo, server-mode client), as the build set them.
QString agentIdentifier();
QStringList agentEditionIdentifiers();

class InstanceLock {
public:
    explicit InstanceLock(const QString& identifier);
    ~InstanceLock(); // releases the lock
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock; NO when a live process holds it (or no private folder is usable).
    bool tryLock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    const QString& identifier() const { return m_identifier; }

    // The folder of the lock files (made when missing); empty when none is usable.
    static QString lockFolder();
    // The lock file of `identifier`; empty when no folder is usable.
    static QString lockFilePath(const QString& identifier);
    // Whether a live process holds the identifier (a lock of this process counts).
    static bool isHeldElsewhere(const QString& identifier);

private:
    QString m_identifier;
    int m_fd = -1; // close-on-exec: a started program never inherits the lock
};

// Takes `ownLock` and answers whether this launch must quit: its own identifier has
// another running instance, or two or more of `editionIdentifiers` are running (this
// instance counts for its own identifier).
bool launchMustQuit(InstanceLock& ownLock, const QStringList& editionIdentifiers);

// Starts `program` as a new process of its own (no shell), after releasing `ownLock`
// so the new instance can take it. When the start fails the lock is taken back and
// the answer is NO.
bool relaunch(InstanceLock& ownLock, const QString& program, const QStringList& arguments = {});

} // namespace platform
