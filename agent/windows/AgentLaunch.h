#pragma once
// Rules of the agent's start-up that need no window.
#include "platform/ui/DialogService.h"

#include <QString>

namespace agentlaunch {

// The lowest framework version the agent refuses: 1504.76 and below stop the launch.
constexpr double kLastRefusedFrameworkVersion = 1504.76;
inline bool systemSupported(double frameworkVersion) { return frameworkVersion > kLastRefusedFrameworkVersion; }

// "Version" of a data file's "#HEADER": the table model's error text when the file
// does not open.
enum class DataFile { Filter, Package, FontList, CheckList, UserCheckList };
QString headerVersion(DataFile kind, const QString& path);
// Logs "'<path>': <version>" for each reference database that exists, in launch order.
void logDatabaseVersions();

// The main checklist's "Version", empty when the file is missing.
QString checklistDate(const QString& path);

// The message of the first empty server-settings field, in the order they are checked;
// empty when all three are filled.
QString serverSettingsMissing(const QString& address, const QString& userName, const QString& department);

// The forced run's result file name: "_<full name>_<yyyyMMdd>_mac.hrf".
QString forcedRunFileName(const QString& fullName, const QString& today);

// The alert of a launch that finds no instance lock it can take: it names the lock
// folder so the user can mend it.
platform::ui::Alert noInstanceLockAlert();

// An alert with the single button "확인".
platform::ui::Alert okAlert(const QString& message,
                            platform::ui::AlertStyle style = platform::ui::AlertStyle::Warning);

} // namespace agentlaunch
