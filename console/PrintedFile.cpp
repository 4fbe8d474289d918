/*
 * Publishes a finished print under its target name, refusing an empty name first, and supplies the
 * spool folder's names.
 */
#include "console/PrintedFile.h"

#include "platform/SafeWrite.h"

bool publishPrintedFile(const QString& tempPath, const QString& target)
{
    return !target.isEmpty() && platform::publishFile(tempPath, target, "print");
}

QString printSpoolMark()
{
    return QStringLiteral("Scrutor_Kivo-print");
}

QStringList printSpoolFiles()
{
    return {QString::fromLatin1(kPrintSpoolFile)};
}
