/*
 * Works out the user's folders afresh on each call. Apart from the home itself, an absolute path
 * in the environment wins, then, for documents only, Qt's own answer, and last a fixed path under
 * the home.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {

QString absoluteEnv(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    // A relative value counts as unset; cleanPath turns "/data//x/" into "/data/x".
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return {};
}

} // namespace

QString homePath()
{
    return QDir::homePath();
}

QString documentsPath()
{
    if (const QString env = absoluteEnv("XDG_DOCUMENTS_DIR"); !env.isEmpty())
        return env;
    const QString std = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!std.isEmpty())
        return std;
    return homePath() + QStringLiteral("/Documents");
}

QString dataHomePath()
{
    if (const QString env = absoluteEnv("XDG_DATA_HOME"); !env.isEmpty())
        return env;
    return homePath() + QStringLiteral("/.local/share");
}

QString configHomePath()
{
    if (const QString env = absoluteEnv("XDG_CONFIG_HOME"); !env.isEmpty())
        return env;
    return homePath() + QStringLiteral("/.config");
}

} // namespace platform
