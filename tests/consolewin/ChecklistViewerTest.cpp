// The checklist viewer offscreen: suggestions while typing (at most one list open),
// the arrow keys, Return and a click on a suggestion, the search and its sorting by
// money text, the drag data of the selected rows, the copy command's one entry, and the
// alert of a checklist that cannot be read.
#include "FormsTestSupport.h"
#include "console/ConsoleFixtures.h"
#include "console/windows/PXCheckListWindowController.h"
#include "platform/ui/ScriptedDialogService.h"
#include "ui/WidgetTestSupport.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using platform::ui::ScriptedDialogService;

namespace {

// Every test gets its own temporary checklist and package files and a viewer that has finished
// loading them with an empty result list. No test then has to wait for the load or depend on
// another's files.
class ChecklistViewerTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body.
        ASSERT_TRUE(dir.isValid());
        checkList = dir.filePath(QStringLiteral("macchecklist.dat"));
        packages = dir.filePath(QStringLiteral("macpcklist.dat"));
        // Both files must exist before showWindow, which starts the load.
        consolefixtures::writeChecklist(checkList);
        consolefixtures::writePackages(packages);
        viewer = std::make_unique<PXCheckListWindowController>(checkList, packages);
        // The testers are attached before the lists load, so they check each later change to the
        // result and suggestion models. In Fatal mode an inconsistent model aborts the run at the
        // change that broke it.
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            viewer->resultModel(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            viewer->companySearchView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            viewer->productSearchView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        viewer->showWindow();
        ASSERT_TRUE(formstest::waitIdle(*viewer));
    }
    void TearDown() override
    {
        // Closes the window while the dialog script and the temporary folder are still alive;
        // members are destroyed only after TearDown.
        viewer->close();
        uitest::WidgetTest::TearDown();
    }
    // Reads the display text of one column in the model's current row order, so a comparison
    // checks the sorting as well as the contents.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < viewer->resultModel()->rowCount(); ++r)
            out << viewer->resultModel()->index(r, c).data().toString();
        return out;
    }
    // Returns the row of the selected suggestion, or -1 when none is selected.
    int selectedSuggestion(QTableView* view) const
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // Members are destroyed in reverse order: the testers go before the viewer that owns their
    // models, and the viewer before the script and the folder.
    QTemporaryDir dir;
    QString checkList, packages;
    ScriptedDialogService script;
    std::unique_ptr<PXCheckListWindowController> viewer;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(ChecklistViewerTest, OneListOpensWhileTypingAndTheArrowsMoveThroughIt)
{
    QLineEdit* company = viewer->companySearchField();
    QLineEdit* product = viewer->productSearchField();
    EXPECT_EQ(viewer->productType()->currentText(), QStringLiteral("전체"));
    // Bare initial consonants find whole syllables: ㅇ, ㄷ and ㄱ begin the three syllables of 인디고.
    formstest::typeText(company, QStringLiteral("ㅇㄷㄱ"));
    EXPECT_EQ(viewer->companySearchArray(), QStringList{"인디고"});
    EXPECT_TRUE(viewer->isCompanyListShown());

    formstest::typeText(product, QStringLiteral("포"));
    EXPECT_EQ(viewer->productSearchArray(), (QStringList{"포도주 관리", "폭 포토"}));
    EXPECT_TRUE(viewer->isProductListShown());
    EXPECT_FALSE(viewer->isCompanyListShown()); // at most one list is open
    // Opening the product list also empties the company list, rather than only hiding it.
    EXPECT_TRUE(viewer->companySearchArray().isEmpty());

    QTableView* list = viewer->productSearchView();
    // With nothing selected yet, the first Down goes to row 0. Writing the suggestion into the
    // field must not filter again: the list stays open and the next Down still finds row 1.
    QTest::keyClick(product, Qt::Key_Down);
    EXPECT_EQ(selectedSuggestion(list), 0);
    EXPECT_EQ(product->text(), QStringLiteral("포도주 관리"));
    EXPECT_TRUE(viewer->isProductListShown());
    QTest::keyClick(product, Qt::Key_Down);
    EXPECT_EQ(selectedSuggestion(list), 1);
    EXPECT_EQ(product->text(), QStringLiteral("폭 포토"));
    // setText, unlike typing, does not emit textEdited, so the two suggestions and the selection
    // on row 1 are still there for the next key.
    product->setText(QStringLiteral("폭"));
    QTest::keyClick(product, Qt::Key_Down); // on the last: stays, the field takes it again
    EXPECT_EQ(selectedSuggestion(list), 1);
    EXPECT_EQ(product->text(), QStringLiteral("폭 포토"));
    QTest::keyClick(product, Qt::Key_Up);
    EXPECT_EQ(selectedSuggestion(list), 0);
    EXPECT_EQ(product->text(), QStringLiteral("포도주 관리"));
    EXPECT_TRUE(viewer->isProductListShown());
    QTest::keyClick(product, Qt::Key_Up); // on the first: the list closes
    EXPECT_FALSE(viewer->isProductListShown());
    EXPECT_TRUE(viewer->productSearchArray().isEmpty());
    EXPECT_EQ(viewer->resultModel()->rowCount(), 0); // no search ran
}

