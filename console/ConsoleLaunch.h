#pragma once
// Rules of the console's start-up that need no window: the system check, the
// documents named on the command line and where the agent lies.
#include <QString>
#include <QStringList>

namespace consolelaunch {

// The highest framework version the console refuses: 949 and below stop the launch.
constexpr double kLastRefusedFrameworkVersion = 949;
inline bool systemSupported(double frameworkVersion) { return frameworkVersion > kLastRefusedFrameworkVersion; }

// The documents the system passes at launch: every argument after the program's own
// name, as an absolute path, in order (Qt has taken its own options out already).
QStringList commandLineDocuments(const QStringList& arguments);

// The agent's executable name beside the console's.
QString agentExecutableName();
// "<folder>/ScrutorAgent_Kivo" when `folder` lists an executable file of that name,
// else empty text.
QString lookForAgent(const QString& folder);

} // namespace consolelaunch
