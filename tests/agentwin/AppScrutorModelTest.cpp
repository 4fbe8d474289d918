// The application-list test's listing: scopes, the record of each bundle (copyright,
// names, version, digest), the table text and stopping.
#include "agent/windows/PXAppScrutorModel.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace agent::applist;

namespace {

// Builds a small disk in a temporary folder, each bundle standing for one case the tests look up
// later. The folder is deleted with the struct, so a Volume has to stay alive until its listing
// has been compared.
struct Volume {
    QTemporaryDir dir;
    QString root;
    QString oneMd5;

    Volume()
    {
        root = dir.path() + QStringLiteral("/disk");
        const QString apps = root + QStringLiteral("/Applications");
        fixtures::writePlists({
            {apps + QStringLiteral("/One.app/Contents/Info.plist"), false,
             QStringLiteral("{'CFBundleExecutable': 'One', 'CFBundleName': '하나', 'CFBundleShortVersionString': '1.2.3',"
                            " 'NSHumanReadableCopyright': 'Copyright 2024\\nOne Inc.', 'CFBundleGetInfoString': 'unused'}")},
            {apps + QStringLiteral("/Two.app/Contents/Info.plist"), true,
             QStringLiteral("{'CFBundleExecutable': 'Two', 'CFBundleGetInfoString': 'Two\\nInfo'}")},
            {apps + QStringLiteral("/Three.app/Contents/Info.plist"), false,
             QStringLiteral("{'CFBundleExecutable': '../../Outside'}")},
            {apps + QStringLiteral("/Four.app/Contents/Info.plist"), false, QStringLiteral("{'CFBundleExecutable': 'Four'}")},
            {root + QStringLiteral("/Other/Five.app/Contents/Info.plist"), false, QStringLiteral("{'CFBundleName': 'Five'}")},
        });
        // The 5000 bytes are counted again in the expected bundle size of One.app.
        fixtures::writeFile(apps + QStringLiteral("/One.app/Contents/MacOS/One"), 5000, 7);
        fixtures::writeFile(apps + QStringLiteral("/Outside"), 10, 3);
        // The link's target is a real file, so the empty digest expected for Four.app comes from
        // the link itself and not from a missing target.
        fixtures::writeFile(root + QStringLiteral("/real-four"), 10, 4);
        // The link below cannot be created until its folder exists.
        fixtures::makeDirs(apps + QStringLiteral("/Four.app/Contents/MacOS"));
        ::symlink((root + QStringLiteral("/real-four")).toUtf8().constData(),
                  (apps + QStringLiteral("/Four.app/Contents/MacOS/Four")).toUtf8().constData());
        // md5sum prints the digest, then the file name. The first 32 characters are the hex
        // digits, which gives a digest worked out independently of the listing.
        oneMd5 = QString::fromLatin1(
            fixtures::runTool(QStringLiteral("md5sum"), {apps + QStringLiteral("/One.app/Contents/MacOS/One")}).left(32));
    }
};

// Collects the records in the order the listing reports them. Nothing sets the stop flag here, so
// the listing has to return true, its answer for a run that reached the end.
QList<PXAppScrutorResult> list(const QStringList& scopes)
{
    std::atomic<bool> stop{false};
    QList<PXAppScrutorResult> out;
    EXPECT_TRUE(runListing(scopes, stop, [&](const PXAppScrutorResult& r) { out.append(r); }));
    return out;
}

} // namespace

TEST(AppScrutorModel, ScopesAreApplicationsFoldersUnlessWholeVolumes)
{
    // The root volume must give "/Applications", without a doubled slash.
    EXPECT_EQ(listingScopes({QStringLiteral("/"), QStringLiteral("/media/disk")}, false),
              (QStringList{QStringLiteral("/Applications"), QStringLiteral("/media/disk/Applications")}));
    EXPECT_EQ(listingScopes({QStringLiteral("/"), QStringLiteral("/media/disk")}, true),
              (QStringList{QStringLiteral("/"), QStringLiteral("/media/disk")}));
}

