#pragma once
// Running-instance checks by application identifier: a running instance holds a lock
// that the kernel releases when the process ends, however it ends (flock on the file
// "<identifier>.lock"). "Running" means exactly "a live process holds it": what the
// file holds (nothing, garbage, a dead process's note) never counts, and a symbolic
// link at its name is replaced, never followed.
//
// The lock files are found from the user and the home only, never from which
// environment variables are set, so every start of one user meets the same lock: in
// <home>/.local/share/scrutor-locks, a folder of the user's own kept at mode 0700; when
// that folder is a link or someone else's, or the lock's name there is taken by a
// folder, a FIFO or anything else that is not a file, in <home>/.scrutor-locks-<uid>
// (the same rules). Never in a shared folder, where another user could take the name
// first. When neither can hold the lock, the launch is told so (never run unlocked).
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

    // Takes the lock; NO when a live process holds it, or when no lock can be taken
    // at all (noUsableLock() then says so).
    bool tryLock();
    // The last tryLock() found no folder and name where a lock could be taken.
    bool noUsableLock() const { return m_noUsableLock; }
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    const QString& identifier() const { return m_identifier; }

    // The folders that may hold the lock files, in the order they are tried.
    static QStringList lockFolders();
    // The first usable folder of the lock files (made when missing); empty when none is.
    static QString lockFolder();
    // Where tryLock() would take the lock of `identifier`; empty when nowhere.
    static QString lockFilePath(const QString& identifier);
    // Whether a live process holds the identifier in any of the lock folders (a lock of
    // this process counts).
    static bool isHeldElsewhere(const QString& identifier);

private:
    static bool heldIn(const QString& folder, const QString& name);

    QString m_identifier;
    int m_fd = -1; // close-on-exec: a started program never inherits the lock
    bool m_noUsableLock = false;
};

// What a launch does by the single-instance rule.
enum class LaunchCheck {
    Go,             // holds its own lock and may run
    AlreadyRunning, // another instance (of itself, or a second edition) runs
    NoLock          // no lock can be taken anywhere: the user is told and the launch stops
};

// Takes `ownLock` and answers whether this launch must quit: its own identifier has
// another running instance, or two or more of `editionIdentifiers` are running (this
// instance counts for its own identifier).
LaunchCheck checkLaunch(InstanceLock& ownLock, const QStringList& editionIdentifiers);
// checkLaunch() is not Go.
bool launchMustQuit(InstanceLock& ownLock, const QStringList& editionIdentifiers);

// Starts `program` as a new process of its own (no shell), after releasing `ownLock`
// so the new instance can take it. When the start fails the lock is taken back and
// the answer is NO.
bool relaunch(InstanceLock& ownLock, const QString& program, const QStringList& arguments = {});

} // namespace platform
