// The folder-tree node on a temporary tree: which entries become children, in
// which order, with which ticks, and that the list is made once.
#include "platform/PXFolderInfo.h"
#include "data/PXUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fatal assertion returns only from this helper. The failure is still recorded, so when it
// happens during SetUp googletest does not run the test body.
void makeDir(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString(); }

// Opening for writing creates the file, and the destructor closes it, so it stays empty.
void makeFile(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

struct TreeFixture : ::testing::Test {
    QTemporaryDir tmp;
    QString root;
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        // The entries stand for separate rules: "Bundle.APP" for a suffix in capitals, "Word.rtfd"
        // for a bundle that is no application, and "Zeta" for a folder whose subfolders are all
        // hidden.
        for (const char* d : {"Alpha", "beta", ".hidden", "Tool.app/Contents", "Bundle.APP", "Volumes",
                              "Zeta/.git", "Zeta/.cache", "Word.rtfd", "Gamma"})
            makeDir(root + QLatin1Char('/') + QLatin1String(d));
        makeFile(root + "/Tool.app/Contents/Info.plist");
        makeFile(root + "/file.txt");
        makeFile(root + "/.profile");
        ASSERT_TRUE(QFile::link(root + "/Alpha", root + "/link-to-alpha"));
        // The target does not exist; a link can be made all the same, and it leads nowhere.
        ASSERT_TRUE(QFile::link(root + "/gone", root + "/dangling"));
        ASSERT_TRUE(QFile::link(root + "/file.txt", root + "/link-to-file"));
        setLists({}, {});
    }
    void TearDown() override { setLists({}, {}); }
    // Both lists live in the shared settings object and outlast a test. They are cleared before
    // and after, as ticks left by one test would show up in the next.
    static void setLists(const QStringList& include, const QStringList& exclude)
    {
        PXUserDefaults::standardUserDefaults()->setSelectedPathArrInPrecisionInspect(include);
        PXUserDefaults::standardUserDefaults()->setfilterPathArrInPrecisionInspect(exclude);
    }
};

QStringList namesOf(const QList<PXFolderInfo*>& nodes)
{
    QStringList out;
    for (const PXFolderInfo* n : nodes)
        out.append(n->name());
    return out;
}

TEST_F(TreeFixture, ChildrenAreVisibleFoldersSortedByName)
{
    PXFolderInfo node(root);
    // The order goes by character code, capitals first: "Zeta" stands before "beta", which an
    // order blind to case would reverse.
    const QList<PXFolderInfo*>& children = node.subFolders();
    // Hidden entries, files, dangling links and bundles are skipped; a link to a
    // folder counts; "Volumes" is skipped only directly under "/".
    EXPECT_EQ(namesOf(children), (QStringList{"Alpha", "Gamma", "Volumes", "Zeta", "beta",
                                              "link-to-alpha"}));
    EXPECT_EQ(node.valence(), children.size());
    for (const PXFolderInfo* c : children) {
        // For "link-to-alpha" this is the path of the link itself, not of the folder it leads to.
        EXPECT_EQ(c->path(), root + QLatin1Char('/') + c->name());
        EXPECT_EQ(c->parentFolderInfo(), &node);
    }
    EXPECT_EQ(node.parentFolderInfo(), nullptr);
}

// A missing path and a plain file answer like an empty folder, so a caller need not check the path
// before asking.
TEST_F(TreeFixture, FolderWithOnlyHiddenSubfoldersHasNoChildren)
{
    PXFolderInfo zeta(root + "/Zeta");
    EXPECT_EQ(zeta.valence(), 0);
    PXFolderInfo missing(root + "/no-such-folder");
    EXPECT_EQ(missing.valence(), 0);
    PXFolderInfo file(root + "/file.txt");
    EXPECT_EQ(file.valence(), 0);
}

TEST_F(TreeFixture, TicksComeFromTheTwoLists)
{
    setLists({root + "/Alpha", root + "/Zeta", root + "/link-to-alpha/"},
             {root + "/Zeta", root + "/beta", root.toUpper() + "/VOLUMES"});
    PXFolderInfo node(root);
    struct Expect { const char* name; QString tick; };
    const Expect expected[] = {
        {"Alpha", QStringLiteral("1")},
        {"Zeta", QStringLiteral("1")},          // in both lists: the include list wins
        {"beta", QStringLiteral("0")},
        {"Volumes", QString()},                 // lists compare exact text
        {"link-to-alpha", QString()},           // ...without a trailing "/"
        {"Gamma", QString()},                   // in neither list: absent, not "0"
    };
    const QList<PXFolderInfo*>& children = node.subFolders();
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const auto it = std::find_if(children.begin(), children.end(),
                                     [&](const PXFolderInfo* c) { return c->name() == QLatin1String(e.name); });
        ASSERT_NE(it, children.end());
        EXPECT_EQ((*it)->mmCheckState(), e.tick);
        // A null and an empty QString compare equal, so the null state needs its own check: a
        // folder in neither list has no tick at all, not an empty one.
        EXPECT_EQ((*it)->mmCheckState().isNull(), e.tick.isNull());
    }
}

TEST_F(TreeFixture, ListIsMadeOnceAndKept)
{
    setLists({root + "/Alpha"}, {});
    PXFolderInfo node(root);
    // Keeps the node pointers, so the later comparison shows that the same objects come back and
    // not merely equal names.
    const QList<PXFolderInfo*> first = node.subFolders();
    // Moves "Alpha" from one list to the other and then adds a folder. A list made anew would
    // contain "Later" and give "Alpha" the tick "0".
    setLists({}, {root + "/Alpha"});
    makeDir(root + "/Later");
    EXPECT_EQ(node.subFolders(), first);
    EXPECT_EQ(first.front()->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(first.front()->mmCheckState(), QStringLiteral("1"));
}

TEST(FolderInfo, PathNameAndTickState)
{
    const QString home = QDir::homePath();
    struct Case { QString given; QString path; QString name; };
    // "~" becomes the home folder, both alone and as the first part of a path. "/" has no last
    // part to take a name from, so it serves as its own name.
    const Case cases[] = {
        {"~", home, QFileInfo(home).fileName()},
        {"~/Documents", home + "/Documents", "Documents"},
        {"/usr/share", "/usr/share", "share"},
        {"/", "/", "/"},
    };
    for (const Case& c : cases) {
        PXFolderInfo n(c.given);
        EXPECT_EQ(n.path(), c.path);
        EXPECT_EQ(n.name(), c.name);
        EXPECT_TRUE(n.mmCheckState().isNull());
    }
    PXFolderInfo n(QStringLiteral("/"));
    n.setCheckState(true);
    EXPECT_EQ(n.mmCheckState(), QStringLiteral("1"));
    // Clearing a tick gives "0", which differs from the null state of a node that was not ticked
    // either way.
    n.setCheckState(false);
    EXPECT_EQ(n.mmCheckState(), QStringLiteral("0"));
}

TEST(FolderInfo, RootListsNoHiddenEntryAndNoMountFolder)
{
    PXFolderInfo root(QStringLiteral("/"));
    for (const PXFolderInfo* c : root.subFolders()) {
        EXPECT_FALSE(c->name().startsWith(QLatin1Char('.')));
        EXPECT_NE(c->path().toLower(), QStringLiteral("/volumes"));
        // Joining a name to "/" in the same way as to other folders would give "//name".
        EXPECT_TRUE(c->path().startsWith(QLatin1Char('/')) && !c->path().startsWith(QStringLiteral("//")));
    }
}

} // namespace
