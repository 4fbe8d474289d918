// A file with malformed records opens with the rest; before the first save over it the
// file as read is kept beside it as "<name>.orig", once, never overwritten and never
// through a link, so the refused records are not destroyed by the save; a kill during
// the save never leaves a copy cut short.
#include "DataFileTestSupport.h"
#include "SampleFile.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using datafile::readSectionText;
using datafile::writeSectionText;

namespace {

const QString kWithRefused = QStringLiteral("#HEADER_START\n1\t2026\n#HEADER_END\n#LIST_START\n"
                                            "a\t1\t-\nbroken line\nb\t2\t-\nx\ty\tz\tw\n#LIST_END\n");
const QString kClean = QStringLiteral("#HEADER_START\n1\t2026\n#HEADER_END\n#LIST_START\na\t1\t-\n#LIST_END\n");

} // namespace

TEST(RefusedRecords, TheFileAsReadIsKeptOnceBeforeTheFirstSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pc.hrf"));
    writeSectionText(path, kWithRefused);
    const QByteArray original = fixtures::bytesOf(path);

    SampleFile doc(dir.path());
    ASSERT_TRUE(doc.openWithFileName(path, true));
    EXPECT_EQ(doc.refusedRecords(), 2);
    EXPECT_EQ(doc.m_pList.getCount(), 2u);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".orig"))) << "nothing is written by opening";

    ASSERT_TRUE(doc.save());
    EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig")), original) << "the original, refused records and all";
    EXPECT_NE(fixtures::bytesOf(path), original);
    doc.m_pList.add(QStringList{"c", "3", "-"});
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig")), original) << "kept once: a later save leaves it alone";
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".orig2")));

    // Opened again with other refused records while the first copy is there: the copy
    // is never overwritten; the second goes under the next name.
    writeSectionText(path, kWithRefused + QStringLiteral("#EXTRA\n"));
    const QByteArray second = fixtures::bytesOf(path);
    SampleFile again(dir.path());
    ASSERT_TRUE(again.openWithFileName(path, true));
    ASSERT_TRUE(again.save());
    EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig")), original);
    EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig2")), second);
}

TEST(RefusedRecords, ACleanFileAndASaveElsewhereKeepNoCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clean = dir.filePath(QStringLiteral("clean.hrf"));
    writeSectionText(clean, kClean);
    SampleFile doc(dir.path());
    ASSERT_TRUE(doc.openWithFileName(clean, true));
    EXPECT_EQ(doc.refusedRecords(), 0);
    ASSERT_TRUE(doc.save());
    EXPECT_FALSE(QFileInfo::exists(clean + QStringLiteral(".orig")));

    // Saved under another name, the file that was read stays as it is anyway.
    const QString path = dir.filePath(QStringLiteral("pc.hrf"));
    writeSectionText(path, kWithRefused);
    SampleFile refused(dir.path());
    ASSERT_TRUE(refused.openWithFileName(path, true));
    ASSERT_TRUE(refused.saveAsFileName(dir.filePath(QStringLiteral("other.hrf")), true));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".orig")));
}

TEST(RefusedRecords, ALinkPlantedAtTheCopysNameIsNeverWrittenThrough)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pc.hrf"));
    writeSectionText(path, kWithRefused);
    const QByteArray original = fixtures::bytesOf(path);
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path + QStringLiteral(".orig")).constData()), 0);
    SampleFile doc(dir.path());
    ASSERT_TRUE(doc.openWithFileName(path, true));
    ASSERT_TRUE(doc.save());
    EXPECT_EQ(fixtures::bytesOf(victim), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".orig")).isSymLink());
    EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig2")), original);
}

