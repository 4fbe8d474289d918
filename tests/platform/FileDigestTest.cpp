/*
 * Checks the file digest functions against the system's sha1sum and md5sum, which serve as
 * independent references, and pins down which paths they must refuse. Each test builds its files
 * in its own temporary folder, so no state passes between tests. Successful digests are compared
 * as hex text, while a refusal is an empty optional. The refusal tests also digest a plain file
 * successfully first, so a function that refused everything could not pass.
 */
#include "platform/FileDigest.h"

#include "support/Fixtures.h"
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::fileDigest;
using platform::fileDigestBelow;

namespace {

// The tools print the digest, then a space and the file name, so the part before the first space
// is the digest. With no output, value(0) yields an empty string instead of reading out of range.
QString toolDigest(const QString& tool, const QString& path)
{
    return QString::fromLatin1(fixtures::runTool(tool, {path}).split(' ').value(0));
}

} // namespace

TEST(FileDigest, MatchesSha1sumAndMd5sumAcrossSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Empty, one byte, around the read buffer's size, and several buffers with a tail.
    for (const qint64 size : {qint64(0), qint64(1), qint64(65536), qint64(65537), qint64(200003)}) {
        // The size in the name gives each round its own file, and file-1 is used again after the
        // loop. The largest size, 200003, is 3 * 65536 + 3395.
        const QString path = dir.filePath(QStringLiteral("file-%1").arg(size));
        fixtures::writeFile(path, size, int(size));
        SCOPED_TRACE(size);
        EXPECT_EQ(platform::sha1OfFile(path), toolDigest(QStringLiteral("sha1sum"), path));
        EXPECT_EQ(platform::md5OfFile(path), toolDigest(QStringLiteral("md5sum"), path));
        const std::optional<QString> sha1 = fileDigest(path, QCryptographicHash::Sha1);
        // Stops the test here on an empty result, since the lines below dereference the optional.
        ASSERT_TRUE(sha1);
        // SHA-1 has 20 bytes, written as two hex digits each.
        EXPECT_EQ(sha1->size(), 40);
        EXPECT_EQ(*sha1, sha1->toLower());
    }

    // Reading for a digest leaves the access time, the file's last-used date, alone.
    const QString used = dir.filePath(QStringLiteral("file-1"));
    // An access time older than the modification time matters: under Linux's relatime, an ordinary
    // read would then update it, whereas a recent one could stay put and hide the change.
    fixtures::runTool("touch", {"-a", "-d", "2020-01-02 03:04:05", used});
    const QByteArray before = fixtures::runTool("stat", {"-c", "%X", used});
    // Must succeed, or an unchanged access time would prove nothing because the file was never
    // read.
    ASSERT_TRUE(platform::sha1OfFile(used));
    EXPECT_EQ(fixtures::runTool("stat", {"-c", "%X", used}), before);
}

TEST(FileDigest, ReadsOnlyRegularFilesNeverThroughALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real"));
    fixtures::writeFile(real, 100);
    fixtures::makeSymlink(real, dir.filePath(QStringLiteral("link")));
    fixtures::makeSymlink(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling")));
    fixtures::makeFifo(dir.filePath(QStringLiteral("fifo")));
    fixtures::makeDirs(dir.filePath(QStringLiteral("folder")));

    ASSERT_TRUE(platform::sha1OfFile(real));
    // The target of "link" is the file just digested, so only the link itself can be the reason
    // for refusing it.
    const char* refused[] = {"link", "dangling", "fifo", "folder", "missing"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(platform::sha1OfFile(dir.filePath(QString::fromLatin1(name))));
        EXPECT_FALSE(platform::md5OfFile(dir.filePath(QString::fromLatin1(name))));
        // The limit covers both calls together. A plain blocking open of a FIFO for reading waits
        // until a writer appears.
        EXPECT_LT(timer.elapsed(), testtime::guardMs(5000)) << "a FIFO without a writer must not block";
    }
    EXPECT_FALSE(platform::sha1OfFile(QString()));
}

TEST(FileDigest, BelowAFolderNoComponentIsALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundle = dir.filePath(QStringLiteral("A.app"));
    const QString exe = bundle + QStringLiteral("/Contents/MacOS/A");
    fixtures::writeFile(exe, 4097);
    // A second bundle whose MacOS folder is a link to the first one's.
    const QString linked = dir.filePath(QStringLiteral("B.app"));
    fixtures::makeDirs(linked + QStringLiteral("/Contents"));
    // Only this middle folder is a link; the last component, A, is a regular file. Checking the
    // final component alone would let it through.
    fixtures::makeSymlink(bundle + QStringLiteral("/Contents/MacOS"), linked + QStringLiteral("/Contents/MacOS"));
    // A bundle that is itself a link.
    fixtures::makeSymlink(bundle, dir.filePath(QStringLiteral("C.app")));

    const QString expected = toolDigest(QStringLiteral("sha1sum"), exe);
    const QStringList inside{QStringLiteral("Contents"), QStringLiteral("MacOS"), QStringLiteral("A")};
    EXPECT_EQ(fileDigestBelow(bundle, inside, QCryptographicHash::Sha1), expected);
    EXPECT_EQ(fileDigestBelow(bundle, inside, QCryptographicHash::Md5), toolDigest(QStringLiteral("md5sum"), exe));

    struct Case {
        const char* what;
        QString folder;
        QStringList components;
    };
    // Joined into a plain path, the first four cases all lead to the real executable, so they must
    // fail because of how the path is built, not because the file is absent.
    const Case refused[] = {
        {"linked middle folder", linked, inside},
        {"linked bundle", dir.filePath(QStringLiteral("C.app")), inside},
        {"parent component", linked, {QStringLiteral(".."), QStringLiteral("A.app"), QStringLiteral("Contents"), QStringLiteral("MacOS"), QStringLiteral("A")}},
        {"slash inside a component", bundle, {QStringLiteral("Contents/MacOS"), QStringLiteral("A")}},
        {"empty component", bundle, {QStringLiteral("Contents"), QString(), QStringLiteral("A")}},
        {"no components", bundle, {}},
        {"missing file", bundle, {QStringLiteral("Contents"), QStringLiteral("MacOS"), QStringLiteral("B")}},
        {"a folder", bundle, {QStringLiteral("Contents"), QStringLiteral("MacOS")}},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(fileDigestBelow(c.folder, c.components, QCryptographicHash::Sha1)) << c.what;
}
