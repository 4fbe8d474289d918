// A document opened from a plain file writes over that file only while it is the one
// it read or last wrote: another console's save, a file put or hard-linked at the name
// or a change in place is never replaced unasked, also when another process saves it at
// the same moment. Whoever asks (the console) takes the file found at the name as the
// one to replace; a file that is gone has nothing to lose.
#include "SampleFile.h"
#include "support/ChildProcess.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::FileAtName;

bool saveSample(const QString& path, const char* name)
{
    SampleFile doc(QFileInfo(path).absolutePath());
    doc.m_pHeader.add(QStringLiteral("1\t2026"), QStringLiteral("\t"));
    doc.m_pList.add(QStringList{QString::fromUtf8(name), "1", "-"});
    return doc.saveAsFileName(path, true);
}

std::unique_ptr<SampleFile> openedWithChange(const QString& path)
{
    auto doc = std::make_unique<SampleFile>(QFileInfo(path).absolutePath());
    EXPECT_TRUE(doc->openWithFileName(path, true));
    doc->m_pList.add(QStringList{"mine", "2", "-"});
    return doc;
}

} // namespace

TEST(OwnFileIdentity, AnotherFileAtTheNameIsNeverReplacedUnasked)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
    };
    const Case cases[] = {
        {"another console saved it",
         [](const QString& path) {
             auto other = openedWithChange(path);
             ASSERT_TRUE(other->save());
         }},
        {"another file put at the name",
         [](const QString& path) {
             ASSERT_TRUE(fixtures::putFile(path + QStringLiteral(".aside"), "someone else's"));
             ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".aside")).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         }},
        {"another file hard-linked at the name",
         [](const QString& path) {
             const QString other = QFileInfo(path).absolutePath() + QStringLiteral("/other.hrf");
             ASSERT_TRUE(saveSample(other, "other"));
             ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
             ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"rewritten in place, same length",
         [](const QString& path) {
             QByteArray bytes = fixtures::bytesOf(path);
             bytes[0] = char(bytes[0] ^ 1);
             ASSERT_TRUE(fixtures::putFile(path, bytes));
             // As a change a moment later: the clock of file times may not have moved yet.
             struct timespec times[2] = {{0, UTIME_OMIT}, {}};
             ::clock_gettime(CLOCK_REALTIME, &times[1]);
             times[1].tv_sec += 1;
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("result.hrf"));
        ASSERT_TRUE(saveSample(path, "first"));
        auto doc = openedWithChange(path);
        EXPECT_EQ(platform::fileAtName(doc->saveGuard().knownOrigin), FileAtName::Same);
        c.change(path);
        const QByteArray theirs = fixtures::bytesOf(path);
        platform::FileIdentity found;
        EXPECT_EQ(platform::fileAtName(doc->saveGuard().knownOrigin, &found), FileAtName::Another);
        EXPECT_FALSE(doc->save());
        EXPECT_EQ(fixtures::bytesOf(path), theirs) << "nothing written";
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden), QStringList());

        // Asked and answered "replace": the file found is the one to replace.
        FileFramework::SaveGuard guard = doc->saveGuard();
        guard.knownOrigin.file = found;
        doc->setSaveGuard(guard);
        ASSERT_TRUE(doc->save());
        SampleFile reread(dir.path());
        ASSERT_TRUE(reread.openWithFileName(path, true));
        EXPECT_EQ(reread.m_pList.getCount(), 2u);
        EXPECT_EQ(platform::fileAtName(doc->saveGuard().knownOrigin), FileAtName::Same) << "its own save is its file";
        doc->m_pList.add(QStringList{"more", "3", "-"});
        EXPECT_TRUE(doc->save());
    }
}

// The choice for a file that is gone: nothing is lost by writing, so the save writes.
TEST(OwnFileIdentity, AFileRemovedSinceItWasReadIsWrittenAnew)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.hrf"));
    ASSERT_TRUE(saveSample(path, "first"));
    auto doc = openedWithChange(path);
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(platform::fileAtName(doc->saveGuard().knownOrigin), FileAtName::None);
    ASSERT_TRUE(doc->save());
    SampleFile reread(dir.path());
    ASSERT_TRUE(reread.openWithFileName(path, true));
    EXPECT_EQ(reread.m_pList.getCount(), 2u);
}

