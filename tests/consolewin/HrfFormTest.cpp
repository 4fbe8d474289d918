// The per-PC result form offscreen: opening leaves no unsaved changes and sorts by kind
// once; a damaged file is named and never saved over; drops and copies ask first and
// append cleaned rows at the end; rows typed by hand; correcting the PC; deleting the
// clicked or the selected rows; the context menu during a merge; the viewer replaced
// while a copy sheet is open; a new document.
#include "FormsTestSupport.h"
#include "console/ConsoleFixtures.h"
#include "console/HrfTableModel.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXInputSoftwareWindowController.h"
#include "data/FileHRF.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/SectionFixture.h"
#include "ui/WidgetTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

using platform::ui::clickChild;
using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::ScriptedDialogService;
using resultfiles::Lines;

namespace {

// Every checklist key first gets a value made from its own name, such as "v-DB_ID" for DB_ID, so a
// misplaced column shows up by its text. The three inserts after the loop must come last, as they
// replace the generated values of GUBUN, COMPANY and PRODUCT.
ChecklistRecord entry(const QString& company, const QString& product)
{
    ChecklistRecord e;
    for (const QString& key : checklistdrag::keys())
        e.insert(key, QStringLiteral("v-") + key);
    e.insert(QStringLiteral("GUBUN"), QStringLiteral("1"));
    e.insert(QStringLiteral("COMPANY"), company);
    e.insert(QStringLiteral("PRODUCT"), product);
    return e;
}

// The scripted dialogs, the fake console and the recording delegate are members, while the forms
// are locals of the tests. A form is therefore destroyed before the things it calls back into;
// keep it so when adding tests.
class HrfFormTest : public uitest::WidgetTest {
protected:
    // Each test gets its own result file in a fresh temporary directory, so a test may damage,
    // replace or save over pc.hrf without touching its neighbours.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("pc.hrf"));
        consolefixtures::writeHrf(path);
    }
    // The delegate is set before the wait, so a change reported while the file loads is recorded
    // too; the tests that expect an empty needSaves rely on this. The form comes back only after
    // loading has ended or the hang guard has fired. EXPECT is used because a fatal assertion
    // cannot stand in a function that returns a value.
    std::unique_ptr<PXHRFFormViewController> open(const QString& file)
    {
        auto form = std::make_unique<PXHRFFormViewController>(file);
        form->setDelegate(&delegate);
        EXPECT_TRUE(formstest::spinUntil([&] { return !form->isLoading(); }));
        return form;
    }
    // The count is made signed before 1 is taken off, so an empty list asks for row -1 instead of
    // wrapping to a huge number. A row that is absent comes back as an empty list, which then
    // fails the caller's comparison.
    QStringList lastRow(PXHRFFormViewController& form) const
    {
        const TableMulti* t = form.swlist();
        return t->getAt(int32_t(t->getCount()) - 1).value_or(QStringList());
    }

    QTemporaryDir dir;
    QString path;
    ScriptedDialogService script;
    formstest::FakeConsole console;
    formstest::RecordingFormDelegate delegate;
};

// Sorting on load rearranges the rows, yet it must not count as an edit: neither the form's flag
// nor the delegate may hear of a change.
TEST_F(HrfFormTest, OpeningSortsByKindOnceAndSetsNoChange)
{
    auto form = open(path);
    ASSERT_TRUE(form->hrf());
    EXPECT_FALSE(form->isNeedSave());
    EXPECT_TRUE(delegate.needSaves.isEmpty());
    EXPECT_FALSE(form->isNewFile());
    // The kinds are read from the list itself and not from the table model, because the model
    // leaves rows out: the list holds 9 rows here and the model shows 7.
    QStringList kinds;
    for (int r = 0; r < int(form->swlist()->getCount()); ++r)
        kinds << form->swlist()->select(r, QStringLiteral("GUBUN"));
    EXPECT_EQ(kinds, (QStringList{"0", "1", "1", "2", "3", "8", "9", "99", "99"}));
    EXPECT_EQ(form->tableModel()->rowCount(), 7);

    // A later sort by a column, then a save, writes the new order.
    form->hrfTableView()->sortByColumn(8, Qt::DescendingOrder); // EXE_FILE
    const QString saved = dir.filePath(QStringLiteral("saved.hrf"));
    ASSERT_TRUE(form->saveCurrentFileWithFilePath(saved));
    EXPECT_EQ(form->filePath(), saved);
    FileHRF back;
    ASSERT_TRUE(back.openWithFileName(saved, true));
    // Comparing whole rows with the form's own list shows that the column sort reordered the data
    // that is saved, not just what the table displays. The next check pins the direction:
    // descending by EXE_FILE puts "Zapp" first.
    EXPECT_EQ(resultfiles::rows(back.m_pSWList), resultfiles::rows(*form->swlist()));
    EXPECT_EQ(back.m_pSWList.select(0, QStringLiteral("EXE_FILE")), QStringLiteral("Zapp"));
}

