/*
 * Runs the metadata walk over real folders and compares what it finds with figures from Python and
 * coreutils. The QueryTree fixture builds a fresh temporary tree for each of its tests, while the
 * remaining tests work on pattern matching alone, on a mounted volume or on a very deep tree. Most
 * searches go through gatherOrFail, which hands scopes and predicates to the one-call form of the
 * query. Tests that need the state, the count of unreadable folders or a stop in mid-walk create a
 * query object, start it, wait for it and only then read its results.
 */
#include "platform/MetadataQuery.h"

#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

using platform::MetadataItem;
using platform::MetadataPredicate;
using platform::MetadataQuery;

namespace {

// Application bundles (XML and binary Info.plist, one nested helper, one upper-case
// extension), look-alikes that are no bundles, links that must not be followed, a
// loop, and font files with a hard link, a FIFO and a folder among them.
class QueryTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test walks a half-built
        // tree.
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        const QString apps = root + "/Applications";
        const QString alpha = apps + "/Alpha.app";
        const QString helper = alpha + "/Contents/Library/LoginItems/Alpha Helper.app";
        fixtures::writePlists({
            {alpha + "/Contents/Info.plist", false, "{'CFBundleExecutable': 'Alpha', 'CFBundleShortVersionString': '1.0'}"},
            {helper + "/Contents/Info.plist", true, "{'CFBundleExecutable': 'Alpha Helper'}"},
            {apps + "/Beta.app/Contents/Info.plist", true, "{'CFBundleExecutable': 'Beta'}"},
            {apps + "/Delta.APP/Contents/Info.plist", false, "{'CFBundleExecutable': 'Delta'}"},
            {apps + "/Tools/Gamma.app/Contents/Info.plist", false, "{'CFBundleExecutable': 'Gamma'}"},
            {apps + "/Folder.app.bak/Contents/Info.plist", false, "{}"},
        });
        // Alpha's own 1000 and 10 bytes, plus its Info.plist, come on top of the helper's 500 and
        // its plist. That is why the bundle test can demand that the outer size exceeds the inner
        // one by more than 1000.
        fixtures::writeFile(alpha + "/Contents/MacOS/Alpha", 1000, 1);
        fixtures::writeFile(alpha + "/Contents/Resources/a.ttf", 10, 2);
        fixtures::writeFile(helper + "/Contents/MacOS/Alpha Helper", 500, 3);
        fixtures::writeFile(apps + "/Beta.app/Contents/MacOS/Beta", 2000, 4);
        // A link inside a bundle must add nothing to its size: Beta counts 2000 bytes plus its
        // plist, not 4000.
        fixtures::makeSymlink("Beta", apps + "/Beta.app/Contents/MacOS/Beta link");
        // Two folders with the right extension that still fail as bundles: one has an executable
        // but no Info.plist, the other has a folder where the plist file should be.
        fixtures::writeFile(apps + "/NoPlist.app/Contents/MacOS/NoPlist", 10);
        fixtures::makeDirs(apps + "/PlistFolder.app/Contents/Info.plist");
        // These two are real .app folders whose plist can be reached only through a link, first at
        // Contents and then at Info.plist itself. Both links lead to Beta's valid files, so a walk
        // that followed them would report two bundles too many.
        fixtures::makeDirs(apps + "/LinkedContents.app");
        fixtures::makeSymlink("../Beta.app/Contents", apps + "/LinkedContents.app/Contents");
        fixtures::makeDirs(apps + "/LinkedPlist.app/Contents");
        fixtures::makeSymlink("../../Beta.app/Contents/Info.plist", apps + "/LinkedPlist.app/Contents/Info.plist");
        // Following this link would report Alpha and its helper a second time under another path.
        fixtures::makeSymlink("Alpha.app", apps + "/Linked.app");
        // The target is relative to Loop, so self leads back to Applications. The next two links
        // point at each other and resolve to nothing, and the last leads to the top of the tree;
        // following self or root would never come to an end.
        fixtures::makeSymlink("..", apps + "/Loop/self");
        fixtures::makeSymlink("b", apps + "/Loop/a");
        fixtures::makeSymlink("a", apps + "/Loop/b");
        fixtures::makeSymlink(root, apps + "/Loop/root");

