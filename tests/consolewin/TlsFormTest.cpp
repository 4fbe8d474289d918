// The merged-list form offscreen: opening sets no change and ticks every row by its kind;
// a damaged list is named and never saved over; writing the result hands a new
// investigation result to the tabs (nothing when nothing is ticked); the PC list of the
// selected row; sorting and saving under another name.
#include "FormsTestSupport.h"
#include "console/ConsoleFixtures.h"
#include "console/TlsDocument.h"
#include "console/TlsTableModels.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SectionFixture.h"
#include "ui/WidgetTestSupport.h"

#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::ui::ScriptedDialogService;

namespace {

class TlsFormTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("list.tls"));
        consolefixtures::writeTls(path);
    }
    std::unique_ptr<PXTLSFormViewController> open(const QString& file)
    {
        auto form = std::make_unique<PXTLSFormViewController>(file);
        form->setDelegate(&delegate);
        EXPECT_TRUE(formstest::spinUntil([&] { return !form->isLoading(); }));
        return form;
    }
    void writeAndWait(PXTLSFormViewController& form)
    {
        bool handed = false;
        QObject::connect(&form, &PXTLSFormViewController::resultHandedOver, [&] { handed = true; });
        form.writeResult();
        EXPECT_TRUE(formstest::spinUntil([&] { return handed; }));
    }

    QTemporaryDir dir;
    QString path;
    ScriptedDialogService script;
    formstest::FakeConsole console;
    formstest::RecordingFormDelegate delegate;
};

TEST_F(TlsFormTest, OpeningTicksEveryRowAndSetsNoChange)
{
    auto form = open(path);
    ASSERT_TRUE(form->document());
    EXPECT_FALSE(form->isNeedSave());
    EXPECT_TRUE(delegate.needSaves.isEmpty());
    EXPECT_TRUE(form->isHiddenOptionalView());
    EXPECT_FALSE(form->isAllSelected());
    // Every row has its default although none was shown.
    EXPECT_EQ(form->document()->selectedDic().size(), 8);
    EXPECT_FALSE(form->canSave()); // the form never marks itself changed
}

TEST_F(TlsFormTest, WritingTheResultHandsItToTheTabs)
{
    auto form = open(path);
    writeAndWait(*form);
    ASSERT_EQ(delegate.results.size(), 1u);
    const FileRST& rst = *delegate.results.front();
    EXPECT_EQ(rst.m_pSWList.getCount(), 4u);
    EXPECT_EQ(rst.m_pUserInfo.getCount(), 3u);
    EXPECT_EQ(rst.m_pSWList.select(2, QStringLiteral("RIGHT_CNT")), QStringLiteral("2")); // the OS row, 2 brand PCs

    form->document()->toggleAll(); // not all selected: ticks every row with a state
    form->document()->toggleAll(); // now all selected: unticks them
    bool handed = false;
    QObject::connect(form.get(), &PXTLSFormViewController::resultHandedOver, [&] { handed = true; });
    form->writeResult();
    modalrun::spin(50);
    EXPECT_FALSE(handed);
    EXPECT_EQ(delegate.results.size(), 1u);
}

TEST_F(TlsFormTest, ADamagedListIsNamedAndNeverSavedOver)
{
    const QByteArray damaged = fixture::scrambleText(QStringLiteral("#HEADER_START\r\n#HEADER_END\r\n#USERINFO_START\r\n"));
    ASSERT_TRUE(fixture::writeFile(path, damaged));
    script.expectSheet(QStringLiteral("결과 파일을 열 수 없습니다."));
    auto form = open(path);
    script.settle();
    EXPECT_FALSE(form->document());
    EXPECT_EQ(form->softwareModel()->rowCount(), 0);
    EXPECT_FALSE(form->saveCurrentFileWithFilePath(path));
    EXPECT_EQ(fixture::readFile(path), damaged);
    form->writeResult();
    modalrun::spin(20);
    EXPECT_TRUE(delegate.results.empty());
}

