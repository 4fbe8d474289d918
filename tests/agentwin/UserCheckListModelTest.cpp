// The user-checklist editor's data: the file round trip (read by the tests' own
// section reader), renumbering, sorting, bundles and the folder walk of a drop.
#include "agent/windows/UserCheckListModel.h"

#include "agent/InspectFixture.h"
#include "data/DataFileTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Tests the checklist data without a window: entries are loaded from a section file, changed in
// memory, saved and compared with what a separate reader finds. An entry has eight editable values
// plus the trailing file columns it carries along, and the number in front is assigned anew by the
// save. The other half builds entries from application bundles and walks real folder trees in a
// temporary folder, with links, hidden folders and packages placed where the walk must not go. The
// walk takes a stop flag that its caller owns.
const QString kColumns = QStringLiteral(
    "DB_ID\tCOMPANY\tPRODUCT\tVERSION\tORIGINAL_FILE\tEXE_FILE\tDISP_COMPANY\tDISP_PRODUCT\tPRICE\t"
    "SW_TYPE\tGRP_ID\tGRP_NAME\tGRP_SEQ\tREG_PATH\tFILE_SIZE\tSHA1");

// The line break after the rows is added only when there are rows, so an empty list gives an empty
// section and not a blank row.
QString checklistText(const QStringList& rows)
{
    return QStringLiteral("#HEADER_START\n20240101\n#HEADER_END\n#CHECKLIST_START\n") + rows.join(QLatin1Char('\n'))
        + (rows.isEmpty() ? QString() : QStringLiteral("\n")) + QStringLiteral("#CHECKLIST_END\n");
}

QStringList savedRows(const QString& path)
{
    return inspecttest::readSections(path).value(QStringLiteral("#CHECKLIST"));
}

// Fills the eight values in key order; a shorter list leaves the rest empty. The carried columns
// are not set, which is what marks an entry as new.
UserCheckListEntry typed(const QStringList& values)
{
    UserCheckListEntry e;
    for (int i = 0; i < 8; ++i)
        e.setValue(UserCheckListEntry::keys().at(i), values.value(i));
    return e;
}

class UserCheckListModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(UserCheckListModelTest, RoundTripKeepsEveryColumnOfLoadedEntries)
{
    const QString file = path(QStringLiteral("userchecklist.dat"));
    datafile::writeSectionText(
        file, checklistText({QStringLiteral("17\t아크미\tEditor\t1.0\tEditor.app\tEditor.app\tacme\t편집기\t1000\t2\tG7\t그룹\t3\t"
                                            "/Applications/Editor.app\t12345\tda39a3ee5e6b4b0d3255bfef95601890afd80709"),
                             QStringLiteral("18\tZeta\tViewer\t2.0\tViewer.app\tViewer.app\tzeta\tViewer Pro\t-\t-\t-\t-\t-\t-\t-\t-")}));

    UserCheckListModel m;
    ASSERT_EQ(m.load(file), UserCheckListModel::LoadResult::Loaded);
    ASSERT_EQ(m.count(), 2);
    EXPECT_EQ(m.entries()[0].value(QStringLiteral("copyright")), QStringLiteral("아크미"));
    EXPECT_EQ(m.entries()[0].value(QStringLiteral("program")), QStringLiteral("편집기"));
    EXPECT_EQ(m.entries()[0].value(QStringLiteral("company")), QStringLiteral("acme"));
    EXPECT_EQ(m.entries()[0].value(QStringLiteral("price")), QStringLiteral("1000"));

    // An in-place edit (a pasted tab becomes a space, accents fold as the save folds
    // them, exact case), and a new entry typed into the form with an empty price.
    m.entries()[1].setValue(QStringLiteral("program"), QStringLiteral("Caf\u00e9\tVi\u00c5w"));
    // Appended without carried columns and with an empty price, to show that the save treats the
    // two differently: "-" for the columns, empty text for the price.
    m.entries().append(typed({"-", "새 프로그램", "회사", "Tool", "3.1", "Tool.app", "Tool", ""}));
    ASSERT_TRUE(m.save(file));

