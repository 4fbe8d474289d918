/*
 * Opens a plug-in library and asks its exported factory for an object by class name.
 * createLedgerpullObject gets the factory through factoryFor, which looks the library up in a
 * process-wide table under a mutex and loads it on first use. A failure at any step logs a warning
 * and yields nullptr.
 */
#include "platform/LedgerpullLoader.h"

#include "platform/Application.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>

namespace platform {

QString ledgerpullPluginFolder()
{
    return applicationDirPath() + QStringLiteral("/plugins");
}

QString ledgerpullPluginPath()
{
    return ledgerpullPluginFolder() + QStringLiteral("/libLedgerpull.so");
}

namespace {

// Loaded libraries by canonical path; never unloaded, since objects of theirs may
// outlive any one caller.
LedgerpullFactory factoryFor(const QString& libraryPath)
{
    static QMutex mutex;
    // The table itself is never deleted either, so no static destructor takes it away at exit.
    static auto* const loaded = new QHash<QString, QLibrary*>;
    QMutexLocker lock(&mutex);

    const QFileInfo info(libraryPath);
    if (!info.isFile()) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("update bundle not found: %1").arg(libraryPath);
        return nullptr;
    }
    // Two spellings of one path, say through a link or "..", give the same key and so share one
    // QLibrary.
    const QString key = info.canonicalFilePath();
    QLibrary* library = loaded->value(key);
    if (!library) {
        auto fresh = std::make_unique<QLibrary>(key);
        // A failed load is not entered in the table, so the next call tries again.
        if (!fresh->load()) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("update bundle not loaded: %1").arg(fresh->errorString());
            return nullptr;
        }
        library = fresh.release();
        loaded->insert(key, library);
    }
    auto factory = reinterpret_cast<LedgerpullFactory>(library->resolve(LEDGERPULL_FACTORY_SYMBOL));
    if (!factory)
        qCWarning(lcPlatform).noquote() << QStringLiteral("update bundle has no factory: %1").arg(key);
    return factory;
}

} // namespace

std::unique_ptr<LedgerpullProtocol> createLedgerpullObject(const QString& libraryPath, const QString& className)
{
    const LedgerpullFactory factory = factoryFor(libraryPath);
    if (!factory)
        return nullptr;
    std::unique_ptr<LedgerpullProtocol> object(factory(className.toUtf8().constData()));
    if (!object)
        qCWarning(lcPlatform).noquote() << QStringLiteral("update bundle has no class %1").arg(className);
    return object;
}

} // namespace platform
