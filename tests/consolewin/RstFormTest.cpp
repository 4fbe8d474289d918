// The investigation-result form offscreen, with the scripted dialogs: reading a result
// on the worker, an unreadable result, the controls and their record, the save check,
// the two views, the table commands, the exports and the privacy erase.
#include "console/windows/PXRSTFormViewController.h"

#include "console/RstExport.h"
#include "console/RstFixtures.h"
#include "consolewin/RstFormTestSupport.h"
#include "data/FileRST.h"
#include "data/ResultRows.h"
#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/Fixtures.h"
#include "support/ModalRun.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"
#include "support/TestTime.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using platform::ui::findChildNamed;
using platform::ui::Modality;
using platform::ui::ScriptedDialogService;
using formstest::RecordingFormDelegate;
using rstformtest::waitRead;

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file. Callers compare
// the bytes with a read taken earlier or with an expected text.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks for a line edit of that name first and a combo box second, so one call serves both kinds
// of control. For an editable combo box the current text is what stands in its edit field.
QString text(PXRSTFormViewController& form, const char* name)
{
    if (auto* edit = findChildNamed<QLineEdit>(&form, QLatin1String(name)))
        return edit->text();
    if (auto* box = findChildNamed<QComboBox>(&form, QLatin1String(name)))
        return box->currentText();
    // ADD_FAILURE marks the test failed but lets it run on. It is needed because the null string
    // returned next compares equal to an empty one, so a misspelt control name could otherwise
    // pass a check for empty text.
    ADD_FAILURE() << "no control " << name;
    return {};
}

// Types into a line edit and ends the edit as a person would (Return).
void type(PXRSTFormViewController& form, const char* name, const QString& value)
{
    QLineEdit* edit = findChildNamed<QLineEdit>(&form, QLatin1String(name));
    if (!edit) {
        // An editable combo box keeps its text in an inner line edit, which takes the keys.
        // lineEdit() is null for a combo box that cannot be edited, and the assertion below
        // catches that too.
        if (auto* box = findChildNamed<QComboBox>(&form, QLatin1String(name)))
            edit = box->lineEdit();
    }
    // ASSERT leaves only this helper, not the test that called it; the caller goes on with the
    // failure recorded.
    ASSERT_NE(edit, nullptr) << name;
    // With the old text selected, the typed text replaces it instead of being added to it.
    edit->selectAll();
    formstest::typeText(edit, value);
    // Return makes the line edit report its editing as finished, not just its text as changed. The
    // form's reaction to an ended edit depends on this key.
    QTest::keyClick(edit, Qt::Key_Return);
}

// Gives each test its own temporary folder with a freshly written result, so a test may save over
// or damage files without touching another. Forms live in the test bodies and are therefore
// destroyed before the folder and the recording delegate they use.
class RstFormTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
        ASSERT_TRUE(dir.isValid());
        path = rstfixtures::writeResult(dir);
    }
    void TearDown() override
    {
        // The settings object is shared by the whole process. A value left behind, such as the
        // agency one test sets, would prefill the new form of a later test and change which gap
        // its save check names first.
        for (const char* key : {"leadAgency", "reguForm", "area", "regulator"})
            PXUserDefaults::standardUserDefaults()->removeObjectForKey(QLatin1String(key));
        uitest::WidgetTest::TearDown();
    }
    // The form comes back while its file is still being read. A test has to call waitRead before
    // it looks at the record or the controls, unless the loading state itself is what it checks.
    std::unique_ptr<PXRSTFormViewController> open(const QString& file)
    {
        auto form = std::make_unique<PXRSTFormViewController>(file);
        // The form gets a plain pointer to the fixture's member, which outlives any form held in a
        // test body.
        form->setDelegate(&tabs);
        return form;
    }

    QTemporaryDir dir;
    QString path;
    formstest::FakeConsole app;
    // Records what the form reports: tests read its list of save requests and its list of changed
    // marks instead of running real document tabs.
    formstest::RecordingFormDelegate tabs;
};

