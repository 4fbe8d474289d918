// The console's input dialogs, the PC picker and the whole-number formatter, driven
// offscreen through the scripted dialog service: which missing-value sheet comes first
// and where the cursor goes after it, the changed flag, the PC-kind column, cleaning of
// typed control characters, the software dialog starting empty each time, the picker's
// select-all and empty selections.
#include "FormsTestSupport.h"
#include "console/InputRules.h"
#include "console/windows/OnlyIntegerValueFormatter.h"
#include "console/windows/PXInputSoftwareWindowController.h"
#include "console/windows/PXInputUserWindowController.h"
#include "console/windows/PXSelectPCWindowController.h"
#include "data/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "ui/WidgetTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using platform::ui::clickChild;
using platform::ui::ScriptedDialogService;

namespace {

struct UserAnswer {
    QStringList values; // computer, company, user, kind
    bool changed = false;
};

// Keeps every answer in order, so a test can check both the values and that exactly one answer, or
// none, was sent.
class RecordingUser : public PXInputUserWindowControllerDelegate {
public:
    void InputUserWindowController(PXInputUserWindowController*, const QString& computerName,
                                   const QString& companyName, const QString& userName, const QString& pcType,
                                   bool changed) override
    {
        answers.append({{computerName, companyName, userName, pcType}, changed});
    }
    QList<UserAnswer> answers;
};

class RecordingSoftware : public PXInputSoftwareWindowControllerDelegate {
public:
    void inputSoftwareWindowController(PXInputSoftwareWindowController*, const QString& company,
                                       const QString& product, const QString& appFile, const QString& version) override
    {
        answers.append({company, product, appFile, version});
    }
    // The delegate has two overloads that differ by the extra values. This one reports a failure,
    // so an answer sent the wrong way cannot pass unnoticed.
    void inputSoftwareWindowController(PXInputSoftwareWindowController*, const QString&, const QString&,
                                       const QString&, const QString&, const QString&) override
    {
        ADD_FAILURE() << "the dialog never sends the answer with price and path";
    }
    QList<QStringList> answers;
};

// The two kinds of answer go to separate lists, which lets a test see which overload the picker
// chose. The entries are overwritten by each answer, while the ids pile up.
class RecordingPicker : public selectPCDelegate {
public:
    void selectPC(const QStringList& ids) override { plain.append(ids); }
    void selectPC(const QStringList& ids, const ChecklistRecords& entries) override
    {
        withEntries.append(ids);
        pasted = entries;
    }
    QList<QStringList> plain, withEntries;
    ChecklistRecords pasted;
};

class InputUserDialogTest : public uitest::WidgetTest {
protected:
    ScriptedDialogService script;
    RecordingUser delegate;
};

// Each confirm stops at the first missing value in the order computer, company, user. The test
// fills one field per round, so every round moves on to the next sheet.
TEST_F(InputUserDialogTest, MissingValuesInOrderAndTheCursorAfterTheSheet)
{
    PXInputUserWindowController dialog;
    dialog.setDelegate(&delegate);
    // This callback runs inside dialog.run() below. The sheets it meets are scripted further down,
    // which is in time because nothing is shown before run().
    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [&](QWidget* w) {
        // All empty: only the computer name's alert.
        clickChild(w, QStringLiteral("confirmButton"));
        // The cursor is placed after the sheet has been answered, so the sheet has to be settled
        // before the focus is checked.
        script.settle();
        EXPECT_EQ(w->focusWidget(), dialog.computerNameField());
        EXPECT_TRUE(w->isVisible());
        dialog.computerNameField()->setText(QStringLiteral("MAC-01"));
        clickChild(w, QStringLiteral("confirmButton"));
        script.settle();
        EXPECT_EQ(w->focusWidget(), dialog.companyNameField());
        dialog.companyNameField()->setText(QStringLiteral("영업부"));
        clickChild(w, QStringLiteral("confirmButton"));
        script.settle();
        EXPECT_EQ(w->focusWidget(), dialog.userNameField());
        dialog.userNameField()->setText(QStringLiteral("김철수"));
        clickChild(w, QStringLiteral("confirmButton"));
        // With all three values present no sheet comes up, and confirming closes the dialog at
        // once.
        EXPECT_FALSE(w->isVisible());
        return platform::ui::kModalResponseCancel;
    });
    script.expectSheet(QStringLiteral("컴퓨터명을 입력해 주세요"))
        .expectSheet(QStringLiteral("회사(부서)명을 입력해 주세요"))
        .expectSheet(QStringLiteral("사용자명을 입력해 주세요"));
    dialog.run();
    // Three confirms with something missing gave three messages, so a confirm does not go on to
    // complain about the later fields.
    EXPECT_EQ(script.shownMessages().size(), 3);
    ASSERT_EQ(delegate.answers.size(), 1);
    // The PC kind was not touched, and the dialog delivers "0" for it.
    EXPECT_EQ(delegate.answers[0].values, (QStringList{"MAC-01", "영업부", "김철수", "0"}));
    EXPECT_TRUE(delegate.answers[0].changed); // an empty dialog always reports a change
}

