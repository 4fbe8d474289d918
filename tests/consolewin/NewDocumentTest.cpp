// The new-document chooser with faked tabs: a new investigation result opens at once; a
// new per-PC document waits for the user-input dialog, opens its tab at once with the
// four values and shows the checklist viewer only after the "OS를 추가해 주십시요." sheet;
// cancelling opens nothing.
#include "FormsTestSupport.h"
#include "console/windows/PXNewFileWindowController.h"
#include "platform/ui/ScriptedDialogService.h"
#include "ui/WidgetTestSupport.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using platform::ui::clickChild;
using platform::ui::ScriptedDialogService;

namespace {

// The script answers the dialogs and the fake console records which tabs were asked for. The
// chooser is handed neither of them, so both are fixture members that exist before a test calls
// run().
class NewDocumentTest : public uitest::WidgetTest {
protected:
    ScriptedDialogService script;
    formstest::FakeConsole console;
};

TEST_F(NewDocumentTest, RowOneOpensAnInvestigationResultAtOnce)
{
    PXNewFileWindowController chooser;
    // The handler returns the cancel response although OK was pressed. The result tab opens all
    // the same, so it is the click that decides and not the returned value.
    script.expectModalWindow(QStringLiteral("PXNewFileWindowController"), [](QWidget* w) {
        clickChild(w, QStringLiteral("fileType1"));
        clickChild(w, QStringLiteral("okButton"));
        return platform::ui::kModalResponseCancel;
    });
    chooser.run();
    ASSERT_EQ(console.tabs.results.size(), 1u);
    EXPECT_EQ(console.tabs.results.front(), nullptr); // the form keeps the empty result it makes
    // The per-PC list is checked too, because choosing row one must not also start the other kind
    // of document.
    EXPECT_TRUE(console.tabs.newHrf.isEmpty());
}

TEST_F(NewDocumentTest, RowZeroWaitsForTheDialogAndCancellingOpensNothing)
{
    PXNewFileWindowController chooser;
    script.expectModalWindow(QStringLiteral("PXNewFileWindowController"), [](QWidget* w) {
        clickChild(w, QStringLiteral("okButton")); // row 0 is chosen first
        return platform::ui::kModalResponseCancel;
    });
    // Confirming row 0 leads to this second window, so both handlers are registered before run().
    // Cancelling here must undo the choice already made in the chooser.
    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        clickChild(w, QStringLiteral("cancelButton"));
        return platform::ui::kModalResponseCancel;
    });
    chooser.run();
    EXPECT_TRUE(console.tabs.newHrf.isEmpty());
    EXPECT_TRUE(console.tabs.results.empty());

    // The second round cancels in the chooser itself. Only one window is expected this time: the
    // user-input dialog must not appear.
    script.expectModalWindow(QStringLiteral("PXNewFileWindowController"), [](QWidget* w) {
        clickChild(w, QStringLiteral("cancelButton"));
        return platform::ui::kModalResponseCancel;
    });
    chooser.run();
    EXPECT_TRUE(console.tabs.newHrf.isEmpty());
}

TEST_F(NewDocumentTest, ConfirmedTheTabOpensAtOnceAndTheViewerAfterTheSheet)
{
    // This is the one test whose flow reaches a sheet, and the one that gives the console a main
    // window. The widget is declared before the chooser and so outlives it.
    QWidget mainWindow;
    console.mainWindow = &mainWindow;
    PXNewFileWindowController chooser;
    script.expectModalWindow(QStringLiteral("PXNewFileWindowController"), [](QWidget* w) {
        clickChild(w, QStringLiteral("okButton"));
        return platform::ui::kModalResponseCancel;
    });
    script.expectModalWindow(QStringLiteral("PXInputUserWindowController"), [](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("computerNameField"))->setText(QStringLiteral("MAC-7"));
        w->findChild<QLineEdit*>(QStringLiteral("companyNameField"))->setText(QStringLiteral("기획부"));
        w->findChild<QLineEdit*>(QStringLiteral("userNameField"))->setText(QStringLiteral("정미나"));
        clickChild(w, QStringLiteral("pcType1"));
        clickChild(w, QStringLiteral("confirmButton"));
        return platform::ui::kModalResponseCancel;
    });
    script.expectSheet(QStringLiteral("OS를 추가해 주십시요."));
    // The starting value -1 stands for "the viewer never ran". The hook stores the number of tabs
    // at the moment the viewer starts, so a final 1 proves the order: a viewer opened before the
    // tab would have stored 0.
    int tabsWhenViewerOpened = -1;
    console.onRunCheckList = [&] { tabsWhenViewerOpened = int(console.tabs.newHrf.size()); };
    chooser.run();
    ASSERT_EQ(console.tabs.newHrf.size(), 1);
    // The values are computer name, company, user and PC type, in that order; the last "1" comes
    // from the pcType1 button.
    EXPECT_EQ(console.tabs.newHrf.first(), (QStringList{"MAC-7", "기획부", "정미나", "1"}));
    EXPECT_EQ(console.checkListRuns, 0); // the sheet is still up
    // The three entries are the chooser, the user-input dialog and the sheet, which has to be the
    // last.
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_EQ(script.shown().last().modality, platform::ui::Modality::Sheet);
    // Settling lets the sheet be answered, and only then may the viewer start: the run count goes
    // from 0 above to 1 below.
    script.settle();
    EXPECT_EQ(console.checkListRuns, 1);
    EXPECT_EQ(tabsWhenViewerOpened, 1);
}

} // namespace
