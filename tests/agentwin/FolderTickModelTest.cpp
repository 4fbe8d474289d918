// The folder picker's tick rules over a real folder tree, with the keys each action
// writes to the settings counted at the store.
#include "platform/ui/FolderTickModel.h"

#include "data/PXUserDefaults.h"
#include "platform/VolumeInfo.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kInclude = QStringLiteral("selectedFolderInfo");
const QString kExclude = QStringLiteral("filterFolderInfo");

// Forwards to the settings object and counts the keys written.
class CountingStore : public FolderSetsStore {
public:
    QVariant value(const QString& key) const override { return m_settings.value(key); }
    void setValue(const QString& key, const QVariant& value) override
    {
        ++writes;
        written << key;
        m_settings.setValue(key, value);
    }
    int take()
    {
        const int n = writes;
        writes = 0;
        written.clear();
        return n;
    }
    int writes = 0;
    QStringList written;

private:
    SettingsFolderSetsStore m_settings;
};

QStringList stored(const QString& key)
{
    return PXUserDefaults::standardUserDefaults()->objectForKey(key).toStringList();
}

class FolderTickModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + QStringLiteral("/Disk");
        for (const char* sub : {"Applications", "Users/kim/Docs", "Users/kim/Music", "Users/lee", "Library/Fonts",
                                "Library/Foo.app/Contents", ".hidden"})
            fixtures::makeDirs(root + QLatin1Char('/') + QLatin1String(sub));
        fixtures::makeSymlink(root + QStringLiteral("/Library"), root + QStringLiteral("/LibLink"));
        fixtures::writeText(root + QStringLiteral("/notes.txt"), "x");
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        for (const QString& key : {QStringLiteral("selectedArr"), QStringLiteral("filterArr"), kInclude, kExclude})
            s->removeObjectForKey(key);
    }

    QString p(const QString& rel) const { return rel.isEmpty() ? root : root + QLatin1Char('/') + rel; }

    // A model over the one volume `root` with the given settings lists.
    std::unique_ptr<FolderTickModel> make(const std::optional<QStringList>& include,
                                          const std::optional<QStringList>& exclude = std::nullopt)
    {
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        if (include)
            s->setSelectedPathArrInPrecisionInspect(*include);
        if (exclude)
            s->setfilterPathArrInPrecisionInspect(*exclude);
        auto m = std::make_unique<FolderTickModel>(store);
        m->setVolumes({{root, QStringLiteral("Disk")}});
        m->displayed(); // the first display mirrors the sets
        store.take();
        return m;
    }

    // The disk and its Users folder expanded, as a user opens them.
    struct OpenUsers {
        PXFolderInfo* disk;
        PXFolderInfo* users;
        PXFolderInfo* kim;
        PXFolderInfo* lee;
    };
    static OpenUsers openUsers(FolderTickModel& m)
    {
        PXFolderInfo* disk = m.roots()[0].get();
        m.expand(disk);
        PXFolderInfo* users = child(disk, QStringLiteral("Users"));
        m.expand(users);
        return {disk, users, child(users, QStringLiteral("kim")), child(users, QStringLiteral("lee"))};
    }

    static PXFolderInfo* child(PXFolderInfo* node, const QString& name)
    {
        for (PXFolderInfo* c : node->subFolders())
            if (c->name() == name)
                return c;
        ADD_FAILURE() << "no child " << name.toStdString();
        return nullptr;
    }
    static QStringList names(PXFolderInfo* node)
    {
        QStringList out;
        for (PXFolderInfo* c : node->subFolders())
            out << c->name() + QLatin1Char('=') + (c->mmCheckState().isNull() ? QStringLiteral("unset") : c->mmCheckState());
        return out;
    }

    QTemporaryDir dir;
    QString root;
    CountingStore store;
};

} // namespace