// Opened through a link: never asked about, refused when the file changed.
TEST(OwnFileIdentity, ADocumentOpenedThroughALinkIsRefusedWhenItsFileChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real.hrf"));
    const QString link = dir.filePath(QStringLiteral("link.hrf"));
    ASSERT_TRUE(saveSample(real, "first"));
    ASSERT_EQ(::symlink("real.hrf", QFile::encodeName(link).constData()), 0);
    auto doc = openedWithChange(link);
    EXPECT_EQ(platform::fileAtName(doc->saveGuard().knownOrigin), FileAtName::Other);
    QByteArray bytes = fixtures::bytesOf(real);
    bytes.append("\r\n");
    ASSERT_TRUE(fixtures::putFile(real, bytes));
    EXPECT_FALSE(doc->save());
    EXPECT_EQ(fixtures::bytesOf(real), bytes);
}

// Two consoles save one document at one moment. The first one stops right after its
// last look at the name, holding the commit lock, while the second one saves: the
// second one waits, then finds the first one's file at the name and asks; it never
// writes over it.
TEST(OwnFileIdentity, ASaveWaitsForAnotherProcesssCommitAndThenAsks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.hrf"));
    ASSERT_TRUE(saveSample(path, "first"));
    auto mine = openedWithChange(path);
    testsupport::PipeSignal at;
    testsupport::PipeSignal go;
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        auto theirs = openedWithChange(path);
        theirs->m_pList.add(QStringList{"theirs", "3", "-"});
        platform::setSafeWriteHook([&](platform::SafeWriteStep step) {
            if (step == platform::SafeWriteStep::BeforeRename) {
                at.send();
                (void)go.wait();
            }
        });
        ::_exit(theirs->save() ? 0 : 1);
    }
    ASSERT_TRUE(at.wait());
    // The other one goes on once this save waits for it; a save that did not wait lets
    // it rename first, as one a few milliseconds ahead would.
    int theirs = -2;
    platform::setSafeWriteHook([&](platform::SafeWriteStep step) {
        if (theirs != -2)
            return;
        if (step == platform::SafeWriteStep::CommitWaits) {
            theirs = -1;
            go.send();
        } else if (step == platform::SafeWriteStep::BeforeRename) {
            go.send();
            theirs = testsupport::exitCodeOf(other);
        }
    });
    const bool saved = mine->save();
    platform::setSafeWriteHook({});
    if (theirs < 0) {
        go.send();
        theirs = testsupport::exitCodeOf(other);
    }
    EXPECT_EQ(theirs, 0);
    EXPECT_FALSE(saved) << "both saves wrote: the other one's is lost unasked";
    EXPECT_EQ(platform::fileAtName(mine->saveGuard().knownOrigin), FileAtName::Another) << "the question is asked";
    SampleFile reread(dir.path());
    ASSERT_TRUE(reread.openWithFileName(path, true));
    EXPECT_EQ(reread.m_pList.getCount(), 3u) << "the other one's save stands";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("result.hrf")});
}

// The same without any hook, round after round: two processes that read one file save
// it at once, and exactly one of them writes.
TEST(OwnFileIdentity, OfTwoProcessesSavingOneDocumentAtOnceExactlyOneWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("result.hrf"));
    int bothWrote = 0;
    int neitherWrote = 0;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(saveSample(path, "first"));
        testsupport::PipeSignal ready;
        testsupport::PipeSignal start;
        pid_t savers[2] = {};
        for (pid_t& saver : savers) {
            saver = ::fork();
            ASSERT_GE(saver, 0);
            if (saver == 0) {
                auto doc = openedWithChange(path);
                ready.send();
                ::_exit(start.wait() && doc->save() ? 0 : 1);
            }
        }
        ASSERT_TRUE(ready.wait());
        ASSERT_TRUE(ready.wait());
        start.send();
        start.send();
        int wrote = 0;
        for (const pid_t saver : savers)
            wrote += testsupport::exitCodeOf(saver) == 0 ? 1 : 0;
        bothWrote += wrote == 2 ? 1 : 0;
        neitherWrote += wrote == 0 ? 1 : 0;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("result.hrf")});
    }
    EXPECT_EQ(bothWrote, 0) << "rounds where both saves wrote, one lost unasked";
    EXPECT_EQ(neitherWrote, 0);
}
