#pragma once
// Runs a python3 script of the test tree as an independent oracle: feeds it stdin,
// answers its stdout, fails the test when it does not end cleanly.
#include "support/TestTime.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace pyoracle {

inline QByteArray run(const QString& script, const QStringList& args = {}, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral("python3"),
            QStringList{QStringLiteral(SCRUTOR_SOURCE_DIR "/tests/data/") + script} + args);
    if (!p.waitForStarted(testtime::guardMs(10000))) {
        ADD_FAILURE() << "python3 did not start";
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(testtime::guardMs(60000)) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace pyoracle
