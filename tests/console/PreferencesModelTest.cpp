// The preferences without their window: first opening, the volumes offered, the switch
// couplings, folder ticks held until confirmation, and the keys confirmation writes,
// read back from the settings file as another process would.
#include "console/PreferencesModel.h"

#include "agent/FakeVolumes.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "platform/SettingsDomain.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// SetUp removes these four keys, so a test starts with no folder choice stored unless it sets one
// itself. The console writes the first two; one test lets the agent write the third to see that
// confirmation leaves it alone.
const QStringList kFolderKeys{QStringLiteral("selectedArr"), QStringLiteral("filterArr"),
                              QStringLiteral("selectedFolderInfo"), QStringLiteral("filterFolderInfo")};

// Builds a new domain object on each call instead of asking PXUserDefaults, whose in-process copy
// can differ from what is stored. The tests rely on that difference to tell a held change from a
// written one.
QVariantMap onDisk()
{
    return platform::SettingsDomain(PXUserDefaults::domainName()).readAll();
}

// Looks at direct children and returns the first match. The tests expand a node before asking for
// its children. A missing name records a failure without ending the test and yields nullptr, so
// the caller still runs on.
PXFolderInfo* childNamed(PXFolderInfo* node, const QString& name)
{
    for (PXFolderInfo* c : node->subFolders())
        if (c->name() == name)
            return c;
    ADD_FAILURE() << "no child " << name.toStdString();
    return nullptr;
}

// Gives each test a temporary disk tree, one fake volume mounted on it and settings without folder
// keys. Models are built inside the tests, after any extra volumes or stored sets are in place.
class PreferencesModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        disk = dir.path() + QStringLiteral("/Disk");
        for (const char* sub : {"Applications", "Users/kim/Docs", "Users/lee"})
            fixtures::makeDirs(disk + QLatin1Char('/') + QLatin1String(sub));
        // The middle flag marks a writable volume and the last one a volume that can be unmounted,
        // so false, true, false makes this disk eligible. It is added first, which is why the
        // tests find it at roots()[0]. Its label differs from its path, so a test can tell the two
        // apart.
        volumes.add(disk, QStringLiteral("ext4"), {false, true, false}, QStringLiteral("작업 디스크"));
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        for (const QString& key : kFolderKeys)
            s->removeObjectForKey(key);
    }
    // The defaults object is shared by the whole process. Dropping it here keeps values held in
    // memory by one test, such as searchFont, from being seen by the next.
    void TearDown() override { PXUserDefaults::resetForTesting(); }

    QTemporaryDir dir;
    QString disk;
    // PreferencesModel takes no arguments, yet its roots follow the volumes added here, so this
    // member has to live as long as the models a test builds.
    inspecttest::FakeVolumes volumes;
};

} // namespace

TEST_F(PreferencesModelTest, FirstOpeningWritesApplicationsAtOnce)
{
    // Construction alone does the writing; no confirm() is called. With no stored include set the
    // model falls back to /Applications, and the empty exclude set leaves no filterArr key behind,
    // unlike confirm(), which stores an empty list.
    PreferencesModel model;
    EXPECT_EQ(model.ticks().includeSet(), QStringList{QStringLiteral("/Applications")});
    EXPECT_TRUE(model.ticks().excludeSet().isEmpty());
    EXPECT_EQ(onDisk().value(QStringLiteral("selectedArr")).toStringList(), QStringList{QStringLiteral("/Applications")});
    EXPECT_FALSE(onDisk().contains(QStringLiteral("filterArr")));

    // Stored sets are taken as they are and not written again.
    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    s->setSelectedPathArrInPrecisionInspect(QStringList{disk + QStringLiteral("/Users")});
    s->setfilterPathArrInPrecisionInspect(QStringList{disk + QStringLiteral("/Users/lee")});
    // Takes the key away behind the console's back while its own copy keeps the value. The second
    // model must still find the set in that copy, and if it wrote the set again the key would
    // reappear and the last check would fail.
    platform::SettingsDomain(PXUserDefaults::domainName()).remove(QStringLiteral("selectedArr")); // only on disk
    PreferencesModel second;
    EXPECT_EQ(second.ticks().includeSet(), QStringList{disk + QStringLiteral("/Users")});
    EXPECT_EQ(second.ticks().excludeSet(), QStringList{disk + QStringLiteral("/Users/lee")});
    EXPECT_FALSE(onDisk().contains(QStringLiteral("selectedArr")));
}

