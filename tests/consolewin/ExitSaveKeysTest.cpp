// The quit-time sheet under the Qt dialog service answers the keyboard as a dialog
// does: Return saves (its default button), Esc cancels.
#include "console/windows/PXExitSaveWindowController.h"
#include "platform/ui/DialogService.h"
#include "ui/WidgetTestSupport.h"

#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

using Choice = PXExitSaveWindowController::Choice;

class ExitSaveKeys : public uitest::WidgetTest {};

TEST_F(ExitSaveKeys, ReturnSavesAndEscapeCancels)
{
    ASSERT_EQ(platform::ui::installedDialogService(), nullptr) << "the Qt-backed service answers";
    struct Case {
        Qt::Key key;
        Choice choice;
    };
    for (const Case& c : {Case{Qt::Key_Return, Choice::Save}, Case{Qt::Key_Escape, Choice::Cancel}}) {
        SCOPED_TRACE(c.key == Qt::Key_Return ? "Return" : "Esc");
        // No tabs: the save it starts fails, which is not what is looked at here.
        PXExitSaveWindowController sheet(nullptr, {QStringLiteral("/home/a/샘플회사.rst")}, nullptr);
        bool wasModal = false;
        uitest::soon([&] {
            wasModal = QApplication::activeModalWidget() == &sheet;
            sheet.listView()->setFocus();
            QTest::keyClick(sheet.listView(), c.key);
            QCoreApplication::processEvents();
            if (sheet.isVisible()) // the key did nothing: end the run, so the test fails, not hangs
                platform::ui::dialogs().stopModal(&sheet, platform::ui::kModalResponseStop);
        });
        EXPECT_EQ(sheet.run(), c.choice);
        EXPECT_TRUE(wasModal);
    }
}

} // namespace