TEST_F(ChecklistViewerTest, ReturnClosesAnOpenListElseSearches)
{
    QLineEdit* company = viewer->companySearchField();
    // The match ignores case: "acm" finds both spellings, and they stay separate suggestions.
    QTest::keyClicks(company, QStringLiteral("acm"));
    EXPECT_EQ(viewer->companySearchArray(), (QStringList{"Acme", "acme"}));
    // The list is open, so this Return is used up by closing it, and the result stays empty.
    QTest::keyClick(company, Qt::Key_Return);
    EXPECT_FALSE(viewer->isCompanyListShown());
    EXPECT_EQ(viewer->resultModel()->rowCount(), 0);
    // With the list closed the same key starts the search, which finishes later, hence the wait
    // before the rows are read.
    QTest::keyClick(company, Qt::Key_Return);
    ASSERT_TRUE(formstest::waitIdle(*viewer));
    EXPECT_EQ(column(0), (QStringList{"0004", "0005"}));
    EXPECT_EQ(column(1), (QStringList{"Acme", "acme"}));
}

TEST_F(ChecklistViewerTest, AClickOnASuggestionCopiesItAndClosesTheList)
{
    QLineEdit* company = viewer->companySearchField();
    formstest::typeText(company, QStringLiteral("ㅂ"));
    // Fatal, because the click below needs a row 0 to aim at.
    ASSERT_EQ(viewer->companySearchArray(), QStringList{"바트"});
    QTableView* list = viewer->companySearchView();
    // An item view takes mouse events on its viewport, and visualRect is in viewport coordinates,
    // so the click goes there and not to the view itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(company->text(), QStringLiteral("바트"));
    EXPECT_FALSE(viewer->isCompanyListShown());
    EXPECT_TRUE(viewer->companySearchArray().isEmpty());
}

TEST_F(ChecklistViewerTest, AnEmptiedFieldHidesTheListsButKeepsTheirContents)
{
    QLineEdit* company = viewer->companySearchField();
    formstest::typeText(company, QStringLiteral("ㅂ"));
    // Deleting the only character leaves the field empty. Unlike a click on a suggestion or Up on
    // the first row, this hides the list without clearing its array.
    QTest::keyClick(company, Qt::Key_Backspace);
    EXPECT_FALSE(viewer->isCompanyListShown());
    EXPECT_EQ(viewer->companySearchArray(), QStringList{"바트"});
    QTest::keyClicks(company, QStringLiteral("zzz")); // no match: the list is emptied and stays hidden
    EXPECT_TRUE(viewer->companySearchArray().isEmpty());
    EXPECT_FALSE(viewer->isCompanyListShown());
}