TEST_F(RstFormTest, OpeningReadsOnAWorkerThenFillsEveryControlFromTheRecord)
{
    auto form = open(path);
    // The read has been started by the constructor, but its outcome cannot show before waitRead
    // lets events run, so these three checks see the loading state.
    EXPECT_TRUE(form->isLoading());
    EXPECT_EQ(form->rst(), nullptr) << "nothing is held while the file is read";
    EXPECT_FALSE(form->saveCurrentFileWithFilePath(path)) << "no save over the file while it is being read";
    ASSERT_TRUE(waitRead(*form));

    EXPECT_EQ(text(*form, "localeComboBax"), QStringLiteral("서울"));
    // Button 0 stands for the form of investigation stored as 상시; the new-result test shows that
    // button 1 stands for 신고.
    EXPECT_EQ(findChildNamed<QRadioButton>(form.get(), QStringLiteral("reguForm0"))->isChecked(), true);
    EXPECT_EQ(text(*form, "scrutorField"), QStringLiteral("홍길동"));
    EXPECT_EQ(findChildNamed<QDateEdit>(form.get(), QStringLiteral("inspectDatePicker"))->date(), QDate(2024, 5, 1));
    EXPECT_EQ(text(*form, "leadAgencyComboBox"), QStringLiteral("경찰"));
    EXPECT_EQ(text(*form, "sectorComboBox"), QStringLiteral("제조업"));
    EXPECT_EQ(text(*form, "classfiedComboBox"), QStringLiteral("중소기업"));
    EXPECT_EQ(form->companyName(), QStringLiteral("가나다 주식회사"));
    EXPECT_EQ(text(*form, "checkUserNameField"), QStringLiteral("이담당"));
    EXPECT_EQ(text(*form, "checkMemberField"), QStringLiteral("정보팀"));
    EXPECT_EQ(text(*form, "checkTitleField"), QStringLiteral("과장"));
    // This 9 is the count stored in the record, not the number of user rows. The table command
    // test sees it turn into 3 after a delete, when the count is taken from the users.
    EXPECT_EQ(text(*form, "PCCountField"), QStringLiteral("9"));
    EXPECT_EQ(text(*form, "phoneNumberField"), QStringLiteral("0212345678"));
    EXPECT_EQ(text(*form, "addressField"), QStringLiteral("서울시 중구"));
    EXPECT_EQ(text(*form, "emailField"), QStringLiteral("a@b.kr"));
    EXPECT_EQ(findChildNamed<QPlainTextEdit>(form.get(), QStringLiteral("memoView"))->toPlainText(),
              QStringLiteral("첫 줄\t둘째\n끝"));
    EXPECT_EQ(text(*form, "employeeCountField"), QStringLiteral("40"));
    EXPECT_FALSE(form->isNeedSave());
    EXPECT_FALSE(form->isNewFile());

    // The first display sorts the software by GUBUN; hidden rows are not shown.
    RstTables& t = form->tables();
    QStringList products;
    // Column 4 of the upper table is PRODUCT in the by-software view. The names are joined in row
    // order, so a wrong order fails as well as a wrong set.
    for (int r = 0; r < t.rowCount(rsttables::Side::Upper); ++r)
        products << t.cell(rsttables::Side::Upper, r, 4);
    EXPECT_EQ(products.join(u','), QStringLiteral("맥OS,<x> \"Pro\",나눔고딕,메모장"));
    EXPECT_TRUE(form->isHiddenOptionalView()) << "the lower table starts hidden";

    // Saving rebuilds the record from the controls: this edition's missing columns
    // become "-", everything shown is written back as it was.
    const QString copy = dir.filePath(QStringLiteral("copy.rst"));
    ASSERT_TRUE(form->saveCurrentFileWithFilePath(copy));
    // Saving under another path makes that path the form's own; a later plain save would go to the
    // copy.
    EXPECT_EQ(form->filePath(), copy);
    // The copy is read by a separate FileRST, so the checks see what reached the disk and not what
    // the form still holds in memory.
    FileRST back;
    ASSERT_TRUE(back.openWithFileName(copy, true));
    EXPECT_EQ(back.m_pBaseInfo.selectToStr(0).replace(u'\t', u'|'),
              QStringLiteral("서울|-|상시|홍길동|2024-05-01|경찰|제조업|중소기업|-|가나다 주식회사|-|-|-|이담당|정보팀|과장|9|"
                             "0212345678|서울시 중구|<a@b.kr><BR>첫 줄<TAB>둘째<BR>끝|40"));
    EXPECT_EQ(back.m_pPCHistory.getCount(), 11u);
}

TEST_F(RstFormTest, AnUnreadableResultHoldsNoTablesAndIsNeverSavedOver)
{
    const QString damaged = dir.filePath(QStringLiteral("damaged.rst"));
    fixtures::writeText(damaged, "not a result file at all");
    const QByteArray before = readBytes(damaged);
    ScriptedDialogService script;
    // Queued before the form is opened, because the alert comes up while waitRead runs events and
    // the script must already know its answer.
    script.expectAlert(QStringLiteral("결과 파일을 열 수 없습니다."));
    auto form = open(damaged);
    EXPECT_FALSE(waitRead(*form));
    EXPECT_EQ(form->rst(), nullptr);
    // The tables can be asked for their row count even with no document set; they answer 0.
    EXPECT_EQ(form->tables().rowCount(rsttables::Side::Upper), 0);
    EXPECT_FALSE(findChildNamed<QWidget>(form.get(), QStringLiteral("groupInfoView"))->isEnabled());
    EXPECT_FALSE(findChildNamed<QPushButton>(form.get(), QStringLiteral("exportButton"))->isEnabled());

    // The save command and the tabs' save both refuse, telling why.
    script.expectAlert(QStringLiteral("결과 파일을 열 수 없습니다."))
        .expectAlert(QStringLiteral("결과 파일을 열 수 없습니다."));
    EXPECT_FALSE(form->canSave());
    EXPECT_FALSE(form->saveCurrentFileWithFilePath(damaged));
    form->saveItem();
    // The refused command must stop before the delegate: a recorded save here would mean the tabs
    // were told to write a form with nothing in it.
    EXPECT_TRUE(tabs.saves.isEmpty());
    EXPECT_EQ(readBytes(damaged), before);
}

