#pragma once
// The running application: where its executable lies and the framework version.
#include <QString>

namespace platform {

// Full path of the running executable (the application). Tests may set another one.
QString applicationFilePath();
// The folder that holds the application ("beside the application").
QString applicationDirPath();
void setApplicationFilePathForTesting(const QString& path); // empty: back to the real one

// The framework version number the applications compare against their minimum.
// On Linux it is above every threshold; tests can set it lower.
double frameworkVersionNumber();
void setFrameworkVersionNumberForTesting(double value);
void resetFrameworkVersionNumberForTesting();

// The computer's host name.
QString computerName();

} // namespace platform