TEST_F(ChecklistViewerTest, SearchSortsPricesAsTextAndDragsTheSelectedRowsInOrder)
{
    // With both fields empty and the first product type selected, the search returns all eight
    // records.
    viewer->pressSearch();
    ASSERT_TRUE(formstest::waitIdle(*viewer));
    ASSERT_EQ(viewer->resultModel()->rowCount(), 8);
    EXPECT_EQ(column(4), (QStringList{"2,500", "1,500", "0", "1,000", "900", "12,000", "0", "0"}));
    // Text order, not amount: "1,500" comes before "12,000" because a comma sorts before the digit
    // 2, and "900" comes last because 9 is the highest first character.
    viewer->listView()->sortByColumn(4, Qt::AscendingOrder);
    EXPECT_EQ(column(4), (QStringList{"0", "0", "0", "1,000", "1,500", "12,000", "2,500", "900"}));
    // The row numbers selected below count in file order, so the sort has to be undone first.
    viewer->pressSearch(); // file order again
    ASSERT_TRUE(formstest::waitIdle(*viewer));
    EXPECT_EQ(column(0).first(), QStringLiteral("0000"));

    QItemSelectionModel* selection = viewer->listView()->selectionModel();
    // Rows are selected as 5, 0, 2, yet the drag data must list them as 0, 2, 5, which are the
    // DB_ID values 101, 103 and 106. The Rows flag widens each index to its whole row.
    for (int r : {5, 0, 2})
        selection->select(viewer->resultModel()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // mimeData hands a new object to the caller, so the test has to own it.
    std::unique_ptr<QMimeData> data(viewer->resultModel()->mimeData(selection->selectedIndexes()));
    const std::optional<ChecklistRecords> entries = checklistdrag::fromMimeData(data.get());
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ(entries->at(0).value(QStringLiteral("DB_ID")), QStringLiteral("101"));
    EXPECT_EQ(entries->at(1).value(QStringLiteral("DB_ID")), QStringLiteral("103"));
    EXPECT_EQ(entries->at(2).value(QStringLiteral("DB_ID")), QStringLiteral("106"));
    // Row 2 shows "0" in the price column, while the dragged record keeps the raw "-".
    EXPECT_EQ(entries->at(1).value(QStringLiteral("RAW_PRICE")), QStringLiteral("-"));

    // Index 2 searches the packages instead of the checklist. The two equal "Acme Suite" names
    // both stay in the result.
    viewer->productType()->setCurrentIndex(2);
    viewer->pressSearch();
    ASSERT_TRUE(formstest::waitIdle(*viewer));
    EXPECT_EQ(column(2), (QStringList{"Acme Suite", "Acme Suite", "포도 오피스"}));
    EXPECT_EQ(column(3), (QStringList{"-", "-", "-"}));
}

TEST_F(ChecklistViewerTest, CopyWithoutAFormInFrontDoesNothing)
{
    formstest::FakeConsole console;
    viewer->pressSearch();
    ASSERT_TRUE(formstest::waitIdle(*viewer));
    // add is called first with no selection and then with one row selected; neither call may show
    // a dialog.
    viewer->add(); // nothing selected
    viewer->listView()->selectRow(1);
    viewer->add(); // no form in front: no sheet
    EXPECT_TRUE(script.shown().isEmpty());
}

// Stands outside the fixture because it needs paths where no file exists.
TEST(ChecklistViewerLoad, AChecklistThatCannotBeReadIsNamedOnceAtLoadAndOnSearch)
{
    QTemporaryDir dir;
    ScriptedDialogService script;
    PXCheckListWindowController viewer(dir.filePath(QStringLiteral("none.dat")), dir.filePath(QStringLiteral("none2.dat")));
    const platform::ui::ExpectedAlert expected{QStringLiteral("ERROR"), platform::ui::kAlertFirstButtonReturn,
                                               platform::ui::Modality::Application,
                                               QStringLiteral("체크리스트(checklist_mac.dat)를 로드할 수 없습니다. \n"
                                                              "체크리스트 갱신 후 다시 시도해 주십시요."),
                                               QStringList{QStringLiteral("확인")}, platform::ui::AlertStyle::Warning};
    // The same alert is expected twice, once for the failed load and once for the search that was
    // waiting for it.
    script.expectAlert(expected);
    viewer.showWindow();
    viewer.pressSearch(); // asked for while the lists load: runs once they are loaded
    script.expectAlert(expected);
    // Waits for both conditions: being idle alone would not show that both alerts had come.
    ASSERT_TRUE(formstest::spinUntil([&] { return !viewer.isBusy() && script.pendingExpectations() == 0; }));
    viewer.showWindow(); // loads once
    viewer.productType()->setCurrentIndex(2);
    // Only the title is scripted here; the text, which names the package file this time, is
    // checked from the record below.
    script.expectAlert(QStringLiteral("ERROR"));
    viewer.pressSearch();
    ASSERT_TRUE(formstest::waitIdle(viewer));
    EXPECT_EQ(script.shown().last().informativeText,
              QStringLiteral("패키지(package.dat)를 로드할 수 없습니다. \n체크리스트 갱신 후 다시 시도해 주십시요."));
    viewer.productType()->setCurrentIndex(1);
    viewer.pressSearch(); // "단품": no alert
    ASSERT_TRUE(formstest::waitIdle(viewer));
    EXPECT_EQ(viewer.resultModel()->rowCount(), 0);
    // Three alerts in all: the load, the waiting search and the package search. The second
    // showWindow and the search with index 1 added none.
    EXPECT_EQ(script.shown().size(), 3);
    viewer.close();
}

} // namespace