TEST_F(InputUserDialogTest, ChangedFlagAgainstTheOpeningValues)
{
    struct Case {
        const char* kind;
        int click;            // column to choose, -1: leave
        const char* computer; // new text, nullptr: leave
        bool changed;
        const char* delivered;
    };
    // The flag compares what is delivered with what the dialog was opened with, not whether
    // anything was clicked. Opened with "2", the dialog checks column 0 and delivers "0"; "0"
    // differs from "2", so it reports a change though nobody touched it.
    const Case cases[] = {
        {"0", -1, nullptr, false, "0"},
        {"1", -1, nullptr, false, "1"},
        {"0", 1, nullptr, true, "1"},        // only the PC kind
        {"1", -1, "MAC-09", true, "1"},      // only a name
        {"2", -1, nullptr, true, "0"},       // an odd stored kind leaves column 0
        {"-", -1, nullptr, true, "0"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that no opening values or clicks carry over from the one
        // before.
        PXInputUserWindowController dialog(QStringLiteral("MAC-01"), QStringLiteral("영업부"), QStringLiteral("김철수"),
                                           QString::fromLatin1(c.kind));
        dialog.setDelegate(&delegate);
        EXPECT_EQ(dialog.computerNameField()->text(), QStringLiteral("MAC-01"));
        EXPECT_EQ(dialog.PCTypeMatrix()->checkedId(), inputrules::pcTypeColumn(QString::fromLatin1(c.kind)));
        if (c.click >= 0)
            dialog.PCTypeMatrix()->button(c.click)->click();
        if (c.computer)
            dialog.computerNameField()->setText(QString::fromLatin1(c.computer));
        // The delegate is shared by all cases, so the answer of the previous one has to go before
        // the count is checked.
        delegate.answers.clear();
        // Confirm works without the dialog being run, which keeps the table of cases free of
        // scripted windows.
        dialog.Confirm();
        ASSERT_EQ(delegate.answers.size(), 1) << c.kind;
        EXPECT_EQ(delegate.answers[0].changed, c.changed) << c.kind;
        EXPECT_EQ(delegate.answers[0].values.at(3), QString::fromLatin1(c.delivered)) << c.kind;
    }
    EXPECT_EQ(inputrules::pcTypeColumn(QStringLiteral("1")), 1);
    // A number without a column of its own falls back to column 0, as does a negative one.
    EXPECT_EQ(inputrules::pcTypeColumn(QStringLiteral("7")), 0);
    EXPECT_EQ(inputrules::pcTypeColumn(QStringLiteral("-1")), 0);
}

TEST_F(InputUserDialogTest, TypedControlCharactersBecomeSpacesAndCancelSendsNothing)
{
    {
        PXInputUserWindowController dialog;
        dialog.setDelegate(&delegate);
        dialog.computerNameField()->setText(QStringLiteral("MAC\t01"));
        dialog.companyNameField()->setText(QStringLiteral("영업\r\n부"));
        // The hex escape ends at the Hangul letter, which is no hex digit, so the text holds the
        // single control character 1.
        dialog.userNameField()->setText(QStringLiteral("김\x01철수"));
        dialog.Confirm();
        ASSERT_EQ(delegate.answers.size(), 1);
        // Each control character becomes one space and runs are not merged: the "\r\n" in the
        // company leaves two spaces.
        EXPECT_EQ(delegate.answers[0].values, (QStringList{"MAC 01", "영업  부", "김 철수", "0"}));
    }
    PXInputUserWindowController dialog;
    dialog.setDelegate(&delegate);
    dialog.computerNameField()->setText(QStringLiteral("x"));
    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        return platform::ui::kModalResponseCancel;
    });
    dialog.run();
    // The one answer is still that of the first dialog; Escape has added none.
    EXPECT_EQ(delegate.answers.size(), 1);
}

class SoftwareDialogTest : public uitest::WidgetTest {
protected:
    ScriptedDialogService script;
    RecordingSoftware delegate;
};