    const QStringList rows = savedRows(file);
    ASSERT_EQ(rows.size(), 3);
    // One number, eight values and seven carried columns make 16; a tab left inside a value would
    // raise the count.
    for (const QString& r : rows)
        EXPECT_EQ(r.split(QLatin1Char('\t')).size(), 16) << r.toStdString();
    // Number 17 becomes 4000000, while the remaining fifteen columns are written as they were
    // read.
    EXPECT_EQ(rows[0], QStringLiteral("4000000\t아크미\tEditor\t1.0\tEditor.app\tEditor.app\tacme\t편집기\t1000\t2\tG7\t그룹\t3\t"
                                      "/Applications/Editor.app\t12345\tda39a3ee5e6b4b0d3255bfef95601890afd80709"));
    EXPECT_EQ(rows[1], QStringLiteral("4000001\tZeta\tViewer\t2.0\tViewer.app\tViewer.app\tzeta\tCafe ViAw\t-\t-\t-\t-\t-\t-\t-\t-"));
    EXPECT_EQ(rows[2], QStringLiteral("4000002\t-\tTool\t3.1\tTool.app\tTool\t회사\t새 프로그램\t\t-\t-\t-\t-\t-\t-\t-"));
    // The save writes its own header line; the loaded 20240101 is not kept.
    EXPECT_EQ(inspecttest::readSections(file).value(QStringLiteral("#HEADER")), QStringList{QStringLiteral("123")});

    // Reopened: every value as loaded or edited.
    UserCheckListModel again;
    ASSERT_EQ(again.load(file), UserCheckListModel::LoadResult::Loaded);
    ASSERT_EQ(again.count(), 3);
    EXPECT_EQ(again.entries()[0], m.entries()[0]);
    EXPECT_EQ(again.entries()[1].value(QStringLiteral("program")), QStringLiteral("Cafe ViAw"));
    // Only the values are compared: the typed entry had no carried columns, whereas the reloaded
    // one has seven times "-".
    EXPECT_EQ(again.entries()[2].values, m.entries()[2].values);
    EXPECT_EQ(again.entries()[2].kept, QStringList(7, QStringLiteral("-")));
}

TEST_F(UserCheckListModelTest, MissingAndUnreadableFiles)
{
    UserCheckListModel m;
    // Put in beforehand to show that a load empties the list even when there is no file to read.
    m.entries().append(typed({"x"}));
    EXPECT_EQ(m.load(path(QStringLiteral("none.dat"))), UserCheckListModel::LoadResult::Missing);
    EXPECT_EQ(m.count(), 0);
    const QString bad = path(QStringLiteral("bad.dat"));
    fixtures::writeText(bad, "not a section file");
    EXPECT_EQ(m.load(bad), UserCheckListModel::LoadResult::Unreadable);
    EXPECT_EQ(m.count(), 0);
    const QString fifo = path(QStringLiteral("fifo.dat"));
    // Opening a named pipe for reading normally waits for a writer, so a load that did not check
    // the file type could hang here.
    fixtures::makeFifo(fifo);
    EXPECT_EQ(m.load(fifo), UserCheckListModel::LoadResult::Unreadable); // never blocks
    // A failed save leaves the old file and says so.
    m.entries().append(typed({"x", "", "", "", "", "", "x.app"}));
    // The parent folders do not exist, and the save reports failure instead of creating them.
    EXPECT_FALSE(m.save(path(QStringLiteral("no/such/folder/u.dat"))));
}

TEST_F(UserCheckListModelTest, EntriesFromBundles)
{
    const QString apps = path(QStringLiteral("apps"));
    fixtures::writePlists({
        {apps + "/Three.app/Contents/Info.plist", true,
         "{'CFBundleIdentifier': 'com.acme.three', 'CFBundleShortVersionString': '3.2', 'CFBundleVersion': '320'}"},
        {apps + "/One.app/Contents/Info.plist", false, "{'CFBundleIdentifier': 'single', 'CFBundleVersion': '7\\tb'}"},
        {apps + "/None.app/Contents/Info.plist", false, "{'CFBundleName': 'x'}"},
    });
    fixtures::makeDirs(apps + "/Bare.app/Contents");
    // The company is the second part of the identifier, or the whole of it when there are no dots.
    // The short version wins over the bundle version (3.2, not 320), which is used when it stands
    // alone, with its tab turned into a space. The product is the folder name without ".app", even
    // where the plist has a CFBundleName.
    struct Case {
        const char* bundle;
        QStringList values;
    } cases[] = {
        {"Three.app", {"-", "-", "acme", "Three", "3.2", "Three.app", "Three.app", "-"}},
        {"One.app", {"-", "-", "single", "One", "7 b", "One.app", "One.app", "-"}},
        {"None.app", {"-", "-", "-", "None", "-", "None.app", "None.app", "-"}},
        {"Bare.app", {"-", "-", "-", "Bare", "-", "Bare.app", "Bare.app", "-"}},
    };
    for (const Case& c : cases) {
        const UserCheckListEntry e = UserCheckListModel::entryFromBundle(apps + QLatin1Char('/') + QLatin1String(c.bundle));
        EXPECT_EQ(QStringList(e.values.begin(), e.values.end()), c.values) << c.bundle;
        // A bundle's entry has no file columns behind it, so the save fills them with "-".
        EXPECT_FALSE(e.kept);
    }
}

