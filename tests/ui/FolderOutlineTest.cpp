// The folder outline's item model listing folders on a worker: children come in after the
// view's expansion, ticked from the sets, under Qt's model tester; collapsing or dropping
// the model while a listing runs is safe.
#include "platform/ui/FolderTreeModel.h"

#include "data/PXUserDefaults.h"
#include "support/Fixtures.h"
#include "support/TestTime.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class FolderOutlineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        disk = dir.path() + QStringLiteral("/Disk");
        for (const char* sub : {"Applications", "Users/kim/Docs", "Users/lee", "Empty", "Tool.app/Contents"})
            fixtures::makeDirs(disk + QLatin1Char('/') + QLatin1String(sub));
        PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
        s->setSelectedPathArrInPrecisionInspect(QStringList{disk + QStringLiteral("/Users")});
        s->setfilterPathArrInPrecisionInspect(QStringList{disk + QStringLiteral("/Users/lee")});
        ticks = std::make_unique<FolderTickModel>(held, FolderSetKeys(), QStringList());
        ticks->setVolumes({{disk, QStringLiteral("Disk")}});
        model = std::make_unique<FolderTreeModel>(*ticks, nullptr, FolderTreeModel::Listing::OnWorker);
        view.setModel(model.get());
        QObject::connect(&view, &QTreeView::expanded, model.get(), &FolderTreeModel::expanded);
        QObject::connect(&view, &QTreeView::collapsed, model.get(), &FolderTreeModel::collapsed);
    }

    void waitForListings()
    {
        QElapsedTimer t;
        t.start();
        while (model->isListing() && t.elapsed() < testtime::guardMs(30000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        ASSERT_FALSE(model->isListing());
    }

    QStringList rows(const QModelIndex& parent) const
    {
        QStringList out;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            out << i.data().toString() + (i.data(Qt::CheckStateRole).toInt() == Qt::Checked ? "+" : "-");
        }
        return out;
    }

    QModelIndex row(const QModelIndex& parent, const QString& name) const
    {
        for (int r = 0; r < model->rowCount(parent); ++r)
            if (model->index(r, 0, parent).data().toString() == name)
                return model->index(r, 0, parent);
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }

    QTemporaryDir dir;
    QString disk;
    SettingsFolderSetsStore settings;
    HeldFolderSetsStore held{settings};
    std::unique_ptr<FolderTickModel> ticks;
    std::unique_ptr<FolderTreeModel> model;
    QTreeView view;
};

} // namespace

TEST_F(FolderOutlineTest, ChildrenArriveFromTheWorkerTickedFromTheSets)
{
    const QModelIndex root = model->index(0, 0);
    EXPECT_TRUE(model->hasChildren(root)); // not listed: counts as having some
    QSignalSpy listed(model.get(), &FolderTreeModel::folderListed);
    view.expand(root);
    EXPECT_EQ(model->rowCount(root), 0); // nothing read on the GUI thread
    EXPECT_TRUE(model->isListing());
    waitForListings();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().first().value<QModelIndex>(), root);
    // Sorted, packages left out, ticks from the sets.
    EXPECT_EQ(rows(root), (QStringList{"Applications-", "Empty-", "Users+"}));

    const QModelIndex users = row(root, QStringLiteral("Users"));
    view.expand(users);
    waitForListings();
    EXPECT_EQ(rows(users), (QStringList{"kim+", "lee-"}));
    EXPECT_TRUE(ticks->isExpanded(FolderTreeModel::nodeOf(users)));

    // An empty folder loses its arrow once listed.
    const QModelIndex empty = row(root, QStringLiteral("Empty"));
    EXPECT_TRUE(model->hasChildren(empty));
    view.expand(empty);
    waitForListings();
    EXPECT_FALSE(model->hasChildren(empty));

    // A tick on an expanded folder reaches its listed children at once.
    ASSERT_TRUE(model->setData(users, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(rows(users), (QStringList{"kim-", "lee-"}));
    EXPECT_TRUE(ticks->includeSet().isEmpty());

    // (The model tester asks for every level it sees, so it comes after the laziness
    // checks; the listings it starts arrive under its watch.)
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    waitForListings();
    EXPECT_EQ(rows(row(users, QStringLiteral("kim"))), QStringList{"Docs-"});
}

TEST_F(FolderOutlineTest, CollapsedBeforeItsListingCameTheFolderIsNotTreatedAsExpanded)
{
    const QModelIndex root = model->index(0, 0);
    view.expand(root);
    waitForListings();
    const QModelIndex users = row(root, QStringLiteral("Users"));
    view.expand(users);
    view.collapse(users);
    waitForListings();
    EXPECT_EQ(model->rowCount(users), 2);
    EXPECT_FALSE(ticks->isExpanded(FolderTreeModel::nodeOf(users)));
    // A tick then leaves the children as they were.
    PXFolderInfo* kim = FolderTreeModel::nodeOf(row(users, QStringLiteral("kim")));
    const QString before = kim->mmCheckState();
    ASSERT_TRUE(model->setData(users, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(kim->mmCheckState(), before);
}

TEST_F(FolderOutlineTest, DroppingTheModelWhileItListsIsSafe)
{
    for (int i = 0; i < 500; ++i)
        QDir().mkpath(disk + QStringLiteral("/Applications/%1").arg(i));
    const QModelIndex root = model->index(0, 0);
    view.expand(root);
    waitForListings();
    view.expand(row(root, QStringLiteral("Applications")));
    EXPECT_TRUE(model->isListing());
    view.setModel(nullptr);
    model.reset(); // joins the worker; its answer is dropped
    QCoreApplication::processEvents();
}