TEST_F(PreferencesModelTest, OnlyWritableFixedLocalVolumesAreOffered)
{
    // Rows are chosen so that one property decides where possible: /data has the flags of an
    // offered volume and fails by its file system, while /mnt/usbdisk has the accepted ext4 and
    // fails by its last flag.
    struct Case {
        const char* mount;
        const char* linuxType;
        inspecttest::FakeVolumes::Flags flags;
        bool offered;
    } cases[] = {
        {"/mnt/machd", "hfsplus", {false, true, false}, true},   // a local HFS disk
        {"/srv/apfs", "apfs", {false, true, false}, true},       // described "apfs"
        {"/media/stick", "vfat", {true, true, true}, false},     // removable
        {"/net/afp", "afpfs", {false, true, true}, false},       // AFP network volume
        {"/net/smb", "cifs", {false, true, true}, false},
        {"/mnt/cdrom", "iso9660", {false, false, false}, false}, // read-only
        {"/mnt/usbdisk", "ext4", {false, true, true}, false},    // can be unmounted
        {"/data", "vfat", {false, true, false}, false},          // another file system
    };
    // Starts with the SetUp volume and grows in the order of adding, so the comparison checks the
    // order of the roots as well as which are present.
    QStringList expected{disk};
    for (const Case& c : cases) {
        volumes.add(QString::fromLatin1(c.mount), QString::fromLatin1(c.linuxType), c.flags);
        if (c.offered)
            expected << QString::fromLatin1(c.mount);
    }
    PreferencesModel model;
    QStringList roots;
    for (const auto& r : model.ticks().roots())
        roots << r->path();
    EXPECT_EQ(roots, expected);
    EXPECT_EQ(model.ticks().volumeName(model.ticks().roots()[0].get()), QStringLiteral("작업 디스크"));
}

TEST_F(PreferencesModelTest, SwitchCouplings)
{
    struct Case {
        const char* name;
        void (*action)(PreferenceSwitches&);
        // The state just after the user's click, before the coupling runs. Rows one and three both
        // start from false, true but end differently: switching font search off gives false,
        // false, while switching font-only on gives true, true. The switch acted on wins, and
        // font-only does not stay on without font search.
        bool searchFont, searchOnlyFont;       // before
        bool afterSearchFont, afterOnlyFont;   // after
    } cases[] = {
        {"font search off turns font-only off", PreferencesModel::selectFontSearch, false, true, false, false},
        {"font search on leaves font-only alone", PreferencesModel::selectFontSearch, true, false, true, false},
        {"font-only on turns font search on", PreferencesModel::selectOnlyFontSearch, false, true, true, true},
        {"font-only off leaves font search alone", PreferencesModel::selectOnlyFontSearch, true, false, true, false},
    };
    for (const Case& c : cases) {
        PreferenceSwitches s;
        // Set as a witness: the last check of the loop shows that a coupling leaves an unrelated
        // switch as it was.
        s.precisionInspect = true;
        s.searchFont = c.searchFont;
        s.searchOnlyFont = c.searchOnlyFont;
        c.action(s);
        EXPECT_EQ(s.searchFont, c.afterSearchFont) << c.name;
        EXPECT_EQ(s.searchOnlyFont, c.afterOnlyFont) << c.name;
        EXPECT_TRUE(s.precisionInspect) << c.name;
    }
}

TEST_F(PreferencesModelTest, TicksAreHeldUntilConfirmation)
{
    PXUserDefaults::standardUserDefaults()->setSelectedPathArrInPrecisionInspect(QStringList{disk + QStringLiteral("/Users")});
    PreferencesModel model;
    // Taken after the model is built, so anything its construction stores is not mistaken for an
    // effect of the ticks.
    const QVariantMap before = onDisk();
    PXFolderInfo* root = model.ticks().roots()[0].get();
    model.ticks().expand(root);
    PXFolderInfo* users = childNamed(root, QStringLiteral("Users"));
    model.ticks().expand(users);

    platform::LogCapture log;
    // lee lies under the included Users folder, so unticking it adds an exclusion instead of
    // shrinking the include set. Applications lies outside Users, so ticking it adds a second
    // inclusion. Hence the logged sizes 2 and 1.
    model.ticks().tick(childNamed(users, QStringLiteral("lee")), false);
    model.ticks().tick(childNamed(root, QStringLiteral("Applications")), true);
    model.ticks().displayed();
    model.logTickChange();
    // Nothing reached the settings; the debug lines give sizes, not paths.
    EXPECT_EQ(onDisk(), before);
    // The in-process copy must be unchanged too; otherwise another reader in the console would see
    // ticks that were not confirmed.
    EXPECT_EQ(PXUserDefaults::standardUserDefaults()->selectedPathArrInPrecisionInspect().toStringList(),
              QStringList{disk + QStringLiteral("/Users")});
    EXPECT_EQ(log.messages(), (QStringList{QStringLiteral("selected : 2"), QStringLiteral("filter : 1")}));

    model.confirm(PreferenceSwitches(), PreferenceEnforcement());
    const QVariantMap after = onDisk();
    // The stored folder keeps its place and the newly ticked one follows it, so this comparison
    // depends on order.
    EXPECT_EQ(after.value(QStringLiteral("selectedArr")).toStringList(),
              (QStringList{disk + QStringLiteral("/Users"), disk + QStringLiteral("/Applications")}));
    EXPECT_EQ(after.value(QStringLiteral("filterArr")).toStringList(), QStringList{disk + QStringLiteral("/Users/lee")});
    EXPECT_FALSE(after.contains(QStringLiteral("selectedFolderInfo")));
    EXPECT_FALSE(after.contains(QStringLiteral("filterFolderInfo")));
}