        const QString fonts = root + "/Fonts";
        fixtures::writeFile(fonts + "/a.ttf", 100, 5);
        fixtures::writeFile(fonts + "/b.TTF", 150, 6);
        fixtures::writeFile(fonts + "/c.otf", 300, 7);
        // Both names belong to one file, so a search for *.otf must return a single item. The
        // expected lists keep c.otf, which sorts before c2.otf because '.' comes before '2'.
        fixtures::makeHardLink(fonts + "/c.otf", fonts + "/c2.otf");
        // This link, the folder and the FIFO below all match *.ttf by name but are not regular
        // files, so they must stay out of the results.
        fixtures::makeSymlink("a.ttf", fonts + "/sym.ttf");
        fixtures::makeDirs(fonts + "/dir.ttf");
        fixtures::makeFifo(fonts + "/fifo.ttf");
        fixtures::writeFile(fonts + "/x.ttf.bak", 10);
        fixtures::writeFile(fonts + "/Sub/d.ttf", 200, 8);
    }

    // Sizes of the regular files below each folder, from python's own walk.
    QJsonObject pythonBundleSizes(const QStringList& paths)
    {
        // The script uses lstat and adds only regular files, so links and folders count as zero.
        // Links to folders turn up in dirs, which is harmless for the same reason. The output is
        // one JSON object from each given path to its total in bytes.
        const QByteArray out = fixtures::runPython(QStringLiteral(
            "import os, sys, stat, json\n"
            "r = {}\n"
            "for p in sys.argv[1:]:\n"
            "    total = 0\n"
            "    for d, dirs, files in os.walk(p, followlinks=False):\n"
            "        for f in files + dirs:\n"
            "            st = os.lstat(os.path.join(d, f))\n"
            "            if stat.S_ISREG(st.st_mode): total += st.st_size\n"
            "    r[p] = total\n"
            "print(json.dumps(r))\n"), paths);
        // Output that is not JSON gives an empty object here; the caller's default of -1 then
        // turns the lost answer into a failed comparison.
        return QJsonDocument::fromJson(out).object();
    }

    // Cuts the root and the slash after it from each path without checking, so it suits only items
    // found below root.
    QStringList relativePaths(const QList<MetadataItem>& items) const
    {
        QStringList out;
        for (const MetadataItem& item : items)
            out << item.path.mid(root.size() + 1);
        return out;
    }

    // Absolute path of the tree without a trailing slash, set by SetUp; the expected paths are
    // built from it and cut back by its length.
    QString root;

private:
    // Owns the tree and deletes it with the fixture, so a test may add its own entries without
    // affecting the next one.
    QTemporaryDir m_dir;
};

// An absent result is recorded as a failure and then replaced by an empty list. The test goes on,
// but one that expects no items still cannot pass on a walk that gave no answer.
QList<MetadataItem> gatherOrFail(const QStringList& scopes, const QList<MetadataPredicate>& predicates)
{
    const std::optional<QList<MetadataItem>> items = MetadataQuery::gather(scopes, predicates);
    EXPECT_TRUE(items);
    return items.value_or(QList<MetadataItem>());
}

} // namespace

TEST(MetadataPredicate, WildcardsMatchWholeNamesWithCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.ttf", "a.ttf", true},
        {"*.ttf", ".ttf", true},
        {"*.ttf", "a.TTF", false},
        {"*.ttf", "a.ttf.bak", false},
        {"*.ttf", "a.ttf ", false},
        {"*.ps", "x.ps", true},
        {"*.ps", "x.eps", false},
        {"*.ps", "xps", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "abcbc", true},
        {"a*b*c", "acb", false},
        {"ab*", "ab", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"?", "한", true},
        {"?", "\xF0\x9F\x98\x80", true},
        {"??", "\xF0\x9F\x98\x80", false},
        {"*?", "\xF0\x9F\x98\x80", true},
        {"폰트*.otf", "폰트 굴림.otf", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetadataPredicate::namePattern(QString::fromUtf8(c.pattern)).matchesName(QString::fromUtf8(c.name)), c.matches)
            << c.pattern << " / " << c.name;
    // The extension is given without its dot. The bundle predicate below refuses even a fitting
    // name, because a name alone does not make a bundle.
    EXPECT_TRUE(MetadataPredicate::extension(QStringLiteral("otf")).matchesName(QStringLiteral("x.otf")));
    EXPECT_FALSE(MetadataPredicate::applicationBundles().matchesName(QStringLiteral("x.app")));
}