// Two malformed records are planted at the head of the software section. Loading must go on
// without them, tell how many were dropped, and keep the bytes as read beside the file once a save
// replaces it.
TEST_F(HrfFormTest, RefusedRecordsAreToldAndTheFileAsReadIsKeptAtTheFirstSave)
{
    const std::optional<QByteArray> bytes = fixture::readFile(path);
    ASSERT_TRUE(bytes.has_value());
    QString text = fixture::unscrambleText(*bytes).value_or(QString());
    const QString start = QStringLiteral("#SWLIST_START\r\n");
    // Without this check a changed section marker would make the replace below do nothing, and the
    // test would go on with an undamaged file.
    ASSERT_TRUE(text.contains(start));
    // One line has a single field and the other has two, both too short for a software row. They
    // account for the 2 in the message expected below.
    text.replace(start, start + QStringLiteral("broken\r\nalso\tbroken\r\n"));
    const QByteArray withRefused = fixture::scrambleText(text);
    ASSERT_TRUE(fixture::writeFile(path, withRefused));
    // The sheet is scripted before the form is opened, since loading is what brings it up.
    script.expectSheet(QStringLiteral("pc.hrf\n결과 파일의 레코드 2개를 읽을 수 없어 제외하고 열었습니다.\n"
                                      "저장하면 원본 파일은 \".orig\" 파일로 옆에 보관됩니다."));
    auto form = open(path);
    script.settle();
    ASSERT_NE(form->hrf(), nullptr);
    EXPECT_GT(form->tableModel()->rowCount(), 0) << "the rest of the file is there";
    ASSERT_TRUE(form->saveCurrentFileWithFilePath(path));
    // The kept copy is compared byte for byte with the file as it was before the save, the two
    // refused records included.
    EXPECT_EQ(fixture::readFile(path + QStringLiteral(".orig")), std::optional<QByteArray>(withRefused));
}

