/*
 * Runs outside programs for the tests and hands them input through a pipe or a file. Failure shows
 * in the result: a nonzero exit code from run, an empty string from the other two.
 */
#include "Oracle.h"
#include "support/TestTime.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace oracle {

Run run(const QString& program, const QStringList& args, const QByteArray& input)
{
    Run r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(testtime::guardMs(20000)))
        return r;
    p.write(input);
    // Closing the pipe gives the child its end of input; one that reads to the end would otherwise
    // keep waiting.
    p.closeWriteChannel();
    p.waitForFinished(testtime::guardMs(120000));
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString pythonWithOlefile()
{
    for (const QString& candidate : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        // A candidate that cannot start reports -1 and is passed over like one without the
        // modules.
        if (run(candidate, {"-c", "import olefile, zlib"}).exitCode == 0)
            return candidate;
    }
    return {};
}

QString writeTemp(const QString& name, const QByteArray& bytes)
{
    const QString dir = QDir::homePath() + "/docfonts-oracle";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace oracle