TEST_F(RstFormTest, ANewResultStartsFromTheSettingsAndTheSaveCheckNamesTheFirstGap)
{
    // Holds the clock still for the whole test, so the inspection date a new form fills in is
    // known in advance.
    const platform::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    {
        // Without settings the form of investigation is asked for first.
        PXRSTFormViewController form(std::nullopt);
        // The inner scope ends this form before the settings are written, so the two forms show
        // the state without and with settings separately.
        EXPECT_TRUE(form.isNewFile());
        EXPECT_EQ(findChildNamed<QDateEdit>(&form, QStringLiteral("inspectDatePicker"))->date(), QDate(2026, 3, 5));
        EXPECT_EQ(text(form, "PCCountField"), QString()) << "a new empty result shows no PC count";
        ScriptedDialogService script;
        // Of all the empty fields only the first one in the check's order is reported: one alert
        // for one canSave call.
        script.expectAlert(QStringLiteral("단속형태를 선택해 주세요"));
        EXPECT_FALSE(form.canSave()) << "unsaved changes do not matter";
    }
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    // Set before the next form is built, since the form takes its starting values from the
    // settings while it is being constructed.
    settings->setLeadAgency(QStringLiteral("검찰"));
    settings->setReguForm(QStringLiteral("신고"));
    settings->setRegulator(QStringLiteral("박단속"));
    PXRSTFormViewController form(std::nullopt);
    form.setDelegate(&tabs);
    EXPECT_TRUE(findChildNamed<QRadioButton>(&form, QStringLiteral("reguForm1"))->isChecked());
    EXPECT_EQ(text(form, "leadAgencyComboBox"), QStringLiteral("검찰"));
    EXPECT_EQ(text(form, "scrutorField"), QStringLiteral("박단속"));
    form.show();
    // The focus check below needs a window that is really shown and active; hasFocus() is false
    // for a widget in an inactive window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, testtime::guardMs(30000)));
    form.activateWindow();
    {
        ScriptedDialogService script;
        script.expectAlert(QStringLiteral("지역을 선택해 주세요"));
        EXPECT_FALSE(form.canSave());
        // Besides naming the gap, the check puts the keyboard focus into the control that has to
        // be filled.
        EXPECT_TRUE(findChildNamed<QComboBox>(&form, QStringLiteral("localeComboBax"))->hasFocus());
    }
    // Filled through the controls, one gap after the other.
    struct Step {
        const char* control;
        const char* value;
        const char* next;
    };
    // The gap a row names is the one the following row fills: choosing 부산 as the region brings the
    // question for 업종, which the second row answers. The last row leaves only the address, filled
    // after the loop.
    const Step steps[] = {
        {"localeComboBax", "부산", "업종을 선택해 주세요"},
        {"sectorComboBox", "제조업", "기업분류를 선택해 주세요"},
        {"classfiedComboBox", "중견기업", "직원수를 입력해 주세요"},
        {"employeeCountField", "12", "회사명을 입력해 주세요"},
        {"companyNameField", "(주)에이&비", "확인자명을 입력해 주세요"},
        {"checkUserNameField", "최확인", "확인자소속을 입력해 주세요"},
        {"checkMemberField", "총무팀", "확인자직위를 입력해 주세요"},
        {"checkTitleField", "대리", "회사전화번호를 입력해 주세요"},
        {"phoneNumberField", "051-123-4567", "회사주소를 입력해 주세요"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.control);
        type(form, s.control, QString::fromUtf8(s.value));
        // A new script for each step, made after the typing, so its single alert belongs to the
        // canSave call that follows.
        ScriptedDialogService script;
        script.expectAlert(QString::fromUtf8(s.next));
        EXPECT_FALSE(form.canSave());
    }
    EXPECT_EQ(text(form, "phoneNumberField"), QStringLiteral("0511234567")) << "digits only";
    type(form, "addressField", QStringLiteral("부산시 해운대구"));
    // No dialog is scripted here: with all gaps filled the check has to pass without asking
    // anything.
    EXPECT_TRUE(form.canSave());
    EXPECT_TRUE((!tabs.needSaves.isEmpty() && tabs.needSaves.last())) << "every ended edit marks the document changed";
    form.saveItem();
    // A save command reaches the delegate as one request. The test counts the requests and looks
    // at no file, since writing is left to the tabs.
    ASSERT_EQ(tabs.saves.size(), 1);
    form.saveAnotherNameItem();
    ASSERT_EQ(tabs.saves.size(), 2);
    EXPECT_FALSE(tabs.saves[1].has_value()) << "save under another name";
    form.hide();

    // A new result from a merged list shows its PC count.
    auto rst = rstfixtures::openResult(
        rstfixtures::writeResult(dir, QStringLiteral("list.rst"), rstfixtures::resultText(QString())));
    // The case needs a result without an investigation record. With one, the form would show the
    // stored count, 9 in the fixture, instead of counting.
    ASSERT_EQ(rst->m_pBaseInfo.getCount(), 0u);
    PXRSTFormViewController fromList(std::nullopt);
    // Ownership passes to the form, and rst must not be used afterwards. The form takes the result
    // in on a worker, so the same waitRead is needed as for a file.
    fromList.setRSTFile(std::move(rst));
    ASSERT_TRUE(waitRead(fromList));
    EXPECT_EQ(text(fromList, "PCCountField"), QStringLiteral("3"));
}

TEST_F(RstFormTest, TelephoneFieldKeepsElevenDigits)
{
    PXRSTFormViewController form(std::nullopt);
    QLineEdit* phone = findChildNamed<QLineEdit>(&form, QStringLiteral("phoneNumberField"));
    // The keys go in one at a time, and a dash is dropped on its own without spoiling the digits
    // around it: 13 keys leave 11 digits.
    QTest::keyClicks(phone, QStringLiteral("010-1234-5678"));
    EXPECT_EQ(phone->text(), QStringLiteral("01012345678"));
    QTest::keyClicks(phone, QStringLiteral("9"));
    EXPECT_EQ(phone->text(), QStringLiteral("01012345678")) << "a twelfth digit is refused";
    phone->clear();
    // QTest::keyClicks sends Latin-1 characters only, so Hangul has to go in through the typing
    // helper.
    formstest::typeText(phone, QStringLiteral("가나"));
    EXPECT_EQ(phone->text(), QString());

    // The employee count takes whole numbers only.
    QLineEdit* employees = findChildNamed<QLineEdit>(&form, QStringLiteral("employeeCountField"));
    // The letter and the point are refused one by one while the digits stay, so 1a2.5 becomes 125
    // and not 12 or 12.5.
    QTest::keyClicks(employees, QStringLiteral("1a2.5"));
    EXPECT_EQ(employees->text(), QStringLiteral("125"));
}

TEST_F(RstFormTest, ClickingTwiceIntoTheMemoMarksTheDocumentChanged)
{
    auto form = open(path);
    ASSERT_TRUE(waitRead(*form));
    QPlainTextEdit* memo = findChildNamed<QPlainTextEdit>(form.get(), QStringLiteral("memoView"));
    // textCursor() returns a copy. Moving the copy does nothing to the memo until it is handed
    // back with setTextCursor.
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(1);
    memo->setTextCursor(cursor);
    EXPECT_FALSE(form->isNeedSave()) << "the first move only notes it";
    // Setting a cursor at the place where it already stands is not reported as a move, so it must
    // not count as the second one.
    memo->setTextCursor(cursor);
    EXPECT_FALSE(form->isNeedSave()) << "the same place again is no move";
    // The second real move, from 1 to 2, sets the mark although no text was changed.
    cursor.setPosition(2);
    memo->setTextCursor(cursor);
    EXPECT_TRUE(form->isNeedSave());
    ASSERT_FALSE(tabs.needSaves.isEmpty());
    EXPECT_TRUE(tabs.needSaves.last());
}

