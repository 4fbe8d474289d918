#pragma once
// Hosts of the remote services, as settings of the shared domain with build defaults.
// A value is a host name or address and may carry ":port". Tests point every one of
// them at 127.0.0.1.
#include <QString>

class PXUserDefaults;

namespace serverAddresses {

// Settings keys.
QString checklistServerHostKey();   // "ChecklistServerHost": downloads and the date check over HTTPS
QString listServerHostKey();        // "ListServerHost": the update bundle's list server
QString updateHostKey();            // "UpdateHost": the Windows package list of the update bundle
QString fallbackDownloadHostKey();  // "FallbackDownloadHost": serves only the version file

// The setting when it holds a non-empty text, otherwise the build's default.
QString checklistServerHost(const PXUserDefaults& defaults);
QString listServerHost(const PXUserDefaults& defaults);
QString updateHost(const PXUserDefaults& defaults);
QString fallbackDownloadHost(const PXUserDefaults& defaults);

} // namespace serverAddresses
