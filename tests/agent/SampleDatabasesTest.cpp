// The demo's sample databases: the project tool writes them from readable text into the
// data folder of the current home, each opens with its own class, holds what the text
// holds (read back by the test's own unscrambler), and a run over the tool's sample
// folder finds what the samples promise.
#include "InspectFixture.h"

#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/FilePackage.h"
#include "support/TestTime.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace inspecttest;

namespace {

// The test reads the texts straight from the source tree, so the expected content is taken from
// the sample files themselves and not from a copy kept in the test.
const QString kSampleData = QStringLiteral(SCRUTOR_SOURCE_DIR "/tools/sample-data");

// Runs the tool with this process's home; answers its exit code.
int runTool(const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(SCRUTOR_SAMPLE_TOOL), args);
    EXPECT_TRUE(p.waitForFinished(testtime::guardMs(60000)));
    // All of the standard output comes first and the error output after it, so the text does not
    // show how the two were interleaved in time.
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // A crashed tool answers -1. A check for 0 therefore fails on a crash as well, while a check
    // for "not 0" is also met by one.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The section lines of a sample text, by tag, without comments.
QMap<QString, QStringList> textSections(const QString& file)
{
    QFile f(kSampleData + QLatin1Char('/') + file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    QMap<QString, QStringList> out;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // The newline at the end of a text leaves an empty last piece after the split, which is
        // dropped here together with blank lines and comments.
        if (line.isEmpty() || line.startsWith(QStringLiteral("//")))
            continue;
        // Cutting the six characters of "_START" turns "#CHECKLIST_START" into the key
        // "#CHECKLIST". Indexing the map creates the entry at once, so a section without records
        // is still present with an empty list. After an "_END" line the key is empty, and a stray
        // line would be filed under that empty key, not dropped.
        if (line.endsWith(QStringLiteral("_START")))
            out[current = line.chopped(6)];
        else if (line.endsWith(QStringLiteral("_END")))
            current.clear();
        else
            out[current] << line;
    }
    return out;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file, so comparing two
    // results means something only when the file is known to exist.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(SampleDatabases, WrittenFromTheTextAndOpenedByTheirClasses)
{
    PXUserDefaults* s = settings();
    QString output;
    // This run has no "--force", so it answers 0 only when no database is there yet; the second
    // run further down shows the other case.
    ASSERT_EQ(runTool({}, &output), 0) << output.toStdString();

    struct Expected {
        QString text;
        QString path;
        std::function<std::optional<QString>(const QString&)> open; // Version when it opens
        int productColumn;                                          // in the listing section
        QString listing;
    };
    // Takes a factory, not an object, so one generic lambda serves all the database classes and
    // each call opens the path with a new object.
    const auto opener = [](auto make) {
        return [make](const QString& path) -> std::optional<QString> {
            auto file = make();
            if (!file->openWithFileName(path, true))
                return std::nullopt;
            return file->m_pHeader.select(0, QStringLiteral("Version"));
        };
    };
    // The column differs by section: the product is field 1 in "#SWLIST" and field 2 in the
    // others, counted from 0. One package text is listed twice because it is expected at two
    // paths.
    const QList<Expected> expected{
        {"macchecklist.txt", s->checkListFilePath(), opener([] { return std::make_unique<FileCheckList>(); }), 2, "#CHECKLIST"},
        {"userchecklist.txt", s->userCheckListFilePath(), opener([] { return std::make_unique<FileUserCheckList>(); }), 2,
         "#CHECKLIST"},
        {"macfilterlist.txt", s->filterFilePath(), opener([] { return std::make_unique<FileFilter>(); }), 1, "#SWLIST"},
        {"fontchecklist.txt", s->fontListFilePath(), opener([] { return std::make_unique<FileFontList>(); }), 2, "#CHECKLIST"},
        {"macpcklist.txt", s->packageFilePath(), opener([] { return std::make_unique<FilePackage>(); }), 2, "#PACKAGE"},
        {"macpcklist.txt", s->windowPackageFilePath(), opener([] { return std::make_unique<FilePackage>(); }), 2, "#PACKAGE"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path.toStdString());
        const std::optional<QString> version = e.open(e.path);
        ASSERT_TRUE(version) << "does not open with its class";
        // Only the length of the version is checked, so its value may change from run to run.
        EXPECT_EQ(version->size(), 14) << version->toStdString();
        // The bytes hold exactly the text's sections (Korean and ASCII fold to themselves).
        const QMap<QString, QStringList> text = textSections(e.text);
        // Comparing the whole maps also catches a section too many, a missing one, and records in
        // a different order.
        EXPECT_EQ(readSections(e.path), text);
        // Without this check an empty listing would skip the loop below and pass unnoticed.
        ASSERT_FALSE(text.value(e.listing).isEmpty());
        for (const QString& record : text.value(e.listing)) {
            // Equal start and end pick a single field. A record that is too short gives an empty
            // string, which then fails the prefix check.
            const QString product = record.section(QLatin1Char('\t'), e.productColumn, e.productColumn);
            EXPECT_TRUE(product.startsWith(QStringLiteral("샘플")) || product.startsWith(QStringLiteral("Sample")))
                << "not named as a sample: " << product.toStdString();
        }
    }

    // A second run leaves existing databases alone unless told to replace them.
    const QByteArray before = bytesOf(s->checkListFilePath());
    // Removing one file lets a single run show both rules: it answers an error for the databases
    // that exist, yet still writes the one that is gone.
    QFile::remove(s->filterFilePath());
    EXPECT_NE(runTool({}), 0);
    EXPECT_EQ(bytesOf(s->checkListFilePath()), before);
    EXPECT_TRUE(QFileInfo::exists(s->filterFilePath())) << "a missing one is still written";
    EXPECT_EQ(runTool({QStringLiteral("--force")}), 0);
    // Only the sizes are compared after the forced run, so bytes that differ between two writes do
    // not fail the test.
    EXPECT_EQ(bytesOf(s->checkListFilePath()).size(), before.size());
}

TEST(SampleDatabases, ARunOverTheSampleFolderFindsWhatTheSamplesName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString volume = dir.path() + QStringLiteral("/volume");
    QString output;
    // "--force" makes this test independent of the one above, whose databases may still be in the
    // same home.
    ASSERT_EQ(runTool({QStringLiteral("--force"), QStringLiteral("--volume"), volume}, &output), 0) << output.toStdString();

    PXUserDefaults::setAddressTimingsForTesting(200, 0);
    settings()->setIPAddress(QStringLiteral("요약"));
    QDir().mkpath(settings()->HRFFolderPath());
    setRunSettings({{QStringLiteral("fileName"), QStringLiteral("sample.hrf")},
                    {QStringLiteral("selectedVolumes"), QStringList{volume}},
                    {QStringLiteral("detailSearch"), QStringLiteral("1")},
                    {QStringLiteral("onlyFontSearch"), QStringLiteral("0")},
                    {QStringLiteral("fontSearch"), QStringLiteral("1")}});
    FakeDelegate delegate;
    FakeProgress progress;
    {
        // The engine lives in its own block, so it is destroyed before the results are read, while
        // the delegate and the progress object it points to outlive it.
        PXInspectController engine;
        engine.setDelegate(&delegate);
        engine.setProcessWindowController(&progress);
        runInspection(engine, delegate);
    }
    // The timings were set on the class, not on one object, so they are put back for the tests
    // that follow.
    PXUserDefaults::resetAddressTimingsForTesting();
    ASSERT_TRUE(delegate.finishPath);

    // Kind, product and the package mark of every row; the updater is filtered out.
    QStringList rows;
    for (const QString& row : readSections(*delegate.finishPath).value(QStringLiteral("#SWLIST"))) {
        const QStringList v = row.split(QLatin1Char('\t'));
        // The split keeps empty fields, so the 22 counts those too. The check also guards the
        // fixed indexes used in the next statement.
        ASSERT_EQ(v.size(), 22) << row.toStdString();
        // Fields "2", "Sample Notes" and "패키지" at positions 0, 3 and 17 become "2 Sample Notes
        // 패키지".
        rows << v.at(0) + QLatin1Char(' ') + v.at(3) + QLatin1Char(' ') + v.at(17);
    }
    // Sorting makes the comparison independent of the order in which the run found the items. It
    // goes by character code, so "(" comes before Latin letters and these before Korean ones, as
    // in the expected list.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1 샘플 워드프로세서 -"), QStringLiteral("2 (OSX) 샘플 사내 도구 -"),
                                 QStringLiteral("2 Sample Notes 패키지"), QStringLiteral("2 샘플 드로잉 -"),
                                 QStringLiteral("9 샘플 세리프 -")}));
}