// The company is asked for before the product even when only the product is filled in. Once both
// are there, four values go out and the dialog clears itself.
TEST_F(SoftwareDialogTest, MissingCompanyThenProductThenTheFourValues)
{
    PXInputSoftwareWindowController dialog;
    dialog.setDelegate(&delegate);
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), [&](QWidget* w) {
        dialog.productField()->setText(QStringLiteral("제품"));
        clickChild(w, QStringLiteral("confirmButton"));
        script.settle();
        EXPECT_EQ(w->focusWidget(), dialog.companyField());
        // The product typed in the first round is removed again, so that with the company given
        // the second sheet has something to miss.
        dialog.productField()->clear();
        dialog.companyField()->setText(QStringLiteral("회사\t이름"));
        clickChild(w, QStringLiteral("confirmButton"));
        script.settle();
        EXPECT_EQ(w->focusWidget(), dialog.productField());
        dialog.productField()->setText(QStringLiteral("제품"));
        // Price and file path are typed on purpose: neither may turn up in the answer, which has
        // room for four values only.
        dialog.priceField()->setText(QStringLiteral("1000"));
        dialog.filePathField()->setText(QStringLiteral("/Applications/X.app"));
        dialog.app_fileField()->setText(QStringLiteral("X.app"));
        clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    script.expectSheet(QStringLiteral("저작권사명을 입력해 주세요")).expectSheet(QStringLiteral("프로그램명을 입력해 주세요"));
    dialog.run();
    ASSERT_EQ(delegate.answers.size(), 1);
    // Only company and product are required. The version was left blank and is passed on as an
    // empty text, not as "-".
    EXPECT_EQ(delegate.answers[0], (QStringList{"회사 이름", "제품", "X.app", ""}));
    // All six fields must be empty after a confirm, the price and path that were not sent
    // included.
    for (QLineEdit* f : {dialog.companyField(), dialog.productField(), dialog.priceField(), dialog.app_fileField(),
                         dialog.filePathField(), dialog.versionField()})
        EXPECT_TRUE(f->text().isEmpty()) << f->objectName().toStdString();
}

// One dialog object is run twice, so texts left from the cancelled round would show in the second.
// The two scripted windows are used in the order they are given.
TEST_F(SoftwareDialogTest, CancelledAndOpenedAgainItStartsEmpty)
{
    PXInputSoftwareWindowController dialog;
    dialog.setDelegate(&delegate);
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), [&](QWidget* w) {
        dialog.companyField()->setText(QStringLiteral("회사"));
        dialog.versionField()->setText(QStringLiteral("1.0"));
        clickChild(w, QStringLiteral("cancelButton"));
        return platform::ui::kModalResponseCancel;
    });
    script.expectModalWindow(QStringLiteral("PXInputSoftwareWindowController"), [&](QWidget* w) {
        EXPECT_TRUE(dialog.companyField()->text().isEmpty());
        EXPECT_TRUE(dialog.versionField()->text().isEmpty());
        // Closing the window without any button counts as a cancel too: no answer is sent.
        w->close();
        return platform::ui::kModalResponseCancel;
    });
    dialog.run();
    dialog.run();
    EXPECT_TRUE(delegate.answers.isEmpty());
}

