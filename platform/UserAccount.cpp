/*
 * Looks up the process's real user in the password database and reduces the account's GECOS field
 * to a display name, falling back to the login name, or to $USER when the lookup yields no entry.
 */
#include "platform/UserAccount.h"

#include <QByteArray>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

QString fullNameFromGecos(const QString& gecos, const QString& loginName)
{
    const QString name = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return name.isEmpty() ? loginName : name;
}

QString fullUserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    int rc = 0;
    // ERANGE means the buffer was too small for the entry's strings; it doubles until a try with
    // at least 1 MiB has been made.
    while ((rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (size_t(1) << 20))
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found)
        return qEnvironmentVariable("USER");
    return fullNameFromGecos(QString::fromLocal8Bit(entry.pw_gecos ? entry.pw_gecos : ""),
                             QString::fromLocal8Bit(entry.pw_name));
}

} // namespace platform