TEST_F(TlsFormTest, ThePcListFollowsTheSelectedRowAndSortingIsSaved)
{
    auto form = open(path);
    form->openOptionalView();
    EXPECT_FALSE(form->isHiddenOptionalView());
    QTableView* software = form->BaseTableView();
    int foo = -1;
    for (int r = 0; r < form->softwareModel()->rowCount(); ++r) {
        if (form->softwareModel()->index(r, 4).data().toString() == QStringLiteral("Foo"))
            foo = r;
    }
    ASSERT_GE(foo, 0);
    software->selectRow(foo);
    EXPECT_EQ(form->pcListModel()->rowCount(), 2);
    EXPECT_EQ(form->pcListModel()->index(1, 2).data().toString(), QString()); // user 7 is not in the list

    software->sortByColumn(4, Qt::DescendingOrder); // PRODUCT; the PC list follows the selection
    EXPECT_EQ(form->pcListModel()->rowCount(), 0);
    form->optionalTableView()->sortByColumn(3, Qt::AscendingOrder); // sorted on a worker
    ASSERT_TRUE(formstest::spinUntil([&] { return !form->isSortingPcList(); }));
    delegate.saves.clear();
    form->saveAnotherNameItem();
    ASSERT_EQ(delegate.saves.size(), 1);
    EXPECT_EQ(delegate.saves[0], std::nullopt);
    const QString saved = dir.filePath(QStringLiteral("sorted.tls"));
    ASSERT_TRUE(form->saveCurrentFileWithFilePath(saved));
    EXPECT_EQ(form->filePath(), saved);
    FileTLS back;
    ASSERT_TRUE(back.openWithFileName(saved, true));
    EXPECT_EQ(back.m_pSWList.select(0, QStringLiteral("PRODUCT")), QStringLiteral("한글 2022"));
    EXPECT_EQ(back.m_pUserInfo.select(0, QStringLiteral("PC_NAME")), QStringLiteral("MAC-01"));
    EXPECT_FALSE(form->isNeedSave());

    // The tick column's header toggles every row that has a state.
    software->horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(form->isAllSelected());
    form->openOptionalView();
    EXPECT_TRUE(form->isHiddenOptionalView());
}

// The software table sorts on a worker, as the PC list does: the window turns while
// the sort is held, the table shows the old order until the new one is handed back,
// which equals the same sort made at once; the form is not marked changed.
TEST_F(TlsFormTest, SortingRunsOffTheGuiThread)
{
    for (const int column : {4, 3}) { // PRODUCT, COMPANY
        SCOPED_TRACE(column);
        QStringList during;
        std::function<void()> whileHeld;
        formstest::HeldSort held([&] { whileHeld(); });
        auto form = open(path);
        ASSERT_TRUE(form->document());
        // What the same sort makes at once, on the list read again.
        std::unique_ptr<TlsDocument> again = TlsDocument::open(path);
        ASSERT_TRUE(again);
        TlsSoftwareModel expected;
        expected.setDocument(again.get());
        QAbstractItemModel* model = form->softwareModel();
        const QStringList before = formstest::columnTexts(model, column);
        expected.sort(column, Qt::DescendingOrder);
        ASSERT_NE(formstest::columnTexts(&expected, column), before) << "the fixture must change the order";

        whileHeld = [&] { during = formstest::columnTexts(model, column); };
        // What a header click does: the indicator moves and the model is asked to sort.
        form->BaseTableView()->horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
        EXPECT_EQ(held.sorts(), 1);
        EXPECT_GE(held.turnsHeld(), 10) << "the GUI thread turns while the sort runs";
        EXPECT_EQ(during, before) << "the old order until the hand-back";
        EXPECT_EQ(formstest::columnTexts(model, column), formstest::columnTexts(&expected, column));
        EXPECT_FALSE(form->isSortingPcList());
        EXPECT_FALSE(form->isNeedSave());
        form.reset();
    }
}

} // namespace