TEST_F(RstFormTest, ViewsTheirColumnsAndTheCommandsEachOffers)
{
    auto form = open(path);
    ASSERT_TRUE(waitRead(*form));
    QTableView* upper = form->BaseTableView();
    QTableView* lower = form->optionalTableView();
    EXPECT_EQ(upper->model()->columnCount(), 9);
    EXPECT_EQ(upper->horizontalHeader()->sectionSize(3), 160);
    EXPECT_TRUE(findChildNamed<QPushButton>(form.get(), QStringLiteral("upButton"))->isEnabled());

    // The view is switched by clicking the radio button, so the connection from the button to the
    // form is tested along with the switch.
    QTest::mouseClick(findChildNamed<QRadioButton>(form.get(), QStringLiteral("tableType1")), Qt::LeftButton);
    EXPECT_EQ(form->tables().view(), rsttables::View::ByPC);
    EXPECT_FALSE(form->isHiddenOptionalView()) << "the by-PC view shows the lower table";
    EXPECT_EQ(upper->model()->columnCount(), 6);
    EXPECT_EQ(lower->model()->columnCount(), 9);
    EXPECT_EQ(lower->horizontalHeader()->sectionSize(3), 140);
    EXPECT_FALSE(findChildNamed<QPushButton>(form.get(), QStringLiteral("upButton"))->isEnabled())
        << "software rows move in the by-software view only";
    // The command is called directly, past the disabled button. The form itself has to refuse it
    // in this view, without moving a row or marking a change.
    form->upAction();
    EXPECT_FALSE(form->isNeedSave());

    // Selecting a PC lists its software.
    upper->selectRow(2);
    EXPECT_EQ(lower->model()->rowCount(), 3);
    // The history row names its program by an ID with a leading zero. The name is found all the
    // same, so IDs are matched as numbers and not as text.
    EXPECT_EQ(lower->model()->index(1, 4).data().toString(), QStringLiteral("나눔고딕")) << "program ID \"04\"";

    // The menus: the PC menu on the upper table adds a PC; the software menu's submenu
    // needs a selected PC.
    form->menuWillOpen(upper, 2);
    EXPECT_EQ(form->PCMenu()->actions().size() > 0, true);
    for (QAction* a : form->PCMenu()->actions()) {
        if (a->objectName() == QLatin1String("deleteSelectedRow")) {
            EXPECT_TRUE(a->isEnabled());
        }
    }
    // Row -1 stands for a click that hit no row, so there is nothing for the delete action to work
    // on.
    form->menuWillOpen(lower, -1);
    for (QAction* a : form->SWMenu()->actions()) {
        if (a->objectName() == QLatin1String("deleteSelectedRow") || a->objectName() == QLatin1String("saveItem")) {
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
    }

    QTest::mouseClick(findChildNamed<QRadioButton>(form.get(), QStringLiteral("tableType0")), Qt::LeftButton);
    EXPECT_EQ(upper->model()->columnCount(), 9);
    EXPECT_TRUE(upper->selectionModel()->isRowSelected(2)) << "the selected row stays, as a table reload keeps it";
    // Row 2 was a PC a moment ago and is now 나눔고딕, third in the order 맥OS, <x> "Pro", 나눔고딕, 메모장.
    // The lower list must be rebuilt for it although the selected row number did not change.
    EXPECT_EQ(lower->model()->rowCount(), 3) << "the installations of the software now in that row";
    EXPECT_EQ(lower->model()->index(0, 5).data().toString(), QStringLiteral("f1")) << "history sorted by program, then PC";
    // The by-PC view had opened the lower table, and going back to the by-software view left it
    // open, so one toggle hides it.
    form->openOptionalView();
    EXPECT_TRUE(form->isHiddenOptionalView()) << "the lower table's visibility is its own toggle";
}

TEST_F(RstFormTest, TableCommandsMarkTheDocumentChanged)
{
    auto form = open(path);
    ASSERT_TRUE(waitRead(*form));
    QTableView* upper = form->BaseTableView();
    ScriptedDialogService script;

    // All licensed, declined: nothing changes.
    script.expectAlert(rstformtest::scrutorAlert(
        QStringLiteral("모든 SW를 정품으로 변경하시겠습니까? \n('예'를 선택하시면 모든 SW가 정품으로 변경됩니다.)"),
        platform::ui::kAlertSecondButtonReturn));
    form->allChange();
    EXPECT_FALSE(form->isNeedSave());

    // Moving the first row up moves nothing but marks the document changed.
    upper->selectRow(0);
    form->upAction();
    EXPECT_TRUE(form->isNeedSave());
    EXPECT_EQ(upper->model()->index(0, 4).data().toString(), QStringLiteral("맥OS"));
    // The mark is cleared before each further command; otherwise one left by an earlier step would
    // satisfy the next check.
    form->setNeedSave(false);
    // Row 0 is still selected, since moving it up had no effect. Moving it down swaps it with row
    // 1, which leaves <x> "Pro" in row 0 for the edit below.
    form->downAction();
    EXPECT_EQ(upper->model()->index(1, 4).data().toString(), QStringLiteral("맥OS"));
    EXPECT_TRUE(upper->selectionModel()->isRowSelected(1)) << "the selection moves with the row";
    EXPECT_TRUE(form->isNeedSave());

    // An edited licensed count is kept as typed and marks the document changed.
    form->setNeedSave(false);
    // Goes through the model's setData, the call a cell editor also ends in. Its return value
    // tells whether the cell accepted the edit.
    ASSERT_TRUE(upper->model()->setData(upper->model()->index(0, 6), QStringLiteral("2")));
    EXPECT_TRUE(form->isNeedSave());

    // Deleting through the software menu: the clicked row, after the question.
    form->setNeedSave(false);
    upper->selectRow(3);
    // Notes row 3 as the clicked row, which the delete command works on. The call has to come
    // before the delete.
    form->menuWillOpen(upper, 3);
    script.expectAlert(rstformtest::scrutorAlert(QStringLiteral("삭제하시겠습니까?"), platform::ui::kAlertSecondButtonReturn));
    // The menu passed in tells the command which table is meant: in the by-software view the
    // software menu belongs to the upper one.
    form->deleteSelectedRow(form->SWMenu());
    EXPECT_EQ(upper->model()->rowCount(), 4) << "answered 아니요";
    script.expectAlert(rstformtest::scrutorAlert(QStringLiteral("삭제하시겠습니까?")));
    form->deleteSelectedRow(form->SWMenu());
    EXPECT_EQ(upper->model()->rowCount(), 3);
    EXPECT_TRUE(form->isNeedSave());
    // The record was opened with 9 in this field. After the delete it holds 3, the number of user
    // rows, so deleting a program also rewrites the PC count.
    EXPECT_EQ(text(*form, "PCCountField"), QStringLiteral("3")) << "the PC count shows the users";
}

TEST_F(RstFormTest, PrivacyEraseBlanksTheChosenColumnsInMemoryOnly)
{
    auto form = open(path);
    ASSERT_TRUE(waitRead(*form));
    // Read before any erase, to show at the end that the erase did not reach the disk.
    const QByteArray file = readBytes(path);
    ScriptedDialogService script;
    // The callback runs while the modal window is up. It works the controls as a person would and
    // returns the response that ends the window.
    script.expectModalWindow(QStringLiteral("PXDelPrivacyWindowController"), [](QWidget* w) {
        platform::ui::clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseOK;
    });
    form->openDelPrivacyWindow();
    EXPECT_FALSE(form->isNeedSave()) << "no button on: nothing changes";
    script.expectModalWindow(QStringLiteral("PXDelPrivacyWindowController"), [](QWidget* w) {
        // Two boxes are ticked before cancelling, so the check proves that the answer decides, not
        // the state of the boxes.
        findChildNamed<QCheckBox>(w, QStringLiteral("IPButton"))->setChecked(true);
        findChildNamed<QCheckBox>(w, QStringLiteral("userNameButton"))->setChecked(true);
        platform::ui::clickChild(w, QStringLiteral("cancelButton"));
        return platform::ui::kModalResponseCancel;
    });
    form->openDelPrivacyWindow();
    EXPECT_FALSE(form->isNeedSave()) << "cancelled";
    script.expectModalWindow(QStringLiteral("PXDelPrivacyWindowController"), [](QWidget* w) {
        // Only the IP box this time. The user name ticked in the cancelled window must not carry
        // over, which the check on USER_NAME in the loop below confirms.
        findChildNamed<QCheckBox>(w, QStringLiteral("IPButton"))->setChecked(true);
        platform::ui::clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseOK;
    });
    form->openDelPrivacyWindow();
    EXPECT_TRUE(form->isNeedSave());
    // A reference into the form's own document, so the loop sees the tables as the erase left
    // them. Every row is checked, not only those on display.
    const TableMulti& users = form->rst()->m_pUserInfo;
    for (int32_t i = 0; i < int32_t(users.getCount()); ++i) {
        EXPECT_EQ(users.select(i, QStringLiteral("PC_IP")), QStringLiteral("-"));
        EXPECT_NE(users.select(i, QStringLiteral("USER_NAME")), QStringLiteral("-"));
    }
    EXPECT_EQ(readBytes(path), file) << "the file changes at the next save only";
}

TEST_F(RstFormTest, ExportAsksForItsFileAndWritesTheViewChosenWhenAnswered)
{
    // The proposed file name carries the time, so the clock is fixed; 7:08:09 must come out with
    // leading zeros as 07시08분09초.
    const platform::FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)));
    auto form = open(path);
    ASSERT_TRUE(waitRead(*form));
    ScriptedDialogService script;
    // The panel gives the path as it stands: it is used as it is.
    const QString chosen = dir.filePath(QStringLiteral("내보내기 %41.xls"));
    script.expectSavePanel(chosen, Modality::Sheet);
    QSignalSpy ended(form.get(), &PXRSTFormViewController::exportEnded);
    form->exportExels();
    // A sheet does not block: exportExels returns while the panel is still unanswered, and settle
    // lets the scripted answer arrive. Only then does the export start.
    script.settle();
    // The file is written on a worker. Its end arrives as a signal, which needs running events, so
    // the file must not be read before the count is reached.
    ASSERT_TRUE(rstformtest::waitCount(ended, 1));
    EXPECT_TRUE(ended.at(0).at(0).toBool());
    // A successful export brings up nothing after the panel, so the panel is the last dialog
    // shown.
    const platform::ui::ShownDialog& panel = script.shown().last();
    EXPECT_EQ(panel.kind, platform::ui::ShownDialog::Kind::SavePanel);
    // The proposed name has no extension; the xls type is given to the panel separately.
    EXPECT_EQ(panel.fileName, QStringLiteral("SW별 설치내역_2026년03월05일07시08분09초_mac"));
    EXPECT_EQ(panel.directory, platform::documentsPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("xls")});
    // The expected bytes come from running the same export over the form's tables here, so the
    // test follows changes of the export's text and checks only the choice of view, the encoding
    // and the file.
    const rstexport::Snapshot snapshot{form->rst()->m_pSWList, form->rst()->m_pUserInfo, form->rst()->m_pPCHistory};
    EXPECT_EQ(readBytes(chosen), HtmlExport::encode(rstexport::bySoftware(snapshot).text()));
    EXPECT_FALSE(form->isNeedSave()) << "an export changes nothing";

    // By PC; a file that cannot be written is reported with the export's own text.
    form->selectTableType(1);
    script.expectSavePanel(dir.filePath(QStringLiteral("no/such/folder/x.xls")), Modality::Sheet)
        .expectSheet(QStringLiteral("저장하지 못했습니다."));
    form->exportExels();
    script.settle();
    // The spy keeps counting from the first export, so the second end makes two.
    ASSERT_TRUE(rstformtest::waitCount(ended, 2));
    EXPECT_FALSE(ended.last().at(0).toBool());
    // The failure sheet follows the end of the export and needs its own turn of events before the
    // list of shown dialogs is complete.
    script.settle();
    // The failure sheet is now the last dialog, so the save panel stands one before it.
    EXPECT_TRUE(script.shown()[script.shown().size() - 2].fileName.startsWith(QStringLiteral("PC별 설치내역_")));

    // Cancelling the panel writes nothing.
    script.expectSavePanel(QString(), Modality::Sheet);
    form->exportExels();
    script.settle();
    // Gives an export started by mistake time to report itself; the count must stay at the two
    // earlier ones.
    modalrun::spin(50);
    EXPECT_EQ(ended.size(), 2);
}

