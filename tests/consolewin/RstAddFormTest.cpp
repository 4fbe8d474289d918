// Adding to an investigation result through the form: merging a chosen file (an
// unreadable one included), a new PC and the operating-system question, the picker's
// answers and the checklist viewer.
#include "console/windows/PXRSTFormViewController.h"

#include "console/RstFixtures.h"
#include "consolewin/RstFormTestSupport.h"
#include "data/FileRST.h"
#include "data/MergeFixtures.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/ModalRun.h"
#include "ui/WidgetTestSupport.h"

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>

using platform::ui::findChildNamed;
using platform::ui::Modality;
using platform::ui::ScriptedDialogService;

namespace {

// Runs the real form against a result file written into a temporary folder, with each dialog
// answered by a script queued beforehand. The form does much of its work after the call returns,
// so a test queues the answers, calls the form, lets the script settle or the event loop spin, and
// waits for a signal where one is sent. Checks then compare the form's fields and tables with the
// rows of the result it holds. The result opens with three PCs, five programs and eleven
// installations, so new rows appear at indexes 3, 5 and 11. The helpers between the tests build
// dragged entries, deliver drag events and work the PC picker.
class RstAddFormTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<PXRSTFormViewController>(rstfixtures::writeResult(dir));
        form->setDelegate(&tabs);
        ASSERT_TRUE(rstformtest::waitRead(*form));
    }
    void TearDown() override
    {
        form.reset();
        uitest::WidgetTest::TearDown();
    }
    // Reads what the control shows rather than what the result holds. The two can differ: the file
    // opens showing 9 although it has three user rows.
    QString pcCount() const { return findChildNamed<QLineEdit>(form.get(), QStringLiteral("PCCountField"))->text(); }

    QTemporaryDir dir;
    formstest::FakeConsole app;
    formstest::RecordingFormDelegate tabs;
    std::unique_ptr<PXRSTFormViewController> form;
};

TEST_F(RstAddFormTest, MergingAChosenFileShowsTheNewPCCount)
{
    const QString hrf = PXUserDefaults::standardUserDefaults()->HRFFolderPath() + QStringLiteral("/합칠 결과.hrf");
    // A per-PC result with a single user, so merging it must add exactly one row.
    resultfiles::writeSections(hrf, mergefixtures::hrfText(mergefixtures::kUserB, mergefixtures::kRowsB));
    ScriptedDialogService script;
    QSignalSpy ended(form.get(), &PXRSTFormViewController::mergeEnded);

    // An empty list of paths stands for a cancelled panel.
    script.expectOpenPanel({}, Modality::Sheet);
    form->mergeHRF();
    script.settle();
    // A cancelled panel sends no mergeEnded at all, unlike a failed merge, which sends it with
    // false. The first recorded signal below therefore belongs to the real merge.
    EXPECT_EQ(ended.size(), 0) << "cancelled: nothing";
    EXPECT_FALSE(form->isNeedSave());

    script.expectOpenPanel({hrf}, Modality::Sheet);
    form->mergeHRF();
    script.settle();
    // Settling only answers the panel. The merge reports its end later, so nothing about the
    // result can be checked before this signal.
    ASSERT_TRUE(rstformtest::waitCount(ended, 1));
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    const platform::ui::ShownDialog& panel = script.shown().last();
    EXPECT_EQ(panel.directory, PXUserDefaults::standardUserDefaults()->HRFFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("hrf")});
    // The count comes from the user rows and not from the number shown before: 3 rows plus 1 gives
    // 4, where adding to the displayed 9 would give 10.
    EXPECT_EQ(pcCount(), QStringLiteral("4"));
    // Rows count from zero, so index 3 is the fourth PC, appended after the three that were there.
    EXPECT_EQ(form->rst()->m_pUserInfo.select(3, QStringLiteral("USER_NAME")), QStringLiteral("이영희"));
    EXPECT_TRUE(form->isNeedSave());

    // Another result, from the result folder.
    const QString other = rstfixtures::writeResult(dir, QStringLiteral("other.rst"));
    script.expectOpenPanel({other}, Modality::Sheet);
    form->mergeRST();
    script.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 2));
    EXPECT_EQ(script.shown().last().fileTypes, QStringList{QStringLiteral("rst")});
    EXPECT_EQ(script.shown().last().directory, PXUserDefaults::standardUserDefaults()->RSTFolderPath());
    // All three PCs of the second result are added to the four already present, giving 7.
    EXPECT_EQ(pcCount(), QStringLiteral("7"));
}

