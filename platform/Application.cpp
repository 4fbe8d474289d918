/*
 * Answers where the application lies, which framework version it reports and what the host is
 * called. The path and version each have an override under g_mutex that tests can set; without
 * one, Qt or the constant supplies the value.
 */
#include "platform/Application.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>

#include <optional>

namespace platform {

namespace {
QMutex g_mutex;
QString g_appPath;
std::optional<double> g_version;
// Higher than any version the applications test for.
constexpr double kLinuxFrameworkVersion = 9999.0;
} // namespace

QString applicationFilePath()
{
    {
        QMutexLocker lock(&g_mutex);
        // An empty path means no override. The lock ends with this block, so Qt is asked without
        // it.
        if (!g_appPath.isEmpty())
            return g_appPath;
    }
    return QCoreApplication::applicationFilePath();
}

QString applicationDirPath()
{
    return QFileInfo(applicationFilePath()).absolutePath();
}

void setApplicationFilePathForTesting(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_appPath = path;
}

double frameworkVersionNumber()
{
    QMutexLocker lock(&g_mutex);
    return g_version.value_or(kLinuxFrameworkVersion);
}

void setFrameworkVersionNumberForTesting(double value)
{
    QMutexLocker lock(&g_mutex);
    g_version = value;
}

void resetFrameworkVersionNumberForTesting()
{
    QMutexLocker lock(&g_mutex);
    g_version.reset();
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

} // namespace platform