TEST_F(PreferencesModelTest, ConfirmWritesEveryKeyAndLeavesTheAgentsKeys)
{
    PXUserDefaults* console = PXUserDefaults::standardUserDefaults();
    // Starts as true so that confirming false below has to overwrite a stored value; skipping
    // switches that are off would leave it true.
    console->setSearchFont(true);
    // No include set is stored yet, so this construction supplies the /Applications expected in
    // selectedArr below.
    PreferencesModel model;
    // The agent, another process, stores keys of its own after the console took its copy.
    platform::SettingsDomain agent(PXUserDefaults::domainName());
    // The console's copy does not hold these two values. Confirmation has to write its own keys
    // one by one, because storing the whole older copy would lose them.
    agent.setValue(QStringLiteral("selectedFolderInfo"), QStringList{QStringLiteral("/Users")});
    agent.setValue(QStringLiteral("userName"), QStringLiteral("홍길동"));

    PreferenceSwitches s;
    s.precisionInspect = true;
    s.closeAgterInspect = false;
    s.redundantProcessing = true;
    s.searchFont = false;
    s.startAtLaunch = true;
    s.searchOnlyFont = false;
    s.useHashCode = true;
    const PreferenceEnforcement e{QStringLiteral("고소/고발"), QStringLiteral("제주"), QStringLiteral("직접 입력한 기관"),
                                  QStringLiteral(" 김 조사관 ")};
    model.confirm(s, e);

    // This map hides the fixture's path member of the same name for the rest of the test.
    const QVariantMap disk = onDisk();
    const std::pair<const char*, QVariant> expected[] = {
        {"precisionInspect", true},          {"closeAfterInspect", false},       {"redundantProcessing", true},
        {"searchFont", false},               {"startAtLaunch", true},            {"searchOnlyFont", false},
        {"useHashCode", true},               {"reguForm", e.reguForm},           {"area", e.area},
        {"leadAgency", e.leadAgency},        {"regulator", e.regulator},         // stored as typed
        {"selectedArr", QStringList{QStringLiteral("/Applications")}},
        {"filterArr", QStringList{}},
        {"selectedFolderInfo", QStringList{QStringLiteral("/Users")}},          // the agent's
        {"userName", QStringLiteral("홍길동")},
    };
    for (const auto& [key, value] : expected) {
        const QVariant stored = disk.value(QLatin1String(key));
        // Needed before the list comparison: a missing filterArr would convert to an empty list
        // and pass as the expected empty one.
        ASSERT_TRUE(stored.isValid()) << key;
        if (value.typeId() == QMetaType::QStringList) {
            EXPECT_EQ(stored.toStringList(), value.toStringList()) << key;
            continue;
        }
        EXPECT_EQ(stored.typeId(), value.typeId()) << key; // booleans stay booleans
        EXPECT_EQ(stored, value) << key;
    }
    // The agent, started afterwards, reads what the console confirmed.
    PXUserDefaults::resetForTesting();
    // After the reset a new object loads the settings, so these answers come from the store and
    // not from values the console left in memory.
    PXUserDefaults* agentSettings = PXUserDefaults::standardUserDefaults();
    EXPECT_TRUE(agentSettings->useHashCode());
    EXPECT_FALSE(agentSettings->searchFont());
}

TEST_F(PreferencesModelTest, StoredEnforcementValuesOutsideTheirListsAreNotShown)
{
    struct Case {
        QVariant stored;
        int index;
    } cases[] = {
        {QStringLiteral("상시"), 0}, {QStringLiteral("기타"), 3}, {QStringLiteral("기타 "), -1},
        {QStringLiteral("수시"), -1}, {QVariant(), -1},          {QVariant(2), -1},
    };
    // Matching is by exact text: a trailing space gives -1. An integer is not taken as an index
    // either, so QVariant(2) gives -1 although the list has a position 2.
    for (const Case& c : cases)
        EXPECT_EQ(PreferencesModel::storedIndex(c.stored, PreferencesModel::reguFormArray()), c.index)
            << c.stored.toString().toStdString();
    EXPECT_EQ(PreferencesModel::locationArray().size(), 16);
    EXPECT_EQ(PreferencesModel::leadAgencyArray().indexOf(QStringLiteral("다온원단독지원")), 5);
}
