// The preferences window offscreen: its layout and loaded values, runs through the
// scripted dialog service (cancel keeps what the user left and writes nothing; confirm
// writes what the controls hold), the couplings through clicks and the outline's ticks.
#include "console/windows/PXPreferenceWindowController.h"

#include "agent/FakeVolumes.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "platform/SettingsDomain.h"
#include "platform/ui/FolderTreeModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

using platform::ui::kModalResponseCancel;
using platform::ui::ScriptedDialogService;

namespace {

QVariantMap onDisk()
{
    return platform::SettingsDomain(PXUserDefaults::domainName()).readAll();
}

// Folders are listed on the window's worker: waits until every listing asked for is in.
void waitForListings(FolderTreeModel& m)
{
    QElapsedTimer t;
    t.start();
    while (m.isListing() && t.elapsed() < testtime::guardMs(30000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_FALSE(m.isListing());
}

QModelIndex childIndex(FolderTreeModel& m, const QModelIndex& parent, const QString& name)
{
    waitForListings(m);
    for (int r = 0; r < m.rowCount(parent); ++r)
        if (m.index(r, 0, parent).data().toString() == name)
            return m.index(r, 0, parent);
    ADD_FAILURE() << "no row " << name.toStdString();
    return {};
}

class PreferencesWindowTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        disk = dir.path() + QStringLiteral("/Macintosh HD");
        for (const char* sub : {"Applications", "Users/홍길동/문서", "Users/Shared", "Library", "사진 보관함"})
            fixtures::makeDirs(disk + QLatin1Char('/') + QString::fromUtf8(sub));
        volumes.add(disk, QStringLiteral("ext4"), {false, true, false}, QStringLiteral("Macintosh HD"));
        volumes.add(QStringLiteral("/media/usb"), QStringLiteral("vfat"), {true, true, true});
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        s->setSelectedPathArrInPrecisionInspect(QStringList{disk + QStringLiteral("/Users")});
        for (const char* key : {"filterArr", "selectedFolderInfo", "filterFolderInfo"})
            s->removeObjectForKey(QLatin1String(key));
        s->setSearchFont(true);
        s->setSearchOnlyFont(false);
        s->setCloseAfterInspect(true);
        s->setReguForm(QStringLiteral("신고"));
        s->setArea(QStringLiteral("서울시")); // not in its list
        s->setLeadAgency(QStringLiteral("검찰"));
        s->setRegulator(QStringLiteral("김조사"));
    }
    void TearDown() override
    {
        uitest::WidgetTest::TearDown();
        PXUserDefaults::resetForTesting();
    }

    QTemporaryDir dir;
    QString disk;
    inspecttest::FakeVolumes volumes;
};

} // namespace