TEST_F(HrfFormTest, AFileSwappedForALinkAfterOpeningIsNeverSavedThroughIt)
{
    auto form = open(path);
    ASSERT_NE(form->hrf(), nullptr);
    // Someone else's file, and the result's name made a link to it.
    const QString others = dir.filePath(QStringLiteral("others"));
    ASSERT_TRUE(fixture::writeFile(others, "export PATH=/usr/bin\n"));
    // Only root may give a file away, so the owner is changed just when the tests run as root.
    // Otherwise the target stays the user's own and the save must be refused all the same.
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 4242, 4242), 0);
    // The name has to be freed first, as symlink fails on a name that exists.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink(QFile::encodeName(others).constData(), QFile::encodeName(path).constData()), 0);
    // Three things must hold after the refusal: the save answers false, the link's target keeps
    // its text, and the link itself has not been swapped for a regular file.
    EXPECT_FALSE(form->saveCurrentFileWithFilePath(path));
    EXPECT_EQ(fixture::readFile(others), std::optional<QByteArray>("export PATH=/usr/bin\n"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    // Under a name chosen anew the document is saved.
    EXPECT_TRUE(form->saveCurrentFileWithFilePath(dir.filePath(QStringLiteral("chosen.hrf"))));
}

TEST_F(HrfFormTest, ADamagedFileIsNamedAndNeverSavedOver)
{
    // The software section is opened but has no end marker, so the file counts as damaged as a
    // whole, unlike single bad records, which are skipped.
    const QByteArray damaged = fixture::scrambleText(QStringLiteral("#HEADER_START\r\nx\r\n#HEADER_END\r\n#SWLIST_START\r\n"));
    ASSERT_TRUE(fixture::writeFile(path, damaged));
    script.expectSheet(QStringLiteral("결과 파일을 열 수 없습니다."));
    auto form = open(path);
    script.settle();
    EXPECT_EQ(form->hrf(), nullptr);
    EXPECT_EQ(form->tableModel()->rowCount(), 0);
    // With no document loaded there is nothing to write, and a save to the same path must leave
    // the damaged bytes as they are.
    EXPECT_FALSE(form->saveCurrentFileWithFilePath(path));
    EXPECT_EQ(fixture::readFile(path), damaged);

    // Nothing can be added, dropped or deleted; nothing marks it changed.
    form->inputItem();
    // No window is scripted for this call or for the one before it: without a document neither
    // dialog is expected to open.
    form->selectUserInfo();
    // The sheet's answer is delivered by hand as "yes", so the refusal is checked past the
    // question as well as at the drop.
    form->checklistCopyDidEnd(kAlertFirstButtonReturn, {entry(QStringLiteral("A"), QStringLiteral("B"))});
    // A drop does not take over the mime data, so the test owns it.
    std::unique_ptr<QMimeData> data(checklistdrag::mimeData({entry(QStringLiteral("A"), QStringLiteral("B"))}));
    EXPECT_FALSE(form->tableModel()->dropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));
    form->setClickedRow(0);
    form->deleteItem();
    EXPECT_FALSE(form->isNeedSave());
    EXPECT_TRUE(delegate.needSaves.isEmpty());
}