class SelectPCTest : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        users.setFieldWithRecord(
            QStringLiteral("ID\tGROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"),
            QStringLiteral("\t"));
        // The rows are written with bars for legibility and turned into tab-separated records. The
        // ids 3, 7 and 9 differ from the row numbers, so a test notices if one is handed out for
        // the other.
        for (const char* row : {"3|영업부|MAC-01|김철수|-|-|0|-|-", "7|개발부|MAC-02|이영희|-|-|1|-|-",
                                "9|총무부|MAC-03|박민수|-|-|-|-|-"})
            users.add(QString::fromUtf8(row).replace(QLatin1Char('|'), QLatin1Char('\t')), QStringLiteral("\t"));
        picker.setUserInfo(&users);
        picker.setDelegate(&delegate);
        // The tester is attached before windowDidLoad, so it also watches what loading does to the
        // model. In fatal mode a broken model rule aborts the test program instead of just
        // logging.
        tester = std::make_unique<QAbstractItemModelTester>(picker.items(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        picker.windowDidLoad();
    }
    // Ticks go through the model's check-state role, the way a click on a check box in a view
    // would.
    void tick(int row, bool on)
    {
        picker.items()->setData(picker.items()->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    // Declared before the picker, which is given only a pointer to this table, so the table
    // outlives it.
    TableMulti users;
    ScriptedDialogService script;
    RecordingPicker delegate;
    PXSelectPCWindowController picker;
    // Declared last and thus destroyed first, while the picker's model it watches still exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(SelectPCTest, RowsShowTheirUserAndKind)
{
    ASSERT_EQ(picker.items()->rowCount(), 3);
    const auto cell = [&](int r, int c) { return picker.items()->data(picker.items()->index(r, c)).toString(); };
    // The first column is a running number from 1 and not the id: the first row shows "1" though
    // its id is 3.
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(2, 0), "3");
    EXPECT_EQ(cell(1, 1), "개발부");
    EXPECT_EQ(cell(1, 2), "이영희");
    EXPECT_EQ(cell(1, 3), "MAC-02");
    // Kind "0" is shown as a word, while kind "1" leaves the cell blank.
    EXPECT_EQ(cell(0, 4), "브랜드");
    EXPECT_EQ(cell(1, 4), "");
}

TEST_F(SelectPCTest, TickingEveryRowSwitchesSelectAllAndOneUntickSwitchesItOff)
{
    tick(0, true);
    tick(1, true);
    // Two of three rows are ticked, which is not yet all of them.
    EXPECT_FALSE(picker.selectAllBtn()->isChecked());
    tick(2, true);
    EXPECT_TRUE(picker.selectAllBtn()->isChecked());
    tick(1, false);
    EXPECT_FALSE(picker.selectAllBtn()->isChecked());
    // Rows 0 and 2 are still ticked and the box is off at this point, so the click has to add the
    // missing row and not just flip each one.
    picker.selectAllBtn()->click(); // on: every row ticked
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(picker.items()->rowAt(r).check0) << r;
    picker.selectAllBtn()->click(); // off: none
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(picker.items()->rowAt(r).check0) << r;
}

// A tick alone does not count as a selection: row 1 is ticked, but no row is highlighted and
// select-all is off, so the picker asks for one and sends nothing.
TEST_F(SelectPCTest, NothingHighlightedAndSelectAllOffShowsTheSheet)
{
    tick(1, true);
    script.expectAlert({QStringLiteral("Scrutor"), platform::ui::kAlertFirstButtonReturn, platform::ui::Modality::Sheet,
                        QStringLiteral("선택된 항목이 없습니다."), QStringList{QStringLiteral("확인")}, platform::ui::AlertStyle::Warning});
    picker.pressSelect();
    script.settle();
    EXPECT_TRUE(delegate.plain.isEmpty());
}

// Highlighting a row lets the picker answer, but only ticks decide which ids it hands back. Here
// one row is highlighted and none ticked, so the answer is an empty list.
TEST_F(SelectPCTest, HighlightedWithoutTicksHandsBackNoIdsAndTicksGoInListOrder)
{
    script.expectModalWindow(QStringLiteral("PXSelectPCWindowController"), [&](QWidget* w) {
        picker.listView()->selectRow(0);
        clickChild(w, QStringLiteral("selectButton"));
        return platform::ui::kModalResponseCancel;
    });
    picker.run();
    ASSERT_EQ(delegate.plain.size(), 1);
    EXPECT_TRUE(delegate.plain[0].isEmpty());

    PXSelectPCWindowController withEntries;
    withEntries.setUserInfo(&users);
    withEntries.setDelegate(&delegate);
    // In this mode the answer goes through the overload that also carries the entries; the check
    // of the plain list at the end shows that it is not sent both ways.
    withEntries.setIsChecckList(true);
    const ChecklistRecords entries{{{QStringLiteral("PRODUCT"), QStringLiteral("제품")}}};
    withEntries.setPasteArr(entries);
    script.expectModalWindow(QStringLiteral("PXSelectPCWindowController"), [&](QWidget* w) {
        auto* m = withEntries.items();
        // Row 2 is ticked before row 0, yet the ids must come as 3, 9, in list order. Row 1 is
        // highlighted without a tick, so its id 7 stays out.
        m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole);
        m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        withEntries.listView()->selectRow(1);
        clickChild(w, QStringLiteral("selectButton"));
        return platform::ui::kModalResponseCancel;
    });
    withEntries.run();
    ASSERT_EQ(delegate.withEntries.size(), 1);
    EXPECT_EQ(delegate.withEntries[0], (QStringList{"3", "9"}));
    EXPECT_EQ(delegate.pasted, entries);
    EXPECT_EQ(delegate.plain.size(), 1);
}

TEST(IntegerFormatter, PartialTextsAndTyping)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // Texts are judged while still being typed, so an empty field has to pass, or the user could
    // not clear it. A sign and a leading space pass as well; letters and a decimal point do not.
    const Case cases[] = {{"", true}, {"12", true}, {"-3", true}, {" 5", true}, {"12a", false}, {"1.5", false},
                          {"a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(OnlyIntegerValueFormatter::isPartialStringValid(QString::fromLatin1(c.text)), c.valid) << c.text;

    QLineEdit field;
    // The field is the validator's parent and deletes it.
    field.setValidator(new OnlyIntegerValueFormatter(&field));
    // Each key is judged on its own: "a" and "." are refused and the digits around them kept, so
    // "12a3.5" leaves "1235".
    QTest::keyClicks(&field, QStringLiteral("12a3.5"));
    EXPECT_EQ(field.text(), QStringLiteral("1235"));
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString()); // empty is fine
}

} // namespace
