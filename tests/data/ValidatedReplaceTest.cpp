// Replacing a reference database with a downloaded body: only a body that opens with
// the file's own class replaces it, whole and byte for byte; anything else, and any
// failed write, leaves the old file exactly as it was and no temporary file behind.
#include "data/ValidatedReplace.h"
#include "platform/SafeWrite.h"
#include "support/ChildProcess.h"
#include "support/DownloadFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace downloadfixture;

namespace {

struct Folder {
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
};

} // namespace

TEST(ValidatedReplace, KindByFileName)
{
    EXPECT_EQ(dataFileKindForName(QStringLiteral("macchecklist.dat")), DataFileKind::CheckList);
    EXPECT_EQ(dataFileKindForName(QStringLiteral("userchecklist.dat")), DataFileKind::UserCheckList);
    EXPECT_EQ(dataFileKindForName(QStringLiteral("fontchecklist.dat")), DataFileKind::FontList);
    EXPECT_EQ(dataFileKindForName(QStringLiteral("macfilterlist.dat")), DataFileKind::Filter);
    EXPECT_EQ(dataFileKindForName(QStringLiteral("macpcklist.dat")), DataFileKind::Package);
    EXPECT_EQ(dataFileKindForName(QStringLiteral("package.dat")), DataFileKind::Package);
    EXPECT_FALSE(dataFileKindForName(QStringLiteral("ver.dat")));
    EXPECT_FALSE(dataFileKindForName(QStringLiteral("../macchecklist.dat")));
}

