#pragma once
// Small helpers that build fixture trees at test time and ask independent tools
// (python3, coreutils) about them.
#include "support/TestTime.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fixtures {

// Runs python3 with `code` and the arguments; answers its standard output.
inline QByteArray runPython(const QString& code, const QStringList& args = {}, const QByteArray& input = {})
{
    QProcess py;
    py.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), code} + args);
    if (!input.isEmpty())
        py.write(input);
    py.closeWriteChannel();
    EXPECT_TRUE(py.waitForFinished(testtime::guardMs(60000)));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return py.readAllStandardOutput();
}

// Runs a tool and answers its standard output; `guardMs` only guards against a hang.
inline QByteArray runTool(const QString& program, const QStringList& args, int guardMs = 120000)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(testtime::guardMs(guardMs)));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Writes property lists with python's plistlib: each entry is the path, whether the
// list is binary, and the value as a Python expression (datetime is importable).
struct PlistSpec {
    QString path;
    bool binary;
    QString pythonValue;
};

inline void writePlists(const QList<PlistSpec>& specs)
{
    QStringList args;
    for (const PlistSpec& s : specs)
        args << s.path << (s.binary ? QStringLiteral("binary") : QStringLiteral("xml")) << s.pythonValue;
    runPython(QStringLiteral(
                  "import sys, os, plistlib, datetime\n"
                  "a = sys.argv[1:]\n"
                  "for i in range(0, len(a), 3):\n"
                  "    os.makedirs(os.path.dirname(a[i]), exist_ok=True)\n"
                  "    fmt = plistlib.FMT_BINARY if a[i+1] == 'binary' else plistlib.FMT_XML\n"
                  "    with open(a[i], 'wb') as f:\n"
                  "        f.write(plistlib.dumps(eval(a[i+2]), fmt=fmt, sort_keys=True))\n"),
              args);
}

inline void makeDirs(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// A file of `size` bytes of a repeating pattern that differs per `seed`.
inline void writeFile(const QString& path, qint64 size, int seed = 1)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    QByteArray data(size, Qt::Uninitialized);
    quint32 x = 2463534242u + quint32(seed);
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    ASSERT_EQ(f.write(data), size);
}

// The bytes of the file at `path`; empty when it cannot be read.
inline QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes `bytes` as the whole file at `path`; false when it could not. For places where
// an assertion cannot stand (a child process, a hook between a writer's steps).
inline bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline void writeText(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(content), content.size());
}

inline void makeSymlink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).path());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

inline void makeHardLink(const QString& existing, const QString& link)
{
    ASSERT_EQ(::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

inline void makeFifo(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

} // namespace fixtures