TEST_F(RstAddFormTest, AFileThatCannotBeReadIsNamedAndChangesNothing)
{
    const QString damaged = dir.filePath(QStringLiteral("깨진 파일.hrf"));
    fixtures::writeText(damaged, "garbage");
    // Keeps the last user row as text, to show at the end that a refused merge altered neither the
    // number of rows nor this row's contents.
    const QString before = form->rst()->m_pUserInfo.selectToStr(2);
    ScriptedDialogService script;
    platform::ui::ExpectedAlert named;
    named.message = QStringLiteral("결과 파일을 열 수 없습니다.");
    named.informativeText = QStringLiteral("깨진 파일.hrf");
    // The answers are used in the order queued: first the panel yields the path, then the alert
    // must name that file without its folder.
    script.expectOpenPanel({damaged}, Modality::Sheet).expectAlert(named);
    QSignalSpy ended(form.get(), &PXRSTFormViewController::mergeEnded);
    form->mergeHRF();
    script.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 1));
    // The failure is reported through the same signal as success, with false as its argument, so
    // whoever waits for the end of a merge is released either way.
    EXPECT_FALSE(ended.at(0).at(0).toBool());
    EXPECT_EQ(form->rst()->m_pUserInfo.getCount(), 3u);
    // A successful merge would have replaced this with the number of user rows, so the 9 still
    // standing shows the field was not refreshed.
    EXPECT_EQ(pcCount(), QStringLiteral("9")) << "as the file had it";
    EXPECT_FALSE(form->isNeedSave());

    // A per-PC result that reads but has no user row: the result refuses it whole.
    const QString userless = dir.filePath(QStringLiteral("사용자 없음.hrf"));
    resultfiles::writeSections(userless, mergefixtures::hrfText(QString(), mergefixtures::kRowsB));
    // Only the file name changes. The alert's message stays the same whether the file cannot be
    // read or its contents are refused.
    named.informativeText = QStringLiteral("사용자 없음.hrf");
    script.expectOpenPanel({userless}, Modality::Sheet).expectAlert(named);
    form->mergeHRF();
    script.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 2));
    EXPECT_FALSE(ended.at(1).at(0).toBool());
    EXPECT_EQ(form->rst()->m_pUserInfo.getCount(), 3u);
    EXPECT_EQ(form->rst()->m_pUserInfo.selectToStr(2), before);
    EXPECT_EQ(pcCount(), QStringLiteral("9"));
    EXPECT_FALSE(form->isNeedSave());
}

TEST_F(RstAddFormTest, ANewPCIsAddedThenTheOperatingSystemIsAskedFor)
{
    // Type 1 is the view by PC, where the upper table lists PCs, so its row count below can show
    // the new one.
    form->selectTableType(1);
    ScriptedDialogService script;
    script.expectAlert(QStringLiteral("OS를 추가해 주십시요."));
    // Calls the handler with a dialog's values directly, without opening the dialog. The later
    // test that goes through the dialog covers the fields themselves.
    form->InputUserWindowController(nullptr, QStringLiteral("MAC-09"), QStringLiteral("기획부"), QStringLiteral("최신입"),
                                    QStringLiteral("0"), true);
    EXPECT_EQ(form->BaseTableView()->model()->rowCount(), 4);
    EXPECT_TRUE(form->isNeedSave());
    EXPECT_EQ(app.checkListRuns, 0) << "asked after the dialog's event has been handled";
    // Lets the event loop run so that the postponed question can appear, be answered and start the
    // viewer. Without it the count would still be 0.
    modalrun::spin(20);
    EXPECT_EQ(app.checkListRuns, 1) << "then the application's checklist viewer";
    form->searchItem();
    EXPECT_EQ(app.checkListRuns, 2) << "the viewer the application keeps, reused";
}

