// Replacing a reference database with a downloaded body: only a body that opens with
// the file's own class replaces it, whole and byte for byte; anything else, and any
// failed write, leaves the old file exactly as it was and no temporary file behind.
#include "data/ValidatedReplace.h"
#include "support/DownloadFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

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