TEST_F(PreferencesWindowTest, LayoutAndLoadedValues)
{
    PXPreferenceWindowController w;
    QAbstractItemModelTester tester(&w.outlineModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    w.show();
    // Three switches left in one row; the others hidden, holding their values.
    for (QCheckBox* shown : {w.precisionInspect, w.redundantProcessing, w.startAtLaunch})
        EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
    for (QCheckBox* hidden : {w.closeAgterInspect, w.searchFont, w.searchOnlyFont, w.useHashCodeButton})
        EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
    EXPECT_FALSE(w.scrutorBox->isVisible());
    EXPECT_EQ(w.precisionInspect->y(), w.redundantProcessing->y());
    EXPECT_EQ(w.redundantProcessing->y(), w.startAtLaunch->y());
    EXPECT_TRUE(w.searchFont->isChecked());
    EXPECT_TRUE(w.closeAgterInspect->isChecked());
    EXPECT_FALSE(w.precisionInspect->isChecked());

    // The combo boxes offer their lists in order; a stored value outside its list is not shown.
    const std::pair<QComboBox*, QStringList> lists[] = {{w.reguForm, PreferencesModel::reguFormArray()},
                                                       {w.area, PreferencesModel::locationArray()},
                                                       {w.leadAgency, PreferencesModel::leadAgencyArray()}};
    for (const auto& [combo, list] : lists) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        EXPECT_EQ(items, list) << combo->objectName().toStdString();
    }
    EXPECT_EQ(w.reguForm->currentText(), QStringLiteral("신고"));
    EXPECT_EQ(w.area->currentText(), QString());
    EXPECT_EQ(w.leadAgency->currentText(), QStringLiteral("검찰"));
    EXPECT_EQ(w.regulator->text(), QStringLiteral("김조사"));

    // One root (the removable stick is not offered), expanded, its children ticked from the sets.
    FolderTreeModel& m = w.outlineModel();
    ASSERT_EQ(m.rowCount(), 1);
    const QModelIndex root = m.index(0, 0);
    EXPECT_TRUE(w.listOutlineView->isExpanded(root));
    const QModelIndex users = childIndex(m, root, QStringLiteral("Users"));
    EXPECT_EQ(users.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(childIndex(m, root, QStringLiteral("Library")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    w.listOutlineView->expand(users);
    w.listOutlineView->expand(childIndex(m, users, QStringLiteral("홍길동")));
    waitForListings(m);
    windowshots::showAndSave(&w, "console-preferences");
    w.hide();
}

TEST_F(PreferencesWindowTest, CancelWritesNothingAndTheNextOpeningShowsWhatWasLeft)
{
    PXPreferenceWindowController w;
    FolderTreeModel& m = w.outlineModel();
    const QModelIndex root = m.index(0, 0);
    const QVariantMap before = onDisk();

    ScriptedDialogService script;
    platform::LogCapture log;
    script.expectModalWindow(QStringLiteral("PXPreferenceWindowController"), [&](QWidget*) {
        w.precisionInspect->click();
        w.reguForm->setEditText(QStringLiteral("직접 입력"));
        const QModelIndex users = childIndex(m, root, QStringLiteral("Users"));
        w.listOutlineView->expand(users);
        EXPECT_TRUE(m.setData(childIndex(m, users, QStringLiteral("Shared")), Qt::Unchecked, Qt::CheckStateRole));
        EXPECT_TRUE(m.setData(childIndex(m, root, QStringLiteral("Library")), Qt::Checked, Qt::CheckStateRole));
        platform::ui::clickChild(&w, QStringLiteral("cancelButton"));
        return kModalResponseCancel;
    });
    w.run();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(onDisk(), before);
    // The debug lines after each tick give the sets' sizes, never their paths.
    EXPECT_TRUE(log.contains(QStringLiteral("selected : 2")));
    EXPECT_TRUE(log.contains(QStringLiteral("filter : 1")));
    EXPECT_FALSE(log.messages().join(QLatin1Char('\n')).contains(disk));

    // Opened again: the controls and ticks as left, then the close button is a cancel too.
    script.expectModalWindow(QStringLiteral("PXPreferenceWindowController"), [&](QWidget*) {
        EXPECT_TRUE(w.precisionInspect->isChecked());
        EXPECT_EQ(w.reguForm->currentText(), QStringLiteral("직접 입력"));
        const QModelIndex users = childIndex(m, root, QStringLiteral("Users"));
        EXPECT_EQ(childIndex(m, users, QStringLiteral("Shared")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(childIndex(m, root, QStringLiteral("Library")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        w.close();
        return kModalResponseCancel;
    });
    w.run();
    EXPECT_EQ(onDisk(), before);

    // Confirmed at the third opening: everything as the controls hold it.
    script.expectModalWindow(QStringLiteral("PXPreferenceWindowController"), [&](QWidget*) {
        platform::ui::clickChild(&w, QStringLiteral("confirmButton"));
        return kModalResponseCancel;
    });
    w.run();
    const QVariantMap after = onDisk();
    EXPECT_TRUE(after.value(QStringLiteral("precisionInspect")).toBool());
    EXPECT_TRUE(after.value(QStringLiteral("closeAfterInspect")).toBool()); // a hidden switch, saved too
    EXPECT_EQ(after.value(QStringLiteral("reguForm")).toString(), QStringLiteral("직접 입력"));
    // The area stored outside its list was not shown, so what the box holds (nothing) is written.
    EXPECT_EQ(after.value(QStringLiteral("area")).toString(), QString());
    EXPECT_EQ(after.value(QStringLiteral("selectedArr")).toStringList(),
              (QStringList{disk + QStringLiteral("/Users"), disk + QStringLiteral("/Library")}));
    EXPECT_EQ(after.value(QStringLiteral("filterArr")).toStringList(), QStringList{disk + QStringLiteral("/Users/Shared")});
    EXPECT_FALSE(after.contains(QStringLiteral("selectedFolderInfo")));
    EXPECT_FALSE(after.contains(QStringLiteral("filterFolderInfo")));
}

TEST_F(PreferencesWindowTest, SwitchCouplingsThroughClicks)
{
    PXPreferenceWindowController w;
    w.searchFont->setChecked(false);
    w.searchOnlyFont->click(); // on: the font search comes on
    EXPECT_TRUE(w.searchOnlyFont->isChecked());
    EXPECT_TRUE(w.searchFont->isChecked());
    w.searchFont->click(); // off: the font-only search goes off
    EXPECT_FALSE(w.searchFont->isChecked());
    EXPECT_FALSE(w.searchOnlyFont->isChecked());
    w.useHashCodeButton->click();
    EXPECT_TRUE(w.useHashCodeButton->isChecked());
    EXPECT_FALSE(w.searchFont->isChecked());
}