TEST_F(RstAddFormTest, PickerAnswersAndAPCPickerWithNothingToOffer)
{
    QTableView* upper = form->BaseTableView();
    ScriptedDialogService script;
    // 맥OS is on every PC: nothing to offer.
    upper->selectRow(0);
    // The alert takes the place of the picker: when each PC already has the program, no picker is
    // scripted because none should open.
    script.expectAlert(rstformtest::scrutorAlert(
        QStringLiteral("추가할 대상 PC가 없습니다. PC별 보기에서 대상PC를 추가해 주십시요."),
        platform::ui::kAlertFirstButtonReturn, Modality::Sheet));
    form->addItem();
    script.settle();

    // PCs chosen for the selected program (DB_ID 300): the executable comes from the
    // main checklist.
    resultfiles::writeSections(PXUserDefaults::standardUserDefaults()->checkListFilePath(),
                               QStringLiteral("#HEADER_START\n20240501000000\n#HEADER_END\n#CHECKLIST_START\n"
                                              "300|Acme|Pro|1|Pro|Pro.app|A&B|Pro|0|0|-|-|-|-|-|-|-\n"
                                              "#CHECKLIST_END\n"));
    upper->selectRow(1);
    // Guards the setup: if row 1 were another program, the checks below would fail for a
    // misleading reason.
    ASSERT_EQ(upper->model()->index(1, 3).data().toString(), QStringLiteral("A&B"));
    QSignalSpy attached(form.get(), &PXRSTFormViewController::usersAttached);
    // Hands over the picker's answer directly: one PC number, with no entries, means the program
    // selected in the upper table.
    form->selectPC({QStringLiteral("2")});
    ASSERT_TRUE(rstformtest::waitCount(attached, 1));
    EXPECT_EQ(attached.at(0).at(0).toInt(), 1);
    // A row's fields are joined by tabs, swapped here for bars to keep the expected text readable.
    // The row says PC 2, program 1, then the executable.
    EXPECT_EQ(form->rst()->m_pPCHistory.selectToStr(11).replace(u'\t', u'|'), QStringLiteral("2|1|Pro.app|-|-|-|-"));
    EXPECT_EQ(form->optionalTableView()->model()->rowCount(), 3);
    EXPECT_TRUE(form->isNeedSave());

    // Entries with the PCs chosen for them.
    form->selectPC({QStringLiteral("0"), QStringLiteral("1")},
                   {rsttables::typedEntry(QStringLiteral("회사"), QStringLiteral("제품"), QStringLiteral("app"), QStringLiteral("1"))});
    // The seventh field is the installed count, 2 because two PCs were passed.
    EXPECT_EQ(form->rst()->m_pSWList.selectToStr(5).replace(u'\t', u'|'),
              QStringLiteral("5|3|0|회사|제품|0|2|-|1|제품|app|1|0"));
    // The table shows five rows although the list now has one at index 5, so a table row number
    // must not be taken for a list index.
    EXPECT_EQ(upper->model()->rowCount(), 5);
}

// What the checklist viewer drags: its twelve keys.
ChecklistRecord viewerEntry(const QString& company, const QString& product, const QString& exe)
{
    ChecklistRecord entry;
    // Fills each key first so that none is missing. Those not set below stay at a dash, which is
    // how they turn up in the rows the drop tests expect.
    for (const QString& key : checklistdrag::keys())
        entry.insert(key, QStringLiteral("-"));
    entry.insert(QStringLiteral("GUBUN"), QStringLiteral("1"));
    entry.insert(QStringLiteral("DB_ID"), QStringLiteral("77"));
    entry.insert(QStringLiteral("COMPANY"), company);
    entry.insert(QStringLiteral("PRODUCT"), product);
    entry.insert(QStringLiteral("EXE_FILE"), exe);
    entry.insert(QStringLiteral("RAW_PRICE"), QStringLiteral("55000"));
    entry.insert(QStringLiteral("SW_TYPE"), QStringLiteral("0"));
    return entry;
}