TEST_F(RstFormTest, AnExportStillRunningIsJoinedWhenTheFormCloses)
{
    const QString big = rstfixtures::writeResult(dir, QStringLiteral("big.rst"), rstformtest::largerResult(300, 400, 60));
    const QString out = dir.filePath(QStringLiteral("big.xls"));
    ScriptedDialogService script;
    {
        auto form = open(big);
        ASSERT_TRUE(waitRead(*form));
        const rstexport::Snapshot snapshot{form->rst()->m_pSWList, form->rst()->m_pUserInfo, form->rst()->m_pPCHistory};
        // Made before the export starts, because the form's tables are gone by the time the file
        // is compared.
        const QByteArray expected = HtmlExport::encode(rstexport::bySoftware(snapshot).text());
        script.expectSavePanel(out, Modality::Sheet);
        form->exportExels();
        script.settle();
        // Closed at once (the tab goes, or the application quits): the export finishes
        // its file on the worker, which is joined before the form is gone.
        form->joinWorkers();
        form.reset();
        EXPECT_EQ(readBytes(out), expected);
    }
    {
        // At quit the window deletes its tabs without a word: the form's end waits for
        // the export, which still finishes its file whole.
        const QString atQuit = dir.filePath(QStringLiteral("at-quit.xls"));
        auto form = open(big);
        ASSERT_TRUE(waitRead(*form));
        const rstexport::Snapshot snapshot{form->rst()->m_pSWList, form->rst()->m_pUserInfo, form->rst()->m_pPCHistory};
        const QByteArray expected = HtmlExport::encode(rstexport::bySoftware(snapshot).text());
        script.expectSavePanel(atQuit, Modality::Sheet);
        form->exportExels();
        script.settle();
        // No joinWorkers call this time: the destructor alone has to wait. The file is read on the
        // next line, so a destructor that returned early would show as a short or missing file.
        form.reset();
        EXPECT_EQ(readBytes(atQuit), expected);
    }
    // A form closed while its result is still being read.
    auto reading = open(big);
    EXPECT_TRUE(reading->isLoading());
    // The worker may still be reading at this point. The form has to go without its outcome being
    // delivered to a destroyed object.
    reading.reset();
    // Turns the event loop so that anything the worker left queued would be delivered now. There
    // is nothing to compare; the step passes by not crashing.
    modalrun::spin(20);
}