// On FAT or exFAT (a result carried on a USB stick) there are no hard links: the copy
// is still made, under a new name only, and the save goes on.
TEST(RefusedRecords, TheFileAsReadIsKeptWhereTheFileSystemHasNoHardLinks)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary files" : "named temporary files");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pc.hrf"));
        writeSectionText(path, kWithRefused);
        const QByteArray original = fixtures::bytesOf(path);
        writeSectionText(path + QStringLiteral(".orig"), kClean);
        const QByteArray earlierCopy = fixtures::bytesOf(path + QStringLiteral(".orig"));
        SampleFile doc(dir.path());
        ASSERT_TRUE(doc.openWithFileName(path, true));
        platform::setSafeWriteLimitsForTesting({.noUnnamedFiles = !unnamed, .noHardLinks = true});
        const bool saved = doc.save();
        platform::setSafeWriteLimitsForTesting({});
        ASSERT_TRUE(saved);
        EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig")), earlierCopy) << "an earlier copy is never replaced";
        EXPECT_EQ(fixtures::bytesOf(path + QStringLiteral(".orig2")), original);
        EXPECT_NE(fixtures::bytesOf(path), original);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left";
    }
}

// Where the file system has neither hard links nor exclusive renames (exFAT), a save
// killed at any moment, mid-copy included, never leaves a copy that looks kept but is
// cut short: every "<name>.orig*" there is the file as read, whole. What the kill left
// goes with the next save of the same document.
TEST(RefusedRecords, ASaveKilledAtAnyMomentLeavesNoCopyCutShort)
{
    QString big = QStringLiteral("#HEADER_START\n1\t2026\n#HEADER_END\n#LIST_START\nbroken line\n");
    for (int i = 0; i < 60000; ++i)
        big += QStringLiteral("row%1\t%1\t-\n").arg(i);
    big += QStringLiteral("#LIST_END\n");
    struct Kill {
        const char* name;
        platform::SafeWriteStep step;
        int nth;       // the nth time the step comes: the copy's writer first, then the document's
        bool cutShort; // the writes from then on are cut short by a kill (a file size limit)
    };
    const Kill kills[] = {
        {"the copy's file just made", platform::SafeWriteStep::TempCreated, 2, false},
        {"mid-copy", platform::SafeWriteStep::BeforeRename, 1, true},
        {"the copy about to be placed", platform::SafeWriteStep::BeforeRename, 1, false},
        {"the document about to be placed", platform::SafeWriteStep::BeforeRename, 2, false},
    };
    for (const bool unnamed : {true, false}) {
        const platform::SafeWriteLimits road{.noUnnamedFiles = !unnamed, .noHardLinks = true, .noExclusiveRename = true};
        for (const Kill& kill : kills) {
            SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed: " : "named: ") << kill.name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString path = dir.filePath(QStringLiteral("pc.hrf"));
            writeSectionText(path, big);
            const QByteArray original = fixtures::bytesOf(path);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                platform::setSafeWriteLimitsForTesting(road);
                int seen = 0;
                platform::setSafeWriteHook([&](platform::SafeWriteStep step) {
                    if (step != kill.step || ++seen != kill.nth)
                        return;
                    if (!kill.cutShort) {
                        ::kill(::getpid(), SIGKILL);
                        return;
                    }
                    std::signal(SIGXFSZ, SIG_DFL);
                    struct rlimit half {};
                    ::getrlimit(RLIMIT_FSIZE, &half);
                    half.rlim_cur = rlim_t(original.size() / 2);
                    ::setrlimit(RLIMIT_FSIZE, &half);
                });
                SampleFile doc(dir.path());
                ::_exit(doc.openWithFileName(path, true) && doc.save() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "killed in the save";
            EXPECT_EQ(fixtures::bytesOf(path), original);
            const auto copiesAreWhole = [&] {
                for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("pc.hrf.orig*")}, QDir::AllEntries))
                    EXPECT_EQ(fixtures::bytesOf(dir.filePath(name)), original) << name.toStdString() << " is cut short";
            };
            copiesAreWhole();

            platform::setSafeWriteLimitsForTesting(road);
            SampleFile doc(dir.path());
            ASSERT_TRUE(doc.openWithFileName(path, true));
            const bool saved = doc.save();
            platform::setSafeWriteLimitsForTesting({});
            ASSERT_TRUE(saved);
            copiesAreWhole();
            EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".orig")));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression(QStringLiteral("^\\."))),
                      QStringList())
                << "what the kill left is gone";
        }
    }
}