// Drags `data` over the first row of `table` and, for a drop, lets it go there, as the
// window system delivers it; answers whether the table took it.
bool dragOnto(QTableView* table, const QMimeData* data, QEvent::Type type)
{
    // Aims at the middle of the first cell. An empty table has no such cell, so callers need at
    // least one row.
    const QPoint at = table->visualRect(table->model()->index(0, 0)).center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Item views get their drag events through the viewport, not the table widget itself, and a
    // drag has to enter before it can move or drop.
    QApplication::sendEvent(table->viewport(), &enter);
    if (type == QEvent::Drop) {
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drop);
        // Both steps must be accepted: a table that refuses the entering drag would not be offered
        // the drop by the window system.
        return enter.isAccepted() && drop.isAccepted();
    }
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    return enter.isAccepted() && move.isAccepted();
}

// Ticks the picker's rows and presses its select button.
std::function<int(QWidget*)> tickAndSelect(QList<int> rows)
{
    // The rows are captured by value because the script runs this after the function has returned.
    // They are positions in the picker's list, not PC numbers: when only PC 2 is offered, it is
    // row 0.
    return [rows](QWidget* w) {
        auto* picker = qobject_cast<PXSelectPCWindowController*>(w);
        for (const int r : rows)
            picker->items()->setData(picker->items()->index(r, 0), Qt::Checked, Qt::CheckStateRole);
        // The picker wants a highlighted row as well as the ticks.
        picker->listView()->selectRow(rows.value(0));
        platform::ui::clickChild(w, QStringLiteral("selectButton"));
        return platform::ui::kModalResponseOK;
    };
}

TEST_F(RstAddFormTest, NewPCThroughTheUserInputDialog)
{
    form->selectTableType(1);
    ScriptedDialogService script;
    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        platform::ui::clickChild(w, QStringLiteral("cancelButton"));
        return platform::ui::kModalResponseCancel;
    });
    // In the view by PC this opens the user dialog. In the view by software the same command opens
    // the PC picker.
    form->addItem();
    // Gives a postponed question the chance to appear, so that its absence after a cancel means
    // something.
    modalrun::spin(20);
    EXPECT_EQ(form->rst()->m_pUserInfo.getCount(), 3u) << "cancelled: no PC, no question";
    EXPECT_FALSE(form->isNeedSave());

    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        auto* dialog = qobject_cast<PXInputUserWindowController*>(w);
        dialog->computerNameField()->setText(QStringLiteral("MAC-09"));
        dialog->companyNameField()->setText(QStringLiteral("기획부"));
        dialog->userNameField()->setText(QStringLiteral("최신입"));
        // The button's number ends up in the new row: button 1 gives the 1 in its seventh field.
        dialog->PCTypeMatrix()->button(1)->click();
        platform::ui::clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseOK;
    });
    script.expectAlert(QStringLiteral("OS를 추가해 주십시요."));
    form->addItem();
    modalrun::spin(20);
    // The row stores the department ahead of the computer name, the reverse of the order in which
    // the dialog was filled in.
    EXPECT_EQ(form->rst()->m_pUserInfo.selectToStr(3).replace(u'\t', u'|'), QStringLiteral("3|기획부|MAC-09|최신입|-|-|1|-|-"));
    // One run in total: the confirmed dialog led to the viewer and the cancelled one did not.
    EXPECT_EQ(app.checkListRuns, 1);
}

TEST_F(RstAddFormTest, PCsForTheSelectedSoftwareThroughThePicker)
{
    QTableView* upper = form->BaseTableView();
    upper->selectRow(1); // A&B, on PCs 1 and 0
    ScriptedDialogService script;
    QSignalSpy attached(form.get(), &PXRSTFormViewController::usersAttached);
    script.expectModalWindow(QStringLiteral("PXSelectPCWindowController"), [](QWidget* w) {
        auto* picker = qobject_cast<PXSelectPCWindowController*>(w);
        EXPECT_EQ(picker->items()->rowCount(), 1) << "only the PC without it";
        EXPECT_EQ(picker->items()->rowAt(0).userName, QStringLiteral("박민수"));
        // Builds the ticking step and runs it at once on the open picker, after the checks on what
        // it offers.
        return tickAndSelect({0})(w);
    });
    form->addItem();
    ASSERT_TRUE(rstformtest::waitCount(attached, 1));
    EXPECT_EQ(form->optionalTableView()->model()->rowCount(), 3);
    // The program is now on three PCs, yet its count remains 2: attaching PCs adds installations
    // without recounting the program.
    EXPECT_EQ(form->rst()->m_pSWList.select(1, QStringLiteral("INSTALL_CNT")), QStringLiteral("2"))
        << "the installed count stays";
}