// Makes pictures of the windows for a person to look at; the test itself compares nothing in them.
TEST_F(RstFormTest, LayoutOfBothViews)
{
    auto form = open(path);
    ASSERT_TRUE(waitRead(*form));
    form->resize(1180, 760);
    // The lower table starts hidden in the by-software view and would be missing from the first
    // picture.
    form->setHiddenOptionalView(false);
    form->BaseTableView()->selectRow(0);
    windowshots::showAndSave(form.get(), "rst-form-by-software");
    form->selectTableType(1);
    form->BaseTableView()->selectRow(1);
    windowshots::showAndSave(form.get(), "rst-form-by-pc");
    form->hide();

    PXDelPrivacyWindowController privacy(nullptr);
    windowshots::showAndSave(privacy.window(), "rst-privacy-dialog");
    privacy.window()->hide();
}

} // namespace

// A header click sorts on a worker: the window keeps turning while the sort is held,
// the table shows the old order until the new one is handed back in one step, the
// result equals the same sort made at once, and the document is not marked changed.
TEST_F(RstFormTest, HeaderClicksSortOffTheGuiThread)
{
    const QString larger = rstfixtures::writeResult(dir, QStringLiteral("larger.rst"), rstformtest::largerResult(12, 9, 4));
    // The cases cover both tables in both views. Columns are given by identifier and looked up
    // later, so moving a column does not break the list.
    const struct {
        rsttables::View view;
        rsttables::Side side;
        const char* column;
    } clicks[] = {
        {rsttables::View::BySoftware, rsttables::Side::Lower, "USER_NAME"}, // users sorted, history regrouped
        {rsttables::View::BySoftware, rsttables::Side::Lower, "PC_IP"},
        {rsttables::View::BySoftware, rsttables::Side::Upper, "PRODUCT"},
        {rsttables::View::ByPC, rsttables::Side::Lower, "PRODUCT"},         // software sorted, history regrouped
        {rsttables::View::ByPC, rsttables::Side::Lower, "EXE_FILE"},         // the history itself
        {rsttables::View::ByPC, rsttables::Side::Upper, "USER_NAME"},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.column);
        QStringList during;
        // Filled in only after the table and column are known, while the hold has to exist before
        // the form. Calling an empty std::function throws, so no sort may pass through the hold
        // before the assignment further down.
        std::function<void()> whileHeld;
        formstest::HeldSort held([&] { whileHeld(); });
        auto form = open(larger);
        ASSERT_TRUE(waitRead(*form));
        form->selectTableType(int(click.view));
        form->BaseTableView()->selectRow(1);
        const QList<rsttables::Column>& columns = rsttables::columns(click.view, click.side);
        // Stays -1 if no column of that view and side has the identifier, which the assertion
        // after the loop reports.
        int column = -1;
        for (int c = 0; c < columns.size(); ++c)
            column = columns.at(c).identifier == QLatin1String(click.column) ? c : column;
        ASSERT_GE(column, 0);
        QTableView* table = click.side == rsttables::Side::Upper ? form->BaseTableView() : form->optionalTableView();
        const QStringList before = formstest::columnTexts(table->model(), column);
        ASSERT_GT(before.size(), 1);
        // What the same sort makes at once, on a copy of the document.
        FileRST copy;
        copy.m_pSWList = form->rst()->m_pSWList;
        copy.m_pUserInfo = form->rst()->m_pUserInfo;
        copy.m_pPCHistory = form->rst()->m_pPCHistory;
        RstTables oracle;
        oracle.setDocument(&copy);
        oracle.selectTableType(click.view);
        // Repeats on the copy the selection of row 1 made in the form. The lower list holds only
        // the installations of the selected upper row, so without this the two lower lists would
        // not be comparable.
        oracle.selectionWillChange();
        oracle.upperRowWillBeSelected(1);
        // As a click leaves the indicator: the handler reads the order from it.
        table->horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
        // False means descending, matching the sort indicator set just before.
        oracle.sort(click.side, column, false);
        const QStringList expected = formstest::columnTexts(oracle.model(click.side), column);
        // If the sort left the order as it was, the later checks could not tell a finished sort
        // from one that never ran.
        ASSERT_NE(expected, before) << "the fixture must change the order";

        whileHeld = [&] { during = formstest::columnTexts(table->model(), column); };
        // Emitting the signal skips what a real click does to the indicator, which is why that was
        // set by hand. When the call returns, the held sort has ended and its order is in place,
        // so the checks follow without a wait.
        emit table->horizontalHeader()->sectionClicked(column);
        // Exactly one sort went through the hold, so opening the file and selecting a row did not
        // use it.
        EXPECT_EQ(held.sorts(), 1);
        EXPECT_GE(held.turnsHeld(), 10) << "the GUI thread turns while the sort runs";
        EXPECT_EQ(during, before) << "the old order until the hand-back";
        EXPECT_EQ(formstest::columnTexts(table->model(), column), expected);
        EXPECT_FALSE(form->isSorting());
        EXPECT_FALSE(form->isNeedSave());
        form.reset();
    }
}

