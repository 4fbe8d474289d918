// The console's own windows with their Korean texts: nothing clipped, and with
// SCRUTOR_SCREENSHOT_DIR set a picture of each (taken under Xvfb to be looked at).
#include "ShellTestSupport.h"

#include "console/windows/PXExitSaveWindowController.h"
#include "console/windows/PXSplashScreenWindowController.h"
#include "support/WindowShots.h"

#include <QProgressBar>
#include <QLabel>
#include <QPushButton>

namespace {

using shelltest::Shell;

class ShellLayout : public uitest::WidgetTest {};

TEST_F(ShellLayout, MainWindowWithListsTabsAndTheProgressStrip)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    PXUserDefaults* s = shelltest::settings();
    shelltest::writeSampleHrfs(s->HRFFolderPath(), {QStringLiteral("영업부_김철수_20240501_mac.hrf"),
                                                    QStringLiteral("개발부_이영희_20240502_mac.hrf"),
                                                    QStringLiteral("총무부_박민수_20240503_mac.hrf")});
    // The files were written after the shell had started, so the pane has to read its folders
    // again to list them.
    shell.pane()->initFileArr();
    ASSERT_TRUE(shell.open(s->HRFFolderPath() + QStringLiteral("/영업부_김철수_20240501_mac.hrf")));
    ASSERT_TRUE(shell.open(s->TLSFolderPath() + QStringLiteral("/20240504_101010_mac.tls")));
    shell.app->setProgressHidden(false);
    // One of three steps, so the bar stands at a third and agrees with the "1 / 3" set as the
    // label's text.
    shell.window()->progressIndicator->setRange(0, 3);
    shell.window()->progressIndicator->setValue(1);
    shell.window()->progressLabel->setText(QStringLiteral("1 / 3"));
    shell.window()->resize(1100, 700);
    windowshots::showAndSave(shell.window(), "console-shell-main");
    shell.window()->hide();
}

TEST_F(ShellLayout, QuitTimeSheet)
{
    // Declared before the sheet so that it is destroyed after it. In the other order the parent's
    // destructor would delete its child, the sheet, which lives on the stack.
    QWidget parent;
    parent.resize(900, 600);
    // One entry is a full path and the other a bare title with spaces, so the picture shows how
    // the sheet lays out both.
    PXExitSaveWindowController sheet(nullptr,
                                     {QStringLiteral("/x/영업부_김철수_20240501_mac.hrf"), QStringLiteral("새 RST 문서1")},
                                     &parent);
    parent.show();
    windowshots::showAndSave(&sheet, "console-quit-sheet");
    EXPECT_EQ(sheet.saveBtn()->text(), QStringLiteral("모두 저장"));
    sheet.hide();
    parent.hide();
}

TEST_F(ShellLayout, Splash)
{
    PXSplashScreenWindowController splash;
    windowshots::showAndSave(&splash, "console-splash");
    splash.hide();
}

} // namespace
