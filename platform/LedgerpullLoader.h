#pragma once
// Finds and opens the update bundle: libLedgerpull.so in the console's plug-in folder,
// "<folder of the executable>/plugins". The library is loaded once and stays loaded;
// a missing file, factory symbol or class opens nothing and is logged.
#include "platform/LedgerpullProtocol.h"

#include <QString>

#include <memory>

namespace platform {

// "<folder of the running executable>/plugins".
QString ledgerpullPluginFolder();
// The plug-in's full path in that folder.
QString ledgerpullPluginPath();

// A new object of `className` from the library at `libraryPath`; nullptr when the
// library, its factory or the class is missing.
std::unique_ptr<LedgerpullProtocol> createLedgerpullObject(const QString& libraryPath, const QString& className);

} // namespace platform