// A second click while the first sort still runs supersedes it: only the newer order
// is put in place, also after the older sort has ended.
TEST_F(RstFormTest, ANewerSortSupersedesOneStillRunning)
{
    const QString larger = rstfixtures::writeResult(dir, QStringLiteral("larger.rst"), rstformtest::largerResult(12, 9, 4));
    // Captured by reference in the callback and still null here. It is set once the form exists,
    // before the first click can start a sort.
    QTableView* upper = nullptr;
    // Runs while the first sort is held and clicks another column, so the second sort is certain
    // to begin before the first has ended.
    formstest::HeldSort held([&] {
        upper->horizontalHeader()->setSortIndicator(5, Qt::DescendingOrder);
        emit upper->horizontalHeader()->sectionClicked(5); // INSTALL_CNT
    });
    auto form = open(larger);
    ASSERT_TRUE(waitRead(*form));
    upper = form->BaseTableView();
    // Created after the file has been read, so the resets of opening do not count.
    QSignalSpy resets(upper->model(), &QAbstractItemModel::modelReset);

    FileRST copy;
    copy.m_pSWList = form->rst()->m_pSWList;
    copy.m_pUserInfo = form->rst()->m_pUserInfo;
    copy.m_pPCHistory = form->rst()->m_pPCHistory;
    RstTables oracle;
    oracle.setDocument(&copy);
    oracle.sort(rsttables::Side::Upper, 5, false);
    // The product names in the order a sort by INSTALL_CNT alone gives. Names are compared rather
    // than counts, because equal counts would hide a different row order.
    const QStringList ids = formstest::columnTexts(oracle.model(rsttables::Side::Upper), 4);
    // Had the older sort landed first, rows of equal counts would stand otherwise.
    oracle.sort(rsttables::Side::Upper, 4, false);
    oracle.sort(rsttables::Side::Upper, 5, false);
    // Rows with equal counts keep the order they had before the sort, so sorting by PRODUCT first
    // leaves a trace. The test needs a fixture where that trace shows, or it could not tell one
    // sort from two.
    ASSERT_NE(formstest::columnTexts(oracle.model(rsttables::Side::Upper), 4), ids);

    upper->horizontalHeader()->setSortIndicator(4, Qt::DescendingOrder);
    emit upper->horizontalHeader()->sectionClicked(4); // PRODUCT, held; INSTALL_CNT clicked meanwhile
    EXPECT_EQ(held.sorts(), 2);
    EXPECT_FALSE(form->isSorting());
    // A single reset means the PRODUCT order never reached the table, not even for a moment.
    EXPECT_EQ(resets.size(), 1) << "one order put in place";
    EXPECT_EQ(formstest::columnTexts(upper->model(), 4), ids);
    modalrun::spin(20); // the older sort ends; its outcome is dropped
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(formstest::columnTexts(upper->model(), 4), ids);
}