TEST_F(HrfFormTest, ADropAsksFirstAndAppendsCleanedRowsAtTheEnd)
{
    auto form = open(path);
    // New rows go to the end, so the old count is also the index of the first row added.
    const int before = int(form->swlist()->getCount());
    // The tab inside the first company would split the field in a tab-separated file; it must
    // arrive as a space, "인디 고".
    const ChecklistRecords entries{entry(QStringLiteral("인디\t고"), QStringLiteral("에디터")),
                                   entry(QStringLiteral("Acme"), QStringLiteral("Tool"))};
    std::unique_ptr<QMimeData> data(checklistdrag::mimeData(entries));

    script.expectSheet(QStringLiteral("복사하시겠습니까?"), kAlertSecondButtonReturn); // "아니오"
    // The drop answers true even though the user then says no: it only accepts the data, and the
    // rows wait for the sheet's answer. The same data can thus be dropped again below.
    ASSERT_TRUE(form->tableModel()->dropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
    script.settle();
    EXPECT_EQ(int(form->swlist()->getCount()), before);
    EXPECT_FALSE(form->isNeedSave());

    // The full form of the expectation also pins the button titles and their order, which is what
    // makes the first button mean "예".
    script.expectAlert({QStringLiteral("복사하시겠습니까?"), kAlertFirstButtonReturn, platform::ui::Modality::Sheet,
                        QString(), QStringList{QStringLiteral("예"), QStringLiteral("아니오")}, platform::ui::AlertStyle::Warning});
    ASSERT_TRUE(form->tableModel()->dropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
    script.settle();
    ASSERT_EQ(int(form->swlist()->getCount()), before + 2);
    EXPECT_TRUE(form->isNeedSave());
    // Two rows were added by one drop, and the delegate is told of the change once.
    EXPECT_EQ(delegate.needSaves, QList<bool>{true});
    const QStringList first = form->swlist()->getAt(before).value();
    // Company and product are each written twice, at positions 2 and 3 and again at 7 and 8.
    // Position 17 is an empty text while the other unfilled positions hold "-".
    EXPECT_EQ(first, (QStringList{"1", "v-DB_ID", "인디 고", "에디터", "v-VERSION", "v-ORIGINAL_FILE", "v-EXE_FILE",
                                  "인디 고", "에디터", "v-RAW_PRICE", "-", "-", "-", "v-SW_TYPE", "v-GRP_ID", "v-GRP_NAME",
                                  "v-GRP_SEQ", "", "-", "-", "-", "-"}));
    // The entries keep their order, so the second one is the last row, although the drop pointed
    // at row 1. The model goes from 7 shown rows to 9.
    EXPECT_EQ(lastRow(*form).at(2), QStringLiteral("Acme"));
    EXPECT_EQ(form->tableModel()->rowCount(), 9);
}

TEST_F(HrfFormTest, RowsDraggedFromTheViewerLandWithTheViewersValues)
{
    const QString checkList = dir.filePath(QStringLiteral("macchecklist.dat"));
    const QString packages = dir.filePath(QStringLiteral("macpcklist.dat"));
    consolefixtures::writeChecklist(checkList);
    consolefixtures::writePackages(packages);
    PXCheckListWindowController viewer(checkList, packages);
    viewer.showWindow();
    // The choice must be made before the search, as it decides that package entries are listed.
    viewer.productType()->setCurrentIndex(2);
    viewer.pressSearch();
    ASSERT_TRUE(formstest::waitIdle(viewer));
    auto form = open(path);
    const int before = int(form->swlist()->getCount());
    QItemSelectionModel* selection = viewer.listView()->selectionModel();
    // Row 2 is selected before row 0 so that the order of selecting differs from the order in the
    // list.
    selection->select(viewer.resultModel()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(viewer.resultModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    std::unique_ptr<QMimeData> dragged(viewer.resultModel()->mimeData(selection->selectedIndexes()));
    const int rows = form->tableModel()->rowCount();
    // The row just after the last is a valid place to drop and the one beyond it is not: with 7
    // rows shown, 7 is accepted and 8 refused.
    EXPECT_FALSE(form->tableModel()->canDropMimeData(dragged.get(), Qt::CopyAction, rows + 1, 0, {}));
    ASSERT_TRUE(form->tableModel()->canDropMimeData(dragged.get(), Qt::CopyAction, rows, 0, {}));
    script.expectSheet(QStringLiteral("복사하시겠습니까?"));
    // Dropped at row 0, the rows still land after the existing ones, at index `before` and the
    // next.
    ASSERT_TRUE(form->tableModel()->dropMimeData(dragged.get(), Qt::CopyAction, 0, 0, {}));
    script.settle();
    ASSERT_EQ(int(form->swlist()->getCount()), before + 2);
    // Package entries: GUBUN "0", the package's names in both columns, the sub-product's price.
    EXPECT_EQ(form->swlist()->getAt(before).value(),
              (QStringList{"0", "P1", "Acme", "Acme Suite", "-", "-", "-", "Acme", "Acme Suite", "300000", "-", "-", "-",
                           "0", "PG", "패키지그룹", "1", "", "-", "-", "-", "-"}));
    EXPECT_EQ(form->swlist()->getAt(before + 1).value().at(2), QStringLiteral("포도"));
    viewer.close();
}

TEST_F(HrfFormTest, RowsTypedByHandAndTheUserCorrected)
{
    auto form = open(path);
    // The callback runs while inputItem has the dialog open. The row is added although the
    // callback returns the cancel code, because pressing the confirm button is what delivers the
    // answer.
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), [&](QWidget* w) {
        auto* dialog = static_cast<PXInputSoftwareWindowController*>(w);
        dialog->companyField()->setText(QStringLiteral("내\n회사"));
        dialog->productField()->setText(QStringLiteral("내 도구"));
        clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    form->inputItem();
    // A typed row gets kind "3" and carries the names at positions 7 and 8 only; positions 2 and
    // 3, which a copied entry also fills, stay "-". The line break in the company has become a
    // space.
    EXPECT_EQ(lastRow(*form), (QStringList{"3", "0", "-", "-", "-", "-", "-", "내 회사", "내 도구", "0", "-", "-", "-",
                                           "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
    EXPECT_EQ(form->tableModel()->index(form->tableModel()->rowCount() - 1, 2).data().toString(), QStringLiteral("-"));
    EXPECT_TRUE(form->isNeedSave());

    // Confirming the user dialog unchanged leaves everything as it was.
    const QStringList userBefore = form->hrf()->m_pUserInfo.getAt(0).value();
    // Adding the row has already reported a change, so the record is emptied to see what the user
    // dialog alone reports.
    delegate.needSaves.clear();
    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("computerNameField"))->text(), QStringLiteral("MAC-01"));
        clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    form->selectUserInfo();
    EXPECT_EQ(form->hrf()->m_pUserInfo.getAt(0).value(), userBefore);
    EXPECT_TRUE(delegate.needSaves.isEmpty());

    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText(QStringLiteral("최\t영수"));
        clickChild(w, QStringLiteral("pcType1"));
        clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    form->selectUserInfo();
    // Only the user name and the PC kind at position 5 differ from before; the fields the dialog
    // does not offer, such as the processor and the address, must survive the correction.
    EXPECT_EQ(form->hrf()->m_pUserInfo.getAt(0).value(),
              (QStringList{"영업부", "MAC-01", "최 영수", "Intel", "macOS 13", "1", "10.0.0.1<br>", "-"}));
    // The form was already marked as changed by the added row, yet this edit is reported again.
    EXPECT_EQ(delegate.needSaves, QList<bool>{true});
}

TEST_F(HrfFormTest, DeletingTheClickedRowOrTheSelection)
{
    auto form = open(path);
    QTableView* view = form->hrfTableView();
    view->selectionModel()->select(form->tableModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(form->tableModel()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(form->tableModel()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Read before the deletion, since the rows below a deleted one move up and row 5 then means
    // another entry.
    const QString clickedExe = form->tableModel()->index(5, 8).data().toString();
    form->setClickedRow(5); // not one of the selected rows: only it goes
    form->deleteItem();
    // The model and the list each lose exactly one row, 7 to 6 and 9 to 8, so the three selected
    // rows were left alone.
    EXPECT_EQ(form->tableModel()->rowCount(), 6);
    EXPECT_EQ(form->swlist()->getCount(), 8u);
    for (int r = 0; r < form->tableModel()->rowCount(); ++r)
        EXPECT_NE(form->tableModel()->index(r, 8).data().toString(), clickedExe);
    EXPECT_TRUE(form->isNeedSave());

    // These calls add to the selection. The count below drops from 6 to 4, which also shows that
    // the earlier selection of rows 0 to 2 did not survive the first deletion; otherwise four rows
    // would go.
    view->selectionModel()->select(form->tableModel()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(form->tableModel()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    form->setClickedRow(3); // one of the selection: all of it goes
    form->deleteItem();
    EXPECT_EQ(form->tableModel()->rowCount(), 4);
    EXPECT_EQ(form->swlist()->getCount(), 6u); // both hidden rows stay
}

TEST_F(HrfFormTest, TheContextMenuDuringAMerge)
{
    auto form = open(path);
    const auto action = [&](const char* name) { return form->rightClickMenu()->findChild<QAction*>(QLatin1String(name)); };
    // With -1 no row is clicked, so there is nothing to delete; saving is off because the document
    // is unchanged.
    form->setClickedRow(-1);
    form->menuWillOpen();
    EXPECT_FALSE(action("deleteItem")->isEnabled());
    EXPECT_FALSE(action("saveItem")->isEnabled());
    form->setNeedSave(true);
    form->setClickedRow(2);
    form->menuWillOpen();
    EXPECT_TRUE(action("deleteItem")->isEnabled());
    EXPECT_TRUE(action("saveItem")->isEnabled());
    // The document still has changes here, so the merge alone is what turns saving off.
    console.merging = true;
    form->menuWillOpen();
    EXPECT_FALSE(action("saveItem")->isEnabled());
    EXPECT_FALSE(form->canSave());

    // The merge is still on, yet both calls reach the delegate: the menu item's state holds a save
    // back, not these methods. A path means save there, and no value means that a name has still
    // to be chosen.
    form->saveItem();
    form->saveAnotherNameItem();
    ASSERT_EQ(delegate.saves.size(), 2);
    EXPECT_EQ(delegate.saves[0], std::optional<QString>(path));
    EXPECT_EQ(delegate.saves[1], std::nullopt);
}

TEST_F(HrfFormTest, ACopiedEntryOutlivesTheViewerItCameFrom)
{
    const QString checkList = dir.filePath(QStringLiteral("macchecklist.dat"));
    consolefixtures::writeChecklist(checkList);
    auto form = open(path);
    // The viewer's add needs a target form, and the fake tabs offer this one as the current view.
    console.tabs.current = form.get();
    auto first = std::make_unique<PXCheckListWindowController>(checkList, dir.filePath(QStringLiteral("none.dat")));
    // Ownership moves to the console on the next line, so a plain pointer is kept for driving the
    // viewer. It dangles once searchItem has replaced the viewer; after that only its address is
    // compared.
    PXCheckListWindowController* viewer = first.get();
    console.setChecWinController(std::move(first));
    viewer->showWindow();
    viewer->pressSearch();
    ASSERT_TRUE(formstest::waitIdle(*viewer));
    for (int r : {0, 2, 4})
        viewer->listView()->selectionModel()->select(viewer->resultModel()->index(r, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows 0, 2 and 4 are selected, but only row 2 is current, which lets the test tell copying
    // the current row from copying the selection.
    viewer->listView()->selectionModel()->setCurrentIndex(viewer->resultModel()->index(2, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const int before = int(form->swlist()->getCount());
    script.expectSheet(QStringLiteral("복사하시겠습니까?"));
    viewer->add(); // the sheet is up; only the current row is copied
    EXPECT_EQ(viewer->listView()->selectionModel()->selectedRows().size(), 1);
    script.expectAlert(QStringLiteral("ERROR")); // the fresh viewer reads the settings' checklist: none here
    form->searchItem(); // a fresh viewer replaces the one the entry came from
    ASSERT_TRUE(formstest::waitIdle(*console.viewer));
    EXPECT_EQ(console.viewersMade, 2);
    EXPECT_NE(console.viewer.get(), viewer);
    // The sheet is settled only after the first viewer is gone, so the entry to copy must be held
    // apart from the viewer it came from.
    script.settle();
    ASSERT_EQ(int(form->swlist()->getCount()), before + 1);
    EXPECT_EQ(lastRow(*form).at(1), QStringLiteral("103")); // 바트, the current row
    EXPECT_EQ(lastRow(*form).at(9), QStringLiteral("-"));   // the stored price
    console.viewer->close();
}

TEST_F(HrfFormTest, ANewDocument)
{
    // The arguments start with the computer name, while the stored user record starts with the
    // company, so the first two change places. The tab and the carriage return become spaces.
    PXHRFFormViewController form(QStringLiteral("MAC-9"), QStringLiteral("기획\t부"), QStringLiteral("정\r미나"),
                                 QStringLiteral("1"));
    EXPECT_TRUE(form.isNewFile());
    // A new document counts as changed from the start, as it has no file yet.
    EXPECT_TRUE(form.isNeedSave());
    EXPECT_TRUE(form.filePath().isEmpty());
    ASSERT_TRUE(form.hrf());
    EXPECT_EQ(form.hrf()->m_pUserInfo.getAt(0).value(),
              (QStringList{"기획 부", "MAC-9", "정 미나", "-", "-", "1", "-", "-"}));
    EXPECT_EQ(form.swlist()->getCount(), 0u);
    const QString saved = dir.filePath(QStringLiteral("new.hrf"));
    ASSERT_TRUE(form.saveCurrentFileWithFilePath(saved));
    // The saved text is checked directly instead of being read back by the class that wrote it,
    // which pins the tabs, the line ends and the "-" for unknown values.
    const QString text = resultfiles::readSections(saved);
    EXPECT_TRUE(text.contains(QStringLiteral("#USERINFO_START\r\n기획 부\tMAC-9\t정 미나\t-\t-\t1\t-\t-\r\n")))
        << text.toStdString();
}

} // namespace