TEST_F(QueryTree, FindsBundlesByNameOrderWithNestedHelpersAndNoLinks)
{
    const QString apps = root + "/Applications";
    // A nested helper comes before the bundle that holds it, and Delta.APP shows that the bundle
    // extension, unlike a name pattern, is matched without regard to case.
    const QStringList expected{
        "Applications/Alpha.app/Contents/Library/LoginItems/Alpha Helper.app",
        "Applications/Alpha.app",
        "Applications/Beta.app",
        "Applications/Delta.APP",
        "Applications/Tools/Gamma.app",
    };
    QStringList absolute;
    for (const QString& p : expected)
        absolute << root + "/" + p;
    // Python's walk reads the same folders and could move their access times, so the sizes are
    // fetched before those times are set.
    const QJsonObject sizes = pythonBundleSizes(absolute);

    // Distinct access times, set last so that nothing else touches them before the walk.
    fixtures::runPython(QStringLiteral(
        "import os, sys\n"
        "for i, p in enumerate(sys.argv[1:]):\n"
        "    os.utime(p, (1600000000 + i * 86400 + 0.25, 1500000000))\n"), absolute);
    const QList<MetadataItem> items = gatherOrFail({apps}, {MetadataPredicate::applicationBundles()});

    ASSERT_EQ(relativePaths(items), expected);
    for (int i = 0; i < items.size(); ++i) {
        const MetadataItem& item = items[i];
        SCOPED_TRACE(item.path.toStdString());
        EXPECT_EQ(item.name, item.path.section('/', -1));
        // The predicate is the index into the list passed to the query, and this query has only
        // one.
        EXPECT_EQ(item.predicate, 0);
        ASSERT_TRUE(item.size);
        // A path that Python did not report becomes -1, which no real size can equal.
        EXPECT_EQ(*item.size, sizes.value(item.path).toInteger(-1));
        ASSERT_TRUE(item.lastUsedDate);
        // For the second bundle this is (1600000000 + 86400) * 1000 + 250 = 1600086400250. A
        // quarter of a second is exact in binary floating point, so the milliseconds can be
        // compared without tolerance.
        EXPECT_EQ(item.lastUsedDate->toMSecsSinceEpoch(), (1600000000LL + i * 86400) * 1000 + 250);
        // coreutils reports the birth time, or 0 where the file system keeps none.
        const QList<QByteArray> stat = fixtures::runTool("stat", {"-c", "%W %Y", item.path}).trimmed().split(' ');
        const qint64 birth = stat.value(0).toLongLong();
        ASSERT_TRUE(item.creationDate);
        // Without a birth time the creation date is expected to be the modification time, which
        // the script above set to 1500000000 for each bundle.
        EXPECT_EQ(item.creationDate->toSecsSinceEpoch(), birth > 0 ? birth : stat.value(1).toLongLong());
    }
    // The outer bundle's size holds its helper's files.
    EXPECT_GT(*items[1].size, *items[0].size + 1000);

    // Walking again, from the parent and with overlapping scopes, gives each bundle once.
    const QList<MetadataItem> again = gatherOrFail({apps + "/Tools", root, apps + "/", apps},
                                                   {MetadataPredicate::applicationBundles()});
    // Tools was the first scope, yet Gamma still comes last: the order is that of the whole result
    // and does not depend on the order of the scopes.
    EXPECT_EQ(relativePaths(again), expected);
    for (int i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].size, items[i].size);
        EXPECT_EQ(again[i].lastUsedDate, items[i].lastUsedDate) << "the walk leaves access times alone";
    }
}