TEST_F(RstAddFormTest, TypedSoftwareGoesToThePickedPCsOrTheSelectedPC)
{
    ScriptedDialogService script;
    const auto typeSoftware = [](const char* product) {
        // Only the pointer to the text is captured, which works because each caller passes a
        // string literal that outlives the script.
        return [product](QWidget* w) {
            auto* dialog = qobject_cast<PXInputSoftwareWindowController*>(w);
            dialog->companyField()->setText(QStringLiteral("직접사"));
            dialog->productField()->setText(QString::fromUtf8(product));
            dialog->app_fileField()->setText(QStringLiteral("Tool.app"));
            dialog->versionField()->setText(QStringLiteral("3.1"));
            platform::ui::clickChild(w, QStringLiteral("confirmButton"));
            return platform::ui::kModalResponseOK;
        };
    };
    // By software: all PCs offered; two ticked.
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), typeSoftware("도구"))
        .expectModalWindow(QStringLiteral("PXSelectPCWindowController"), tickAndSelect({0, 2}));
    form->inputItem();
    modalrun::spin(20);
    // Compare the installed count of 2 with the two ticks. The 3 and 0 after the index mark this
    // typed entry apart from a viewer's entry, which brings its own GUBUN and DB_ID.
    EXPECT_EQ(form->rst()->m_pSWList.selectToStr(5).replace(u'\t', u'|'),
              QStringLiteral("5|3|0|직접사|도구|0|2|-|1|도구|Tool.app|3.1|0"));
    // Eleven installations at the start plus one for each ticked PC.
    EXPECT_EQ(form->rst()->m_pPCHistory.getCount(), 13u);
    PXInputSoftwareWindowController* kept = form->inputSoftwareWindowController();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->productField()->text().isEmpty()) << "the kept dialog starts empty next time";

    // By PC without a selected PC: nothing is added.
    form->selectTableType(1);
    // Switching views may leave a row selected, and this case needs none.
    form->BaseTableView()->clearSelection();
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), typeSoftware("둘째"))
        .expectAlert(QStringLiteral("대상 PC를 선택해 주십시요."));
    form->inputItem();
    modalrun::spin(20);
    // Five at the start plus the first typed program. The second was typed and confirmed but left
    // no row behind.
    EXPECT_EQ(form->rst()->m_pSWList.getCount(), 6u);
    EXPECT_EQ(form->inputSoftwareWindowController(), kept) << "reused";

    // By PC with a PC: installed there once.
    form->BaseTableView()->selectRow(2);
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), typeSoftware("셋째"));
    form->inputItem();
    modalrun::spin(20);
    EXPECT_EQ(form->rst()->m_pSWList.select(6, QStringLiteral("INSTALL_CNT")), QStringLiteral("1"));
    // Program 6 on PC 2: the first typed program took index 5 and the rejected one used up no
    // number.
    EXPECT_EQ(form->rst()->m_pPCHistory.selectToStr(13).replace(u'\t', u'|'), QStringLiteral("2|6|Tool.app||-|-|-"));
}