TEST_F(FolderTickModelTest, FirstUseIncludesApplicationsAndUsersAndExpansionTicksFromTheSets)
{
    FolderTickModel fresh(store);
    EXPECT_EQ(fresh.includeSet(), (QStringList{"/Applications", "/Users"}));
    EXPECT_TRUE(fresh.excludeSet().isEmpty());
    fresh.setVolumes({{QStringLiteral("/"), QStringLiteral("Start")}});
    ASSERT_EQ(fresh.roots().size(), 1u);
    EXPECT_TRUE(fresh.roots()[0]->mmCheckState().isNull()); // "/" shows unticked
    // Nothing is listed before the picker asks: the settings keys were removed at launch,
    // so the first display writes both sets, a second display writes nothing.
    fresh.displayed();
    EXPECT_EQ(store.take(), 2);
    EXPECT_EQ(stored(kInclude), (QStringList{"/Applications", "/Users"}));
    fresh.displayed();
    EXPECT_EQ(store.take(), 0);

    // The same rule on a disk that has both folders: they show ticked, the rest unticked
    // ("0", not unset), links to folders listed, packages and hidden folders not.
    auto m = make(QStringList{p("Applications"), p("Users")});
    PXFolderInfo* disk = m->roots()[0].get();
    EXPECT_TRUE(disk->mmCheckState().isNull());
    m->expand(disk);
    EXPECT_EQ(names(disk), (QStringList{"Applications=1", "LibLink=0", "Library=0", "Users=1"}));
    EXPECT_EQ(names(child(disk, QStringLiteral("Library"))), (QStringList{"Fonts=unset"}));
    // An expansion below an included folder ticks its children; below an excluded one not.
    m->tick(child(disk, QStringLiteral("Library")), false);
    m->expand(child(disk, QStringLiteral("Users")));
    EXPECT_EQ(names(child(disk, QStringLiteral("Users"))), (QStringList{"kim=1", "lee=1"}));
    EXPECT_EQ(store.take(), 0); // expanding writes nothing
}

TEST_F(FolderTickModelTest, TickAndUntickBelowAnIncludedFolder)
{
    auto m = make(QStringList{p("Users")}, QStringList{p("Users/kim")});
    const auto [disk, users, kim, lee] = openUsers(*m);
    EXPECT_EQ(kim->mmCheckState(), QStringLiteral("0")); // excluded wins over the included parent

    // Ticking a folder whose parent is included: include unchanged, out of the exclude set.
    m->tick(kim, true);
    EXPECT_EQ(m->includeSet(), QStringList{p("Users")});
    EXPECT_TRUE(m->excludeSet().isEmpty());
    EXPECT_EQ(kim->mmCheckState(), QStringLiteral("1"));
    EXPECT_EQ(store.written, QStringList{kExclude});
    EXPECT_EQ(store.take(), 1);

    // Unticking a sub-folder of an included folder excludes it; ticking it again takes it
    // out of the exclude set and leaves the include set alone.
    m->tick(lee, false);
    EXPECT_EQ(m->excludeSet(), QStringList{p("Users/lee")});
    EXPECT_EQ(stored(kExclude), QStringList{p("Users/lee")});
    EXPECT_EQ(store.take(), 1);
    m->tick(lee, true);
    EXPECT_EQ(m->includeSet(), QStringList{p("Users")});
    EXPECT_TRUE(m->excludeSet().isEmpty());
    EXPECT_EQ(store.take(), 1);

    // A tick that changes neither set writes nothing.
    m->tick(lee, true);
    EXPECT_EQ(store.take(), 0);

    // Ticking a folder below an excluded one includes it; below an unticked one too.
    m->tick(kim, false);
    PXFolderInfo* docs = child(kim, QStringLiteral("Docs"));
    m->tick(docs, true);
    EXPECT_EQ(m->includeSet(), (QStringList{p("Users"), p("Users/kim/Docs")}));
    EXPECT_EQ(m->excludeSet(), QStringList{p("Users/kim")});
    store.take();
    PXFolderInfo* fonts = child(child(disk, QStringLiteral("Library")), QStringLiteral("Fonts"));
    m->tick(fonts, true);
    EXPECT_EQ(m->includeSet().last(), p("Library/Fonts"));
    EXPECT_EQ(store.take(), 1);
}