TEST(ValidatedReplace, ValidBodyReplacesByteForByte)
{
    const DataFileKind kinds[] = {DataFileKind::CheckList, DataFileKind::UserCheckList, DataFileKind::FontList,
                                  DataFileKind::Filter, DataFileKind::Package};
    for (DataFileKind kind : kinds) {
        Folder f;
        const QString target = f.path("db.dat");
        ASSERT_TRUE(fixture::writeFile(target, validBody(kind, QStringLiteral("20200101000000"))));
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QByteArray fresh = validBody(kind, QStringLiteral("20250101000000"));
        QString why;
        EXPECT_TRUE(replaceDataFileValidated(target, fresh, kind, &why)) << why.toStdString();
        EXPECT_EQ(readAll(target), fresh);
        const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup
            | QFile::ReadOther | QFile::WriteOther;
        EXPECT_EQ(QFile::permissions(target) & mask, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        EXPECT_TRUE(hiddenEntries(f.dir.path()).isEmpty());
    }
    // No old file: the valid body becomes the file.
    Folder f;
    EXPECT_TRUE(replaceDataFileValidated(f.path("new.dat"), validBody(DataFileKind::Filter), DataFileKind::Filter));
    EXPECT_EQ(readAll(f.path("new.dat")), validBody(DataFileKind::Filter));
}

TEST(ValidatedReplace, NothingButItsOwnKindReplacesIt)
{
    struct Case {
        const char* what;
        DataFileKind kind;
        QByteArray body;
    };
    const Case cases[] = {
        {"empty body", DataFileKind::CheckList, QByteArray()},
        {"HTML error page", DataFileKind::CheckList, htmlPage()},
        {"random bytes", DataFileKind::Package, randomBytes()},
        {"filter list served as the checklist", DataFileKind::CheckList, validBody(DataFileKind::Filter)},
        {"checklist served as the package list", DataFileKind::Package, validBody(DataFileKind::CheckList)},
        {"package list served as the filter list", DataFileKind::Filter, validBody(DataFileKind::Package)},
        {"half of a checklist", DataFileKind::CheckList, validBody(DataFileKind::CheckList).left(40)},
        {"scrambled HTML", DataFileKind::FontList, fixture::scramble(htmlPage())},
    };
    for (const Case& c : cases) {
        Folder f;
        const QString target = f.path("db.dat");
        const QByteArray old = validBody(c.kind, QStringLiteral("20200101000000"));
        ASSERT_TRUE(fixture::writeFile(target, old));
        QString why;
        EXPECT_FALSE(replaceDataFileValidated(target, c.body, c.kind, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_EQ(readAll(target), old) << c.what;
        EXPECT_TRUE(hiddenEntries(f.dir.path()).isEmpty()) << c.what;
    }
}

TEST(ValidatedReplace, FailedWriteIsAFailure)
{
    const QByteArray old = validBody(DataFileKind::CheckList, QStringLiteral("20200101000000"));
    const QByteArray fresh = validBody(DataFileKind::CheckList, QStringLiteral("20250101000000"));
    {
        // A full disk: the body cannot be written whole.
        Folder f;
        const QString target = f.path("macchecklist.dat");
        ASSERT_TRUE(fixture::writeFile(target, old));
        bool replaced = true;
        {
            FileSizeLimit limit(16);
            replaced = replaceDataFileValidated(target, fresh, DataFileKind::CheckList);
        }
        EXPECT_FALSE(replaced);
        EXPECT_EQ(readAll(target), old);
        EXPECT_TRUE(hiddenEntries(f.dir.path()).isEmpty());
    }
    {
        Folder f;
        const QString target = f.path("macchecklist.dat");
        ASSERT_TRUE(fixture::writeFile(target, old));
        ReadOnlyFolder readOnly(f.dir.path());
        if (!readOnly.active())
            GTEST_SKIP() << "this file system cannot make a folder read-only for this user";
        EXPECT_FALSE(replaceDataFileValidated(target, fresh, DataFileKind::CheckList));
        EXPECT_EQ(readAll(target), old);
    }
}

namespace {

// Puts the calling process (single-threaded: a child just forked) into a mount namespace
// of its own, in a user namespace of its own where that is allowed, with an empty /proc.
bool hideProc()
{
    const auto put = [](const char* file, const QByteArray& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        // The same ids inside: the files written stay the user's.
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", uid + ' ' + uid + " 1")
            || !put("/proc/self/gid_map", gid + ' ' + gid + " 1"))
            return false;
    } else if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Nothing done here reaches the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return false;
    return ::access("/proc/self/fd", F_OK) != 0;
}

} // namespace

// Without /proc (a chroot, a sandbox, some containers) a download is still checked,
// through the open file, and replaces the database; a body of another kind still does
// not. Also where the unnamed file cannot be linked in and is copied.
TEST(ValidatedReplace, AnUpdateIsCheckedAndPlacedWithoutProc)
{
    for (const bool hardLinks : {true, false}) {
        SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
        Folder f;
        const QString target = f.path("macfilterlist.dat");
        const QByteArray old = validBody(DataFileKind::Filter, QStringLiteral("20200101000000"));
        const QByteArray fresh = validBody(DataFileKind::Filter, QStringLiteral("20250101000000"));
        ASSERT_TRUE(fixture::writeFile(target, old));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!hideProc())
                ::_exit(77);
            platform::setSafeWriteLimitsForTesting({.noHardLinks = !hardLinks});
            if (replaceDataFileValidated(target, validBody(DataFileKind::CheckList), DataFileKind::Filter))
                ::_exit(2);
            if (readAll(target) != old)
                ::_exit(3);
            QString why;
            ::_exit(replaceDataFileValidated(target, fresh, DataFileKind::Filter, &why) ? 0 : 4);
        }
        const int code = testsupport::exitCodeOf(child);
        if (code == 77)
            GTEST_SKIP() << "no mount namespace with an empty /proc can be made here";
        EXPECT_NE(code, 2) << "a body of another kind replaced the database";
        EXPECT_NE(code, 3) << "the old database changed";
        EXPECT_EQ(code, 0) << "a valid update was refused";
        EXPECT_EQ(readAll(target), fresh);
        EXPECT_TRUE(hiddenEntries(f.dir.path()).isEmpty());
    }
}