TEST_F(RstAddFormTest, DroppedEntriesLandOnTheSoftwareTableOfEachViewAfterTheQuestion)
{
    QTableView* upper = form->BaseTableView();
    QTableView* lower = form->optionalTableView();
    upper->selectRow(0);
    // The drag events only borrow this data, so the same object serves each drag below and is
    // freed at the end of the test.
    std::unique_ptr<QMimeData> entries(checklistdrag::mimeData({viewerEntry("애플", "맥OS", "macOS")}));
    QMimeData text;
    text.setText(QStringLiteral("애플\t맥OS"));

    // By software: onto the software table only, and only entries.
    ASSERT_TRUE(checklistdrag::fromMimeData(entries.get()).has_value());
    ASSERT_TRUE(form->tables().acceptsDrop(rsttables::Side::Upper, upper->model()->rowCount(), false));
    EXPECT_TRUE(dragOnto(upper, entries.get(), QEvent::DragMove));
    EXPECT_FALSE(dragOnto(lower, entries.get(), QEvent::DragMove));
    // The same words as plain text are refused: the format decides, not the content.
    EXPECT_FALSE(dragOnto(upper, &text, QEvent::DragMove));

    ScriptedDialogService script;
    script.expectSheet(QStringLiteral("복사하시겠습니까?"), platform::ui::kAlertSecondButtonReturn);
    // The drop itself is accepted even though the answer will be no, because the question is put
    // separately from taking the drop.
    EXPECT_TRUE(dragOnto(upper, entries.get(), QEvent::Drop));
    script.settle();
    EXPECT_EQ(form->rst()->m_pSWList.getCount(), 5u) << "아니오: nothing";

    script.expectSheet(QStringLiteral("복사하시겠습니까?"))
        .expectModalWindow(QStringLiteral("PXSelectPCWindowController"), tickAndSelect({1}));
    EXPECT_TRUE(dragOnto(upper, entries.get(), QEvent::Drop));
    script.settle();
    modalrun::spin(20);
    // The entry's values can be followed here: GUBUN 1, DB_ID 77, company, product, RAW_PRICE
    // 55000, then an installed count of 1 for the one ticked PC. EXE_FILE goes to the installation
    // row instead.
    EXPECT_EQ(form->rst()->m_pSWList.selectToStr(5).replace(u'\t', u'|'),
              QStringLiteral("5|1|77|애플|맥OS|55000|1|-|0|-|-|-|0"))
        << "a new row even though the product is in the result";
    EXPECT_EQ(form->rst()->m_pPCHistory.selectToStr(11).replace(u'\t', u'|'), QStringLiteral("1|5|macOS|-|-|-|-"));

    // By PC: onto the selected PC's software list only.
    form->selectTableType(1);
    // The upper table now lists PCs, so the table that took the entries before refuses them.
    EXPECT_FALSE(dragOnto(upper, entries.get(), QEvent::DragMove));
    // The lower table shows the selected PC's software, and the drag helper needs a row there to
    // aim at.
    upper->selectRow(0);
    ASSERT_GT(lower->model()->rowCount(), 0);
    EXPECT_TRUE(dragOnto(lower, entries.get(), QEvent::DragMove));
    // No picker is queued, since the selected PC is already the target.
    script.expectSheet(QStringLiteral("복사하시겠습니까?"));
    EXPECT_TRUE(dragOnto(lower, entries.get(), QEvent::Drop));
    script.settle();
    EXPECT_EQ(form->rst()->m_pSWList.select(6, QStringLiteral("INSTALL_CNT")), QStringLiteral("1"));
    // Dropping the same entry again makes program 6 beside program 5 rather than raising the
    // earlier count.
    EXPECT_EQ(form->rst()->m_pPCHistory.selectToStr(12).replace(u'\t', u'|'), QStringLiteral("0|6|macOS|-|-|-|-"));
    // The field opened with 9. It now agrees with the three user rows, although no PC was added.
    EXPECT_EQ(findChildNamed<QLineEdit>(form.get(), QStringLiteral("PCCountField"))->text(), QStringLiteral("3"));

    // The viewer's copy command asks the same question; without a PC nothing is added.
    upper->clearSelection();
    script.expectSheet(QStringLiteral("복사하시겠습니까?")).expectAlert(QStringLiteral("대상 PC를 선택해 주십시요."));
    form->beginCopySheet({viewerEntry("회사", "제품", "x")});
    script.settle();
    // Five programs at the start plus the two accepted drops. The refused copy adds nothing.
    EXPECT_EQ(form->rst()->m_pSWList.getCount(), 7u);
}

} // namespace
