#pragma once
// Shared by the tests of the data-file classes: readable section text in, scrambled
// file out; the warnings a class logged (its "<class>:openWithFileName:" line left
// out); the independent Python writer and reader of the files; a temporary folder.
#include "data/Table.h"
#include "platform/Log.h"
#include "support/SectionFixture.h"
#include "support/TestTime.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace datafile {

// Writes readable section text ("\n" line ends become CR LF) as a data file.
inline void writeSectionText(const QString& path, const QString& text)
{
    ASSERT_TRUE(fixture::writeFile(path, fixture::scrambleText(fixture::withCrLf(text))));
}

// Reads a data file back as text; empty when it cannot be read or decoded.
inline QString readSectionText(const QString& path)
{
    const auto bytes = fixture::readFile(path);
    if (!bytes)
        return QString();
    return fixture::unscrambleText(*bytes).value_or(QString());
}

inline QStringList warnings(const platform::LogCapture& log)
{
    QStringList out;
    for (const QString& m : log.messages())
        if (!m.contains(QStringLiteral(":openWithFileName:")))
            out << m;
    return out;
}

// True when the only warning matches the pattern (a regular expression); an empty
// pattern asks for no warning at all.
inline ::testing::AssertionResult onlyWarning(const platform::LogCapture& log, const QString& pattern)
{
    const QStringList w = warnings(log);
    if (pattern.isEmpty()) {
        if (w.isEmpty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "unexpected: " << w.join(QLatin1Char('\n')).toStdString();
    }
    if (w.size() != 1)
        return ::testing::AssertionFailure() << w.size() << " warnings: " << w.join(QLatin1Char('\n')).toStdString();
    if (!QRegularExpression(pattern).match(w.first()).hasMatch())
        return ::testing::AssertionFailure() << "\"" << w.first().toStdString() << "\" does not match "
                                             << pattern.toStdString();
    return ::testing::AssertionSuccess();
}

// Runs the independent section-file tool (Python's euc_kr codec for Hangul and ASCII,
// XOR, reverse) in `mode` on `input`; answers its standard output.
inline QByteArray runGoldenTool(const QString& mode, const QByteArray& input)
{
    QProcess py;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SCRUTOR_FIXTURE_KEY"), QString::fromLatin1(fixture::testKey()));
    py.setProcessEnvironment(env);
    py.start(QStringLiteral("python3"), {QStringLiteral(SCRUTOR_SOURCE_DIR "/tools/golden_section_file.py"), mode});
    py.write(input);
    py.closeWriteChannel();
    EXPECT_TRUE(py.waitForFinished(testtime::guardMs(30000)));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return py.readAllStandardOutput();
}

// The independent writer: readable text in, scrambled file bytes out.
inline QByteArray pythonGolden(const QString& text)
{
    return runGoldenTool(QStringLiteral("write"), text.toUtf8());
}

// The independent reader: scrambled file bytes in, plain bytes out.
inline QByteArray pythonUnscramble(const QByteArray& bytes)
{
    return runGoldenTool(QStringLiteral("unscramble"), bytes);
}

inline QList<QStringList> records(const TableMulti& t)
{
    return t.m_arrData();
}

// A fixture with a fresh temporary folder for the files a test writes.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace datafile