TEST_F(FolderTickModelTest, UntickingAnIncludedFolderDropsEverythingBelowIt)
{
    auto m = make(QStringList{p("Users"), p("Users/kim/Docs"), p("Applications"), p("UsersX")},
                  QStringList{p("Users/lee"), p("Users/kim/Music"), p("Library")});
    PXFolderInfo* disk = m->roots()[0].get();
    m->expand(disk);
    m->tick(child(disk, QStringLiteral("Users")), false);
    // "UsersX" only shares a prefix of letters: it is not below "Users".
    EXPECT_EQ(m->includeSet(), (QStringList{p("Applications"), p("UsersX")}));
    EXPECT_EQ(m->excludeSet(), QStringList{p("Library")});
    EXPECT_EQ(stored(kInclude), m->includeSet());
    EXPECT_EQ(stored(kExclude), m->excludeSet());
    EXPECT_EQ(store.take(), 2);
    // An unticked folder with no included ancestor is not excluded.
    m->tick(child(disk, QStringLiteral("Users")), false);
    EXPECT_EQ(m->excludeSet(), QStringList{p("Library")});
    EXPECT_EQ(store.take(), 0);
    // Ticking the disk itself: everything below it leaves the include set.
    m->tick(disk, true);
    EXPECT_EQ(m->includeSet(), QStringList{root});
    // The disk was expanded: its children follow, and Library leaves the exclude set.
    EXPECT_TRUE(m->excludeSet().isEmpty());
}

TEST_F(FolderTickModelTest, ATickOnAnExpandedFolderCarriesThroughTheVisibleSubtree)
{
    auto m = make(QStringList{});
    const auto [disk, users, kim, lee] = openUsers(*m);
    m->expand(kim);

    m->tick(users, true);
    for (PXFolderInfo* n : {users, kim, lee, child(kim, QStringLiteral("Docs")), child(kim, QStringLiteral("Music"))})
        EXPECT_EQ(n->mmCheckState(), QStringLiteral("1")) << n->path().toStdString();
    // Only the user's own folder is recorded; the children are covered by it. One real
    // change, one write (the recursive calls would each write both keys again).
    EXPECT_EQ(m->includeSet(), QStringList{p("Users")});
    EXPECT_EQ(store.take(), 1);

    // A collapsed folder keeps its children as they were.
    m->collapse(kim);
    m->tick(users, false);
    EXPECT_EQ(kim->mmCheckState(), QStringLiteral("0"));
    EXPECT_EQ(lee->mmCheckState(), QStringLiteral("0"));
    EXPECT_EQ(child(kim, QStringLiteral("Docs"))->mmCheckState(), QStringLiteral("1"));
    // The children follow as children: none is added to the exclude set.
    EXPECT_TRUE(m->includeSet().isEmpty());
    EXPECT_TRUE(m->excludeSet().isEmpty());
    EXPECT_EQ(store.take(), 1);

    // Both sets change: each key is written once, however deep the visible subtree.
    m->tick(users, true);
    m->tick(kim, false);
    EXPECT_EQ(m->excludeSet(), QStringList{p("Users/kim")});
    store.take();
    m->expand(kim);
    m->tick(users, false);
    EXPECT_TRUE(m->includeSet().isEmpty());
    EXPECT_TRUE(m->excludeSet().isEmpty());
    EXPECT_EQ(store.written, (QStringList{kInclude, kExclude}));
    EXPECT_EQ(store.take(), 2);
}

