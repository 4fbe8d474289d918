/*
 * Resolves the host of each remote service, taking a stored setting first and a compile-time macro
 * second. Each public getter hands its own key and macro to hostFor, which makes the choice and
 * reads the setting again on every call. The macros are defined here only where the build has not
 * defined them already.
 */
#include "data/ServerAddresses.h"

#include "data/PXUserDefaults.h"

#ifndef SCRUTOR_CHECKLIST_SERVER_HOST
#define SCRUTOR_CHECKLIST_SERVER_HOST ""
#endif
#ifndef SCRUTOR_LIST_SERVER_HOST
#define SCRUTOR_LIST_SERVER_HOST ""
#endif
#ifndef SCRUTOR_UPDATE_HOST
#define SCRUTOR_UPDATE_HOST ""
#endif
#ifndef SCRUTOR_FALLBACK_DOWNLOAD_HOST
#define SCRUTOR_FALLBACK_DOWNLOAD_HOST ""
#endif

namespace serverAddresses {
namespace {

QString hostFor(const PXUserDefaults& defaults, const QString& key, const char* builtIn)
{
    const std::optional<QString> value = defaults.stringForKey(key);
    // A setting of blanks alone counts as unset, and blanks around a real one are cut: " host:80 "
    // gives "host:80".
    if (value && !value->trimmed().isEmpty())
        return value->trimmed();
    return QString::fromUtf8(builtIn);
}

} // namespace

QString checklistServerHostKey() { return QStringLiteral("ChecklistServerHost"); }
QString listServerHostKey() { return QStringLiteral("ListServerHost"); }
QString updateHostKey() { return QStringLiteral("UpdateHost"); }
QString fallbackDownloadHostKey() { return QStringLiteral("FallbackDownloadHost"); }

QString checklistServerHost(const PXUserDefaults& defaults)
{
    return hostFor(defaults, checklistServerHostKey(), SCRUTOR_CHECKLIST_SERVER_HOST);
}
QString listServerHost(const PXUserDefaults& defaults)
{
    return hostFor(defaults, listServerHostKey(), SCRUTOR_LIST_SERVER_HOST);
}
QString updateHost(const PXUserDefaults& defaults)
{
    return hostFor(defaults, updateHostKey(), SCRUTOR_UPDATE_HOST);
}
QString fallbackDownloadHost(const PXUserDefaults& defaults)
{
    return hostFor(defaults, fallbackDownloadHostKey(), SCRUTOR_FALLBACK_DOWNLOAD_HOST);
}

} // namespace serverAddresses