TEST(AppScrutorModel, RecordsEachBundleWithItsDigest)
{
    Volume v;
    const QList<PXAppScrutorResult> found = list(listingScopes({v.root}, false));
    ASSERT_EQ(found.size(), 4); // Five.app lies outside the Applications folder
    const QString apps = v.root + QStringLiteral("/Applications/");

    // The indexes below rely on the records coming in name order: Four, One, Three, Two.
    const PXAppScrutorResult& four = found[0];
    EXPECT_EQ(four.exeFile, QStringLiteral("Four.app"));
    EXPECT_EQ(four.Hash, QString()) << "an executable reached through a link is not read";

    const PXAppScrutorResult& one = found[1];
    // The index's size of a bundle: every regular file inside it.
    const QString bundleSize = getFileSize(double(5000 + QFileInfo(apps + QStringLiteral("One.app/Contents/Info.plist")).size()));
    EXPECT_EQ(one, (PXAppScrutorResult{QStringLiteral("app"), QStringLiteral("One.app"), bundleSize,
                                       QStringLiteral("Copyright 2024 One Inc."), QStringLiteral("1.2.3"),
                                       QStringLiteral("하나"), QStringLiteral("One"), v.oneMd5, apps + QStringLiteral("One.app")}));

    const PXAppScrutorResult& three = found[2];
    EXPECT_EQ(three.product, QStringLiteral("Three"));
    EXPECT_EQ(three.company, QStringLiteral("-"));
    EXPECT_EQ(three.Hash, QString()) << "an executable name that leaves the bundle is not followed";

    const PXAppScrutorResult& two = found[3];
    EXPECT_EQ(two.company, QStringLiteral("Two Info"));
    EXPECT_EQ(two.product, QStringLiteral("Two"));
    EXPECT_EQ(two.versions, QString());
    EXPECT_EQ(two.Hash, QString()) << "missing executable";

    // Searching the whole root adds Other/Five.app to the four in Applications.
    EXPECT_EQ(list({v.root}).size(), 5);
}

TEST(AppScrutorModel, SizeTextAndColumns)
{
    // The unit changes at each power of 1024: 1023 is still written in bytes without decimals,
    // while 1024 becomes 1.0KB.
    const struct {
        double size;
        const char* text;
    } sizes[] = {{0, "0B"}, {1023, "1023B"}, {1024, "1.0KB"}, {1048576, "1.0MB"}, {1073741824.0 * 3, "3.0GB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(getFileSize(s.size), QString::fromLatin1(s.text));

    // The first column is the row index plus one, padded to three digits, so row 6 reads 007.
    // Column 10 lies past the last field and gives an empty text.
    const PXAppScrutorResult r{"app", "A.app", "1.0KB", "c", "v", "p", "o", "h", "/x/A.app"};
    const QStringList expected{"007", "app", "A.app", "1.0KB", "c", "v", "p", "o", "h", "/x/A.app", ""};
    for (int column = 0; column < expected.size(); ++column)
        EXPECT_EQ(columnValue(r, 6, column), expected[column]) << column;
    EXPECT_EQ(columnValue(r, 6, -1), QStringLiteral("007")); // a column not in the table counts as position 0
}

TEST(AppScrutorModel, StopsBeforeTheNextBundle)
{
    Volume v;
    std::atomic<bool> stop{false};
    int records = 0;
    // The flag is raised inside the first callback, so four of the five bundles must go
    // unreported, and the listing returns false.
    EXPECT_FALSE(runListing({v.root}, stop, [&](const PXAppScrutorResult&) {
        ++records;
        stop = true;
    }));
    EXPECT_EQ(records, 1);
    // With the flag already up before the start, not even the first bundle is reported and the
    // count stays at 1.
    stop = true;
    EXPECT_FALSE(runListing({v.root}, stop, [&](const PXAppScrutorResult&) { ++records; }));
    EXPECT_EQ(records, 1);
}
