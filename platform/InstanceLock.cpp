#include "platform/InstanceLock.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

std::unique_ptr<QLockFile> makeLock(const QString& identifier)
{
    auto lock = std::make_unique<QLockFile>(InstanceLock::lockFilePath(identifier));
    // Only a dead holder makes a lock stale, never its age: an agent runs for hours.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

QString agentIdentifier()
{
    return QStringLiteral(SCRUTOR_AGENT_IDENTIFIER);
}

QStringList agentEditionIdentifiers()
{
    return {QStringLiteral(SCRUTOR_AGENT_FULL_IDENTIFIER), QStringLiteral(SCRUTOR_AGENT_KIVO_IDENTIFIER),
            QStringLiteral(SCRUTOR_AGENT_CLIENT_IDENTIFIER)};
}

InstanceLock::InstanceLock(const QString& identifier) : m_identifier(identifier) {}

InstanceLock::~InstanceLock() = default;

QString InstanceLock::lockFilePath(const QString& identifier)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + identifier + QStringLiteral(".lock");
}

bool InstanceLock::tryLock()
{
    if (isLocked())
        return true;
    auto lock = makeLock(m_identifier);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void InstanceLock::unlock()
{
    m_lock.reset(); // QLockFile removes its file when it goes
}

bool InstanceLock::isLocked() const
{
    return m_lock && m_lock->isLocked();
}

bool InstanceLock::isHeldElsewhere(const QString& identifier)
{
    auto probe = makeLock(identifier);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

bool launchMustQuit(InstanceLock& ownLock, const QStringList& editionIdentifiers)
{
    if (!ownLock.tryLock())
        return InstanceLock::isHeldElsewhere(ownLock.identifier()); // not when the folder is unusable
    int running = 0;
    for (const QString& id : editionIdentifiers) {
        if (id == ownLock.identifier() || InstanceLock::isHeldElsewhere(id))
            ++running;
    }
    return running >= 2;
}

bool relaunch(InstanceLock& ownLock, const QString& program, const QStringList& arguments)
{
    const bool held = ownLock.isLocked();
    ownLock.unlock();
    if (QProcess::startDetached(program, arguments))
        return true;
    if (held)
        ownLock.tryLock();
    return false;
}

} // namespace platform