TEST_F(UserCheckListModelTest, DropsFindBundlesWithoutEnteringPackagesLinksOrHiddenFolders)
{
    const QString top = path(QStringLiteral("drop"));
    // Upper.APP tests the exact case of the suffix: it is not listed, and F.app inside it is not
    // found either.
    for (const char* d : {"Zed.app/Contents/Helpers/Helper.app", "사진/Inner/B.app", "사진/A.app", ".hidden/C.app",
                          "Kit.bundle/E.app", "Upper.APP/F.app", "elsewhere/D.app", "plain"})
        fixtures::makeDirs(top + QLatin1Char('/') + QString::fromUtf8(d));
    fixtures::writeText(top + "/file.app", "not a folder");
    fixtures::makeSymlink(top + "/elsewhere", top + "/link");
    fixtures::makeSymlink(top + "/elsewhere/D.app", top + "/LinkD.app");
    // Points back at the top folder; a walk that followed links would go round in circles.
    fixtures::makeSymlink(top, top + "/plain/loop");

    std::atomic<bool> stop{false};
    const QStringList found = UserCheckListModel::findBundles(top, stop);
    // Names sort by character code, so Zed.app comes before elsewhere and the Korean folder last.
    // D.app is listed once, under its real path, although two links also lead to it.
    EXPECT_EQ(found, (QStringList{top + "/Zed.app", top + "/elsewhere/D.app", top + "/사진/A.app", top + "/사진/Inner/B.app"}))
        << found.join('\n').toStdString();

    // A bundle is taken as dropped, "/" ends the drop, anything else is walked.
    const QStringList drop = UserCheckListModel::bundlesForDrop(
        {top + "/Kit.bundle/E.app", top + "/사진", top + "/plain", QStringLiteral("/"), top}, stop);
    // E.app is taken although the walk does not look inside Kit.bundle, because it was dropped
    // itself. The plain folder adds nothing, and the last path is not reached.
    EXPECT_EQ(drop, (QStringList{top + "/Kit.bundle/E.app", top + "/사진/A.app", top + "/사진/Inner/B.app"}))
        << drop.join('\n').toStdString();
    EXPECT_TRUE(UserCheckListModel::bundlesForDrop({QStringLiteral("/"), top}, stop).isEmpty());
    EXPECT_TRUE(UserCheckListModel::findBundles(top + "/file.app", stop).isEmpty());

    // With the flag set beforehand, a folder that gave four bundles above gives none.
    stop = true;
    EXPECT_TRUE(UserCheckListModel::bundlesForDrop({top}, stop).isEmpty());
}

TEST_F(UserCheckListModelTest, TheWalkStaysOnItsVolume)
{
    // /dev/shm is a mount of its own below /dev on Linux; a bundle there is not found from /dev.
    struct stat dev {}, shm {};
    // The test proves something only if the two folders have different device numbers; otherwise
    // there is no boundary to stop at.
    if (::stat("/dev", &dev) != 0 || ::stat("/dev/shm", &shm) != 0 || dev.st_dev == shm.st_dev)
        GTEST_SKIP() << "no separate mount below /dev";
    QTemporaryDir onShm(QStringLiteral("/dev/shm/scrutor-walk-XXXXXX"));
    if (!onShm.isValid())
        GTEST_SKIP() << "/dev/shm not writable";
    fixtures::makeDirs(onShm.path() + "/Other.app");
    std::atomic<bool> stop{false};
    // Started on the volume itself, the walk finds the bundle, so its absence from the /dev walk
    // is due to the mount and not to the bundle.
    EXPECT_EQ(UserCheckListModel::findBundles(onShm.path(), stop), QStringList{onShm.path() + "/Other.app"});
    // Other results below /dev depend on the machine, so only the path prefix is checked.
    for (const QString& p : UserCheckListModel::findBundles(QStringLiteral("/dev"), stop))
        EXPECT_FALSE(p.startsWith(QStringLiteral("/dev/shm/"))) << p.toStdString();
}
