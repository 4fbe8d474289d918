/*
 * Turns launch arguments into absolute document paths and finds the agent's executable in a
 * folder.
 */
#include "console/ConsoleLaunch.h"

#include <QDir>
#include <QFileInfo>

namespace consolelaunch {

QStringList commandLineDocuments(const QStringList& arguments)
{
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a.isEmpty())
            continue;
        // Relative arguments are resolved against the current directory, and the file need not
        // exist.
        out.append(QDir::cleanPath(QFileInfo(a).absoluteFilePath()));
    }
    return out;
}

QString agentExecutableName()
{
    return QStringLiteral("ScrutorAgent_Kivo");
}

QString lookForAgent(const QString& folder)
{
    const QString name = agentExecutableName();
    // Comparing listed names keeps the match case-sensitive.
    if (!QDir(folder).entryList(QDir::Files | QDir::Executable).contains(name))
        return QString();
    return folder + QLatin1Char('/') + name;
}

} // namespace consolelaunch