// A header click of the upper table with hidden rows in the result and a row selected:
// the selection follows its program (or PC) to its new row, the lower list shows exactly
// that one's installations, and a delete in the lower list removes the row it shows.
TEST_F(RstFormTest, TheLowerListFollowsTheSelectedRowThroughAnUpperSort)
{
    // The selected row is named by its text and not its number, because the number is what the
    // sort changes.
    const struct {
        rsttables::View view;
        int column;
        Qt::SortOrder order;
        const char* selected; // PRODUCT (by software) or USER_NAME (by PC)
    } cases[] = {
        {rsttables::View::BySoftware, 4, Qt::DescendingOrder, "메모장"},   // PRODUCT
        {rsttables::View::BySoftware, 4, Qt::AscendingOrder, "나눔고딕"},
        {rsttables::View::BySoftware, 1, Qt::DescendingOrder, "맥OS"},     // GUBUN: the hidden row first
        {rsttables::View::BySoftware, 5, Qt::AscendingOrder, "<x> \"Pro\""}, // INSTALL_CNT
        {rsttables::View::BySoftware, 3, Qt::DescendingOrder, "나눔고딕"}, // COMPANY
        {rsttables::View::ByPC, 2, Qt::AscendingOrder, "박민수"},          // USER_NAME
        {rsttables::View::ByPC, 1, Qt::DescendingOrder, "김철수"},          // GROUP_NAME
        {rsttables::View::ByPC, 3, Qt::DescendingOrder, "이'영희"},         // PC_NAME
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.selected) + " column " + std::to_string(c.column));
        auto form = open(path);
        ASSERT_TRUE(waitRead(*form));
        const bool bySoftware = c.view == rsttables::View::BySoftware;
        form->selectTableType(int(c.view));
        QTableView* upper = form->BaseTableView();
        QTableView* lower = form->optionalTableView();
        // PRODUCT is column 4 of the by-software table and USER_NAME is column 2 of the by-PC
        // table.
        const int nameColumn = bySoftware ? 4 : 2;
        const QString name = QString::fromUtf8(c.selected);
        // The position on display, where hidden rows do not count; it can differ from the row in
        // the document. indexOf gives -1 for a name that is not shown.
        const int row = int(formstest::columnTexts(upper->model(), nameColumn).indexOf(name));
        ASSERT_GE(row, 0);
        upper->selectRow(row);

        upper->horizontalHeader()->setSortIndicator(c.column, c.order);
        emit upper->horizontalHeader()->sectionClicked(c.column);
        ASSERT_FALSE(form->isSorting());

        const QModelIndexList selected = upper->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(upper->model()->index(selected.first().row(), nameColumn).data().toString(), name)
            << "the selection follows its row";
        // The history rows of that program (PC), in history order, read from the document.
        const TableMulti& owners = bySoftware ? form->rst()->m_pSWList : form->rst()->m_pUserInfo;
        const QString key = bySoftware ? QStringLiteral("PRODUCT") : QStringLiteral("USER_NAME");
        // Looked up by name after the sort, so the check holds whether or not the sort gave the
        // rows new IDs.
        int32_t id = -1;
        for (int32_t r = 0; r < int32_t(owners.getCount()); ++r)
            if (owners.select(r, key) == name)
                id = resultrows::intValue(owners.select(r, QStringLiteral("ID")));
        const TableMulti& history = form->rst()->m_pPCHistory;
        QStringList expected;
        QStringList rows;
        for (int32_t h = 0; h < int32_t(history.getCount()); ++h) {
            // Each history row is kept as one whole line of text, to be compared after the delete.
            rows << history.selectToStr(h);
            // Both sides are compared as numbers, since the fixture holds an ID with a leading
            // zero.
            if (resultrows::intValue(history.select(h, bySoftware ? QStringLiteral("SW_ID") : QStringLiteral("USER_ID"))) == id)
                expected << history.select(h, QStringLiteral("EXE_FILE"));
        }
        EXPECT_EQ(formstest::columnTexts(lower->model(), 5), expected) << "EXE_FILE of the lower list";
        // A program or PC without installations has an empty lower list, which was just checked;
        // there is no row to delete.
        if (expected.isEmpty())
            continue;

        // Deleting the lower list's first row removes that installation and no other.
        QString doomed;
        // Finds the history row behind the first lower row by its EXE_FILE and stops at the first
        // match, because the condition ends the loop once doomed is set.
        for (int32_t h = 0; h < int32_t(history.getCount()) && doomed.isEmpty(); ++h)
            if (history.select(h, QStringLiteral("EXE_FILE")) == expected.first())
                doomed = history.selectToStr(h);
        lower->selectRow(0);
        form->menuWillOpen(lower, 0);
        ScriptedDialogService script;
        script.expectAlert(rstformtest::scrutorAlert(QStringLiteral("삭제하시겠습니까?")));
        // The lower table has the menu of the other kind: under a program it lists PCs and takes
        // the PC menu, under a PC it lists software.
        form->deleteSelectedRow(bySoftware ? form->PCMenu() : form->SWMenu());
        QStringList left;
        for (int32_t h = 0; h < int32_t(form->rst()->m_pPCHistory.getCount()); ++h)
            left << form->rst()->m_pPCHistory.selectToStr(h);
        rows.removeOne(doomed);
        // Compares the lists in order, so the delete must neither take another row nor rearrange
        // those that stay.
        EXPECT_EQ(left, rows);
    }
}

// A result handed over from a merged list is put in the form's order on a worker: the
// form holds no result until then, and the empty one it made is gone at once.
TEST_F(RstFormTest, AHandedOverResultIsOrderedOffTheGuiThread)
{
    auto result = rstfixtures::openResult(
        rstfixtures::writeResult(dir, QStringLiteral("list.rst"), rstfixtures::resultText(QString())));
    // Written in the merged list's order, not the form's.
    result->m_pSWList.sortByFieldName(QStringLiteral("PRODUCT"), false);
    result->m_pUserInfo.sortByFieldName(QStringLiteral("USER_NAME"), false);
    PXRSTFormViewController form(std::nullopt);
    form.setRSTFile(std::move(result));
    EXPECT_TRUE(form.isLoading()) << "nothing sorted on the GUI thread";
    // The constructor had made an empty result for the new form. It is dropped as soon as another
    // is handed over, so nobody can edit or save it in the meantime.
    EXPECT_EQ(form.rst(), nullptr);
    EXPECT_EQ(form.BaseTableView()->model()->rowCount(), 0);
    form.setRSTFile(rstfixtures::openResult(path)); // refused while one is being taken
    ASSERT_TRUE(waitRead(form));
    ASSERT_TRUE(form.rst());
    const TableMulti& software = form.rst()->m_pSWList;
    const TableMulti& users = form.rst()->m_pUserInfo;
    ASSERT_EQ(software.getCount(), 5u);
    // After the ordering a row's ID equals its position, 0 to 4 for the five programs.
    for (int32_t r = 0; r < int32_t(software.getCount()); ++r)
        EXPECT_EQ(software.select(r, QStringLiteral("ID")), QString::number(r));
    for (int32_t r = 0; r < int32_t(users.getCount()); ++r)
        EXPECT_EQ(users.select(r, QStringLiteral("ID")), QString::number(r));
    EXPECT_EQ(form.BaseTableView()->model()->rowCount(), 4) << "the hidden row is not shown";
    // Also tells which result was taken: this one has no record and counts its 3 users, while the
    // refused one carries a stored count of 9.
    EXPECT_EQ(text(form, "PCCountField"), QStringLiteral("3"));
    // The lower list of a row comes from the history keys made on the worker.
    form.selectTableType(1);
    form.BaseTableView()->selectRow(2);
    // The same count as for row 2 of the by-PC view when the result is opened from a file.
    EXPECT_EQ(form.optionalTableView()->model()->rowCount(), 3);
}