TEST_F(FolderTickModelTest, TickingTheStartUpVolumeKeepsPathsOnOtherVolumes)
{
    auto volumes = std::make_shared<platform::FakeVolumeInfoSource>();
    volumes->add({.found = true, .mountPoint = "/", .fileSystemType = "apfs", .writable = true});
    volumes->add({.found = true, .mountPoint = "/media/usb", .fileSystemType = "vfat", .removable = true, .writable = true});
    platform::ScopedVolumeInfoSource scope(volumes);

    const QStringList include{"/home/kim", "/media/usb/Docs", "/Volumes/Mac/Users", "/srv", "/media/usb"};
    PXUserDefaults::standardUserDefaults()->setSelectedPathArrInPrecisionInspect(include);
    PXUserDefaults::standardUserDefaults()->setfilterPathArrInPrecisionInspect(QStringList{"/home/kim/tmp", "/media/usb/x"});
    FolderTickModel m(store);
    PXFolderInfo slash(QStringLiteral("/"));
    m.tick(&slash, true);
    EXPECT_EQ(m.includeSet(), (QStringList{"/media/usb/Docs", "/Volumes/Mac/Users", "/media/usb", "/"}));
    EXPECT_EQ(m.excludeSet(), (QStringList{"/home/kim/tmp", "/media/usb/x"}));
    m.tick(&slash, false);
    EXPECT_EQ(m.includeSet(), (QStringList{"/media/usb/Docs", "/Volumes/Mac/Users", "/media/usb"}));
    EXPECT_EQ(m.excludeSet(), QStringList{"/media/usb/x"});

    struct Case {
        const char* path;
        const char* node;
        bool below;
    } cases[] = {
        {"/home/kim", "/", true},          {"/media/usb/Docs", "/", false}, {"/VOLUMES/x", "/", false},
        {"/media/usb/Docs", "/media/usb", true}, {"/media/usbx", "/media/usb", false}, {"/Users", "/users", false},
        {"/a/b", "/a/", true},            {"/a", "/a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FolderTickModel::isBelow(QString::fromLatin1(c.path), QString::fromLatin1(c.node)), c.below)
            << c.path << " below " << c.node;
}

TEST_F(FolderTickModelTest, VolumesOfferedToThePicker)
{
    auto volumes = std::make_shared<platform::FakeVolumeInfoSource>();
    struct Case {
        const char* mount;
        const char* type;
        bool removable, writable, unmountable, listed;
    } cases[] = {
        {"/", "apfs", false, true, false, true},                  // native Linux disk
        {"/mnt/machd", "hfs", false, true, false, true},          // local HFS disk
        {"/media/stick", "msdos", true, true, true, true},        // removable and writable
        {"/net/afp", "afpfs", false, true, true, true},           // AFP network volume
        {"/media/cdrom", "iso9660", true, false, true, false},    // read-only
        {"/data", "vfat", false, true, false, false},             // local, another file system
        {"/run/media/ext", "apfs", false, true, true, false},     // local but unmountable
        {"/net/smb", "smbfs", false, true, true, false},          // SMB is not offered here
    };
    QList<FolderTickModel::Volume> mounted;
    QList<FolderTickModel::Volume> expected;
    for (const Case& c : cases) {
        volumes->add({.found = true, .mountPoint = c.mount, .fileSystemType = c.type, .removable = c.removable,
                      .writable = c.writable, .unmountable = c.unmountable});
        mounted.append({QString::fromLatin1(c.mount), QString::fromLatin1(c.mount).section('/', -1)});
        if (c.listed)
            expected.append(mounted.last());
    }
    platform::ScopedVolumeInfoSource scope(volumes);
    EXPECT_EQ(FolderTickModel::acceptedVolumes(mounted), expected);

    // Roots: ticked when included, unset otherwise.
    PXUserDefaults::standardUserDefaults()->setSelectedPathArrInPrecisionInspect(QStringList{"/mnt/machd"});
    FolderTickModel m(store);
    m.setVolumes(expected);
    ASSERT_EQ(m.roots().size(), 4u);
    EXPECT_TRUE(m.roots()[0]->mmCheckState().isNull());
    EXPECT_EQ(m.roots()[1]->mmCheckState(), QStringLiteral("1"));
    EXPECT_EQ(m.volumeName(m.roots()[2].get()), QStringLiteral("stick"));
}
