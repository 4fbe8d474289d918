#pragma once
// Running-instance checks by application identifier: a running instance holds the lock
// file "<identifier>.lock" in the user's runtime folder for as long as it runs. A lock
// left behind by a process that died does not count.
#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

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

    // Takes the lock; NO when another holder has it (or the runtime folder is unusable).
    bool tryLock();
    void unlock();
    bool isLocked() const;
    const QString& identifier() const { return m_identifier; }

    static QString lockFilePath(const QString& identifier);
    // Whether a running instance holds the identifier (a lock of this process counts).
    static bool isHeldElsewhere(const QString& identifier);

private:
    QString m_identifier;
    std::unique_ptr<QLockFile> m_lock;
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