TEST_F(QueryTree, NamePatternsFindRegularFilesOnceWithCase)
{
    struct Case {
        const char* pattern;
        QStringList expected;
    };
    // Fonts/a.ttf stands before Fonts/Sub/d.ttf although 'S' has a lower code than 'a', so the
    // order is not a plain comparison of path strings. The Info.plist row includes Folder.app.bak,
    // since a name search does not ask for a bundle, but leaves out the plist that is a folder and
    // the one that is a link.
    const Case cases[] = {
        {"*.ttf", {"Applications/Alpha.app/Contents/Resources/a.ttf", "Fonts/a.ttf", "Fonts/Sub/d.ttf"}},
        {"*.TTF", {"Fonts/b.TTF"}},
        {"*.otf", {"Fonts/c.otf"}},
        {"c*", {"Fonts/c.otf"}},
        {"?.ttf", {"Applications/Alpha.app/Contents/Resources/a.ttf", "Fonts/a.ttf", "Fonts/Sub/d.ttf"}},
        {"*.fon", {}},
        {"Info.plist", {"Applications/Alpha.app/Contents/Info.plist",
                        "Applications/Alpha.app/Contents/Library/LoginItems/Alpha Helper.app/Contents/Info.plist",
                        "Applications/Beta.app/Contents/Info.plist", "Applications/Delta.APP/Contents/Info.plist",
                        "Applications/Folder.app.bak/Contents/Info.plist", "Applications/Tools/Gamma.app/Contents/Info.plist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const QList<MetadataItem> items = gatherOrFail({root}, {MetadataPredicate::namePattern(QString::fromUtf8(c.pattern))});
        EXPECT_EQ(relativePaths(items), c.expected);
    }

    const QList<MetadataItem> otf = gatherOrFail({root + "/Fonts"}, {MetadataPredicate::extension("otf")});
    ASSERT_EQ(otf.size(), 1);
    EXPECT_EQ(otf[0].name, QStringLiteral("c.otf"));
    EXPECT_EQ(otf[0].size, 300);
}

// One walk serves all four predicates. The results are grouped by predicate index, in the order
// the caller gave, and each group keeps the order it would have in a search of its own. Predicates
// 1 and 3 are equal and both list the same three files, so a file is reported once for each
// predicate and not once for the whole query.
TEST_F(QueryTree, SeveralPredicatesInOneWalkKeepTheirOwnOrder)
{
    const QList<MetadataItem> items = gatherOrFail(
        {root}, {MetadataPredicate::applicationBundles(), MetadataPredicate::extension("ttf"),
                 MetadataPredicate::extension("otf"), MetadataPredicate::extension("ttf")});
    QStringList seen;
    for (const MetadataItem& item : items)
        seen << QStringLiteral("%1 %2").arg(item.predicate).arg(item.path.mid(root.size() + 1));
    const QStringList expected{
        "0 Applications/Alpha.app/Contents/Library/LoginItems/Alpha Helper.app",
        "0 Applications/Alpha.app",
        "0 Applications/Beta.app",
        "0 Applications/Delta.APP",
        "0 Applications/Tools/Gamma.app",
        "1 Applications/Alpha.app/Contents/Resources/a.ttf",
        "1 Fonts/a.ttf",
        "1 Fonts/Sub/d.ttf",
        "2 Fonts/c.otf",
        "3 Applications/Alpha.app/Contents/Resources/a.ttf",
        "3 Fonts/a.ttf",
        "3 Fonts/Sub/d.ttf",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(QueryTree, ScopesThatAreNoFoldersGiveNothing)
{
    fixtures::makeSymlink(root + "/Applications", root + "/AppsLink");
    struct Case {
        const char* what;
        QString scope;
    };
    // The regular file is itself a match for the ttf predicate used below, but a scope is a place
    // to search and never a candidate. The empty scope must not be taken for the current folder.
    const Case cases[] = {
        {"missing", root + "/Nowhere"},
        {"a link to a folder", root + "/AppsLink"},
        {"a regular file", root + "/Fonts/a.ttf"},
        {"empty", QString()},
    };
    for (const Case& c : cases) {
        MetadataQuery query({c.scope}, {MetadataPredicate::applicationBundles(), MetadataPredicate::extension("ttf")});
        query.start();
        // A useless scope is not an error: the query finishes normally and does not count the
        // scope as unreadable.
        EXPECT_EQ(query.waitForFinished(), MetadataQuery::State::Finished) << c.what;
        EXPECT_TRUE(query.results().isEmpty()) << c.what;
        EXPECT_EQ(query.unreadableFolders(), 0) << c.what;
    }
    // A trailing separator does not double it in the paths.
    const QList<MetadataItem> items = gatherOrFail({root + "/Fonts/"}, {MetadataPredicate::extension("otf")});
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].path, root + "/Fonts/c.otf");
}

// Ends the walk at its third folder, once through a flag the caller owns and once through the
// query's own stop(). Either way the state must be Stopped and the partial results must be
// dropped.
TEST_F(QueryTree, StopRequestedMidWalkEndsWithoutResults)
{
    for (const bool external : {true, false}) {
        SCOPED_TRACE(external);
        std::atomic<bool> stopFlag{false};
        MetadataQuery query({root}, {MetadataPredicate::applicationBundles()}, external ? &stopFlag : nullptr);
        int folders = 0;
        // The observer is set before start(), so it sees the walk from its first folder. It calls
        // stop() from inside that walk, so stop() may only request the end; waiting there would be
        // waiting for itself.
        query.setFolderObserver([&](const QString&) {
            if (++folders == 3) {
                if (external)
                    stopFlag = true;
                else
                    query.stop();
            }
        });
        query.start();
        // The wait must come before the plain counter is read, because the observer changes it
        // while the walk is running.
        EXPECT_EQ(query.waitForFinished(), MetadataQuery::State::Stopped);
        EXPECT_EQ(query.state(), MetadataQuery::State::Stopped);
        EXPECT_TRUE(query.results().isEmpty());
        EXPECT_EQ(folders, 3) << "no folder is entered after the stop";
    }

    std::atomic<bool> alreadySet{true};
    // A stopped search returns no list at all, which the caller can tell apart from an empty list
    // meaning that nothing matched.
    EXPECT_FALSE(MetadataQuery::gather({root}, {MetadataPredicate::applicationBundles()}, &alreadySet));

    // A query that is never waited for stops and joins its worker when it goes away.
    for (int i = 0; i < 5; ++i) {
        MetadataQuery query({root}, {MetadataPredicate::applicationBundles()});
        query.start();
    }
    // Waiting for a query that was never started returns at once instead of blocking.
    MetadataQuery never({root}, {MetadataPredicate::applicationBundles()});
    EXPECT_EQ(never.waitForFinished(), MetadataQuery::State::NotStarted);
}

TEST(MetadataQuery, DoesNotDescendIntoAnotherMountedVolume)
{
    // /dev/shm is its own mount below /dev on the machines this runs on.
    struct statx shm {};
    // The mask tells whether the kernel reports the mount-root attribute at all; without that bit,
    // a cleared attribute would prove nothing.
    if (::statx(AT_FDCWD, "/dev/shm", AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &shm) != 0
        || !(shm.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) || !(shm.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        GTEST_SKIP() << "/dev/shm is not a mount point here";
    QTemporaryDir dir(QStringLiteral("/dev/shm/query-mount-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    // The process id keeps test runs at the same time from finding each other's files on the
    // shared mount.
    const QString name = QStringLiteral("mounted-%1.otf").arg(QCoreApplication::applicationPid());
    fixtures::writeFile(dir.filePath(name), 64);

    // Shows first that the file can be found, so the empty result from /dev below can only come
    // from the walk stopping at the mount.
    const QList<MetadataItem> inside = gatherOrFail({"/dev/shm"}, {MetadataPredicate::namePattern(name)});
    ASSERT_EQ(inside.size(), 1);
    EXPECT_EQ(inside[0].path, dir.filePath(name));
    EXPECT_TRUE(gatherOrFail({"/dev"}, {MetadataPredicate::namePattern(name)}).isEmpty());
    // A further scope on that volume is searched on its own.
    EXPECT_EQ(gatherOrFail({"/dev", "/dev/shm"}, {MetadataPredicate::namePattern(name)}).size(), 1);
}

TEST(MetadataQuery, FoldersTooDeepForAPathAreCountedAndPassedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fixtures::writePlists({{dir.filePath(QStringLiteral("Shallow.app/Contents/Info.plist")), false, "{}"}});
    // 25 levels of 200-character names, built and removed through descriptors.
    const QString makeDeep = QStringLiteral(
        "import os, sys, plistlib\n"
        "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
        "for i in range(25):\n"
        "    os.mkdir('d' * 200, dir_fd=fd)\n"
        "    nfd = os.open('d' * 200, os.O_RDONLY, dir_fd=fd)\n"
        "    os.close(fd)\n"
        "    fd = nfd\n"
        "for name in ('Deep.app', 'Contents'):\n"
        "    os.mkdir(name, dir_fd=fd)\n"
        "    nfd = os.open(name, os.O_RDONLY, dir_fd=fd)\n"
        "    os.close(fd)\n"
        "    fd = nfd\n"
        "w = os.open('Info.plist', os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)\n"
        "os.write(w, plistlib.dumps({}))\n");
    fixtures::runPython(makeDeep, {dir.path()});

    MetadataQuery query({dir.path()}, {MetadataPredicate::applicationBundles()});
    query.start();
    EXPECT_EQ(query.waitForFinished(), MetadataQuery::State::Finished);
    ASSERT_EQ(query.results().size(), 1);
    EXPECT_EQ(query.results()[0].name, QStringLiteral("Shallow.app"));
    // Only the first folder that cannot be opened is counted; the levels below it are never seen
    // and so add nothing.
    EXPECT_EQ(query.unreadableFolders(), 1);

    fixtures::runPython(QStringLiteral("import shutil, sys\nshutil.rmtree(sys.argv[1])\n"),
                        {dir.filePath(QString(200, QLatin1Char('d')))});
}
