#pragma once
// The user running the process, as the password database describes the account.
#include <QString>

namespace platform {

// The full name: the account's GECOS field up to its first comma; the login name when
// that part is empty.
QString fullUserName();

// The same rule on given values.
QString fullNameFromGecos(const QString& gecos, const QString& loginName);

} // namespace platform
