// The folder picker's outline: the item model under Qt's model tester, ticks through the
// view reaching the sets and the settings, and folders listed only when first needed.
#include "agent/windows/PXSelectDIRWindowController.h"

#include "agent/InspectFixture.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

QStringList childNames(FolderTreeModel& m, const QModelIndex& parent)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        out << i.data().toString() + (i.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "+" : "-");
    }
    return out;
}

} // namespace

TEST(FolderPickerWindowTest, OutlineTicksAndLazyListing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QStringLiteral("/Disk");
    for (const char* sub : {"Users/kim/Docs", "Library/Fonts", "사진"})
        fixtures::makeDirs(root + QLatin1Char('/') + QString::fromUtf8(sub));
    PXUserDefaults* s = inspecttest::settings();
    s->setSelectedPathArrInPrecisionInspect(QStringList{root + QStringLiteral("/Users")});
    s->removeObjectForKey(QStringLiteral("filterArr"));
    s->removeObjectForKey(QStringLiteral("selectedFolderInfo"));
    s->removeObjectForKey(QStringLiteral("filterFolderInfo"));

    SettingsFolderSetsStore store;
    PXSelectDIRWindowController picker({{root, QStringLiteral("작업 디스크")}}, store);
    FolderTreeModel& m = picker.treeModel();

    // The volume under its name, expanded at once with its children ticked from the sets.
    ASSERT_EQ(m.rowCount(), 1);
    const QModelIndex disk = m.index(0, 0);
    EXPECT_EQ(disk.data().toString(), QStringLiteral("작업 디스크"));
    EXPECT_TRUE(picker.listOutlineView()->isExpanded(disk));
    EXPECT_FALSE(disk.data(Qt::DecorationRole).value<QIcon>().isNull()); // the node's icon
    EXPECT_EQ(childNames(m, disk), (QStringList{"Library-", "Users+", "사진-"}));

    // The first display mirrors the sets into the settings.
    picker.show();
    EXPECT_EQ(s->objectForKey(QStringLiteral("selectedFolderInfo")).toStringList(), QStringList{root + "/Users"});
    EXPECT_TRUE(s->objectForKey(QStringLiteral("filterFolderInfo")).isValid());

    // A folder made now below a folder not yet opened shows when it is opened.
    fixtures::makeDirs(root + QStringLiteral("/Users/kim/New"));
    const QModelIndex users = m.index(1, 0, disk);
    picker.listOutlineView()->expand(users);
    const QModelIndex kim = m.index(0, 0, users);
    picker.listOutlineView()->expand(kim);
    EXPECT_EQ(childNames(m, kim), (QStringList{"Docs+", "New+"}));
    // (The model tester walks every level, so it comes after the laziness check.)
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Unticking a sub-folder of the included one, through the view's model.
    ASSERT_TRUE(m.setData(kim, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(childNames(m, kim), (QStringList{"Docs-", "New-"}));
    EXPECT_EQ(s->objectForKey(QStringLiteral("filterFolderInfo")).toStringList(), QStringList{root + "/Users/kim"});
    EXPECT_EQ(picker.ticks().includeSet(), QStringList{root + "/Users"});
    picker.close();
}
