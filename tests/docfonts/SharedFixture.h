// Path of a shared fixture: beside the project, or under $SCRUTOR_SHARED_FIXTURES for a
// checkout elsewhere.
#pragma once

#include <QString>
#include <QtGlobal>

inline QString sharedFixture(const QString& relative)
{
    const QString root = qEnvironmentVariableIsSet("SCRUTOR_SHARED_FIXTURES")
        ? qEnvironmentVariable("SCRUTOR_SHARED_FIXTURES") : QStringLiteral(SCRUTOR_SHARED_FIXTURES);
    return root + "/" + relative;
}
