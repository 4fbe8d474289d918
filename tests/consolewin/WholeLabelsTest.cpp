// Every console window and form, laid out on a 1366 x 768 screen at the size it opens at
// and at its smallest size: no button, check box or label shows a cut text.
#include "FormsTestSupport.h"
#include "PrintWindowSupport.h"
#include "ShellTestSupport.h"

#include "console/windows/PXCustomTabViewItem.h"
#include "console/windows/PXDelPrivacyWindowController.h"
#include "console/windows/PXExitSaveWindowController.h"
#include "console/windows/PXHtmlInvestigationReportWindow.h"
#include "console/windows/PXInputSoftwareWindowController.h"
#include "console/windows/PXInputUserWindowController.h"
#include "console/windows/PXLoginWindowController.h"
#include "console/windows/PXNewFileWindowController.h"
#include "console/windows/PXPreferenceWindowController.h"
#include "console/windows/PXPrintWindowController.h"
#include "console/windows/PXSelectPCWindowController.h"
#include "console/windows/PXSelectSWWindowController.h"
#include "console/windows/PXSplashScreenWindowController.h"
#include "data/Table.h"
#include "support/LabelFit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <functional>
#include <memory>

namespace {

using labelfit::Made;
using labelfit::own;

using shelltest::Shell;

// Builds each window, lays it out and asks labelfit for the texts that do not fit; an empty list
// is a pass. The dialogs come from a table of factories, each returning a Made that holds the
// window and what must outlive it. The main window and the result form run inside a Shell that
// must start before a document is opened, and the tab item is built alone. SetUp checks the font
// and the screen first, because the measurements mean nothing with others.
class WholeLabels : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running. Without the Korean font
        // another one would stand in, with other glyph widths, and the fit of the labels would say
        // nothing.
        ASSERT_TRUE(labelfit::koreanFontInstalled());
        // The main window is held to both the real screen and labelfit::kScreen, so the two must
        // agree.
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), labelfit::kScreen);
    }
};

// Holds a factory and not a window, so nothing is built before its turn in the loop. The name
// serves as the trace text and as part of the screenshot name.
struct WindowCase {
    const char* name;
    std::function<Made()> make;
};

// Returns a pointer to a static table, so it stays valid after the call. The count check fills the
// table on the first call only; later calls find the two records already there.
TableMulti* sampleUsers()
{
    static TableMulti users;
    if (users.getCount() == 0) {
        // Names and values pair up by position, nine of each: the third name, PC_NAME, takes
        // MAC-01 in the first record.
        users.setFieldWithRecord(
            QStringLiteral("ID\tGROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"),
            QStringLiteral("\t"));
        users.add(QStringLiteral("0\t영업부\tMAC-01\t김철수\t-\t-\t0\t-\t-"), QStringLiteral("\t"));
        users.add(QStringLiteral("1\t개발부\tMAC-02\t이영희\t-\t-\t1\t-\t-"), QStringLiteral("\t"));
    }
    return &users;
}

const std::vector<WindowCase>& dialogCases()
{
    // Only the lambdas are stored here, once; a window comes into being when make() is called.
    static const std::vector<WindowCase> cases = {
        {"login", [] { return own(std::make_shared<PXLoginWindowController>(nullptr, QString())); }},
        {"preferences", [] { return own(std::make_shared<PXPreferenceWindowController>()); }},
        {"new document", [] { return own(std::make_shared<PXNewFileWindowController>()); }},
        {"input user", [] {
             return own(std::make_shared<PXInputUserWindowController>(QStringLiteral("MAC-01"), QStringLiteral("영업부"),
                                                                      QStringLiteral("김철수"), QStringLiteral("1")));
         }},
        {"input software", [] { return own(std::make_shared<PXInputSoftwareWindowController>()); }},
        {"PC picker", [] {
             // The users are set before windowDidLoad() is called by hand, so they are in place
             // when the window loads.
             auto w = std::make_shared<PXSelectPCWindowController>();
             w->setUserInfo(sampleUsers());
             w->windowDidLoad();
             return own(w);
         }},
        {"software picker", [] { return own(std::make_shared<PXSelectSWWindowController>()); }},
        {"privacy erase", [] {
             // Made is spelled out because the widget comes from window(); the controller is kept
             // beside it as the owner.
             auto c = std::make_shared<PXDelPrivacyWindowController>(nullptr);
             return Made{c, c->window()};
         }},
        {"image picker", [] { return own(std::make_shared<PXHtmlInvestigationReportWindow>()); }},
        {"splash", [] { return own(std::make_shared<PXSplashScreenWindowController>()); }},
        {"checklist viewer", [] {
             // A QTemporaryDir deletes its folder when it is destroyed, so it is shared and must
             // live as long as the viewer that was given its files.
             auto dir = std::make_shared<QTemporaryDir>();
             const QString checkList = dir->filePath(QStringLiteral("macchecklist.dat"));
             const QString packages = dir->filePath(QStringLiteral("macpcklist.dat"));
             consolefixtures::writeChecklist(checkList);
             consolefixtures::writePackages(packages);
             auto viewer = std::make_shared<PXCheckListWindowController>(checkList, packages);
             QWidget* window = viewer.get();
             // One owner for both. The members of a pair are destroyed in reverse order, so the
             // viewer goes first and the folder after it.
             return Made{std::make_shared<std::pair<std::shared_ptr<QTemporaryDir>, std::shared_ptr<PXCheckListWindowController>>>(dir, viewer), window};
         }},
        {"quit-time sheet", [] {
             // The sheet needs a visible window to belong to. Only the parent is kept in Made,
             // since the sheet is created as its child and goes with it.
             auto parent = std::make_shared<QWidget>();
             parent->resize(900, 600);
             parent->show();
             auto* sheet = new PXExitSaveWindowController(
                 nullptr, {QStringLiteral("/x/영업부_김철수_20240501_mac.hrf"), QStringLiteral("새 RST 문서1")}, parent.get());
             return Made{parent, sheet};
         }},
        {"print window", [] {
             auto dir = std::make_shared<QTemporaryDir>();
             // Emptied before the window is built, so files left there by an earlier run do not
             // get into what is laid out.
             printwindow::emptyFolder(printwindow::rstFolder());
             const QString path = dir->filePath(QStringLiteral("결과.rst"));
             resultfiles::writeSections(path, reportfixture::kResult);
             auto w = std::make_shared<PXPrintWindowController>();
             // The file name comes before loading, and waitIdle() after show(), so the labels are
             // measured once the window has come to rest.
             w->setRSTFileName(path);
             w->windowDidLoad();
             w->show();
             printwindow::waitIdle(*w);
             QWidget* window = w.get();
             return Made{std::make_shared<std::pair<std::shared_ptr<QTemporaryDir>, std::shared_ptr<PXPrintWindowController>>>(dir, w), window};
         }},
    };
    return cases;
}

TEST_F(WholeLabels, EveryDialogAtItsDefaultAndSmallestSize)
{
    // Declared before the loop, so it is in place before the first window is built and outlives
    // the last one.
    platform::ui::ScriptedDialogService script;
    for (const WindowCase& c : dialogCases()) {
        SCOPED_TRACE(c.name);
        Made made = c.make();
        ASSERT_TRUE(made.window);
        // Spaces become hyphens: "new document" gives labels-new-document.
        const QString shot = QStringLiteral("labels-%1").arg(QString::fromUtf8(c.name).replace(u' ', u'-'));
        EXPECT_EQ(labelfit::cutAtDefaultAndMinimum(made.window, shot), QStringList()) << c.name;
        // The quit-time sheet stands on a parent that its factory showed, so the parent is hidden
        // too and does not stay on screen during the next case.
        made.window->hide();
        if (made.window->parentWidget())
            made.window->parentWidget()->hide();
    }
}

TEST_F(WholeLabels, MainWindowOpensWithinTheScreenAndHoldsEveryForm)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    PXMainWindow* w = shell.window();
    const QRect available = w->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(w->frameGeometry())) << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    // Roomy enough for the forms at their ease: most of the screen.
    EXPECT_GE(w->width(), available.width() * 9 / 10);
    // On 1366 x 768 the integer division asks for at least 1229 of width and 614 of height.
    EXPECT_GE(w->height(), available.height() * 8 / 10);
    // Taken before any document is opened, so each form is measured from the same starting size.
    const QSize opened = w->size();

    const QStringList keys = {shell.docs.filePath(QStringLiteral("영업부_김철수_20240501_mac.hrf")),
                              shell.docs.filePath(QStringLiteral("20240504_101010_mac.tls")),
                              shell.docs.filePath(QStringLiteral("샘플회사_20240501_120000_mac.rst"))};
    // All three are opened before the first is measured, so the window carries all their tabs in
    // each check.
    for (const QString& key : keys)
        ASSERT_TRUE(shell.open(key));
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        shell.tabs()->activeWithButton(shell.tabs()->buttonForKey(key));
        // The previous pass left the window at a narrow width; each form starts again from the
        // opening size.
        w->resize(opened);
        // The suffix (hrf, tls, rst) keeps the three sets of screenshots apart.
        EXPECT_EQ(labelfit::cutAtDefaultAndMinimum(w, QStringLiteral("labels-main-window-") + QFileInfo(key).suffix()),
                  QStringList());
        EXPECT_LE(w->minimumSize().width(), labelfit::kScreen.width());
        // And every width between.
        for (int width = w->minimumSize().width(); width < opened.width(); width += 48) {
            // Widths go up in steps of 48 and stop short of the opening width: a minimum of 1000
            // would give 1000, 1048, 1096 and so on. The height stays fixed, so only the width is
            // under test.
            w->resize(width, opened.height());
            QApplication::processEvents();
            EXPECT_EQ(labelfit::cutTexts(w), QStringList()) << width;
        }
    }
    w->resize(opened);
}

TEST_F(WholeLabels, ResultFormButtonsWholeInANarrowWindow)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    ASSERT_TRUE(shell.open(shell.docs.filePath(QStringLiteral("결과.rst"))));
    PXMainWindow* w = shell.window();
    // The size the main window had before it fitted the screen.
    w->resize(1024, 700);
    // Lets the pending layout finish before measuring. A top-level window cannot be narrower than
    // its minimum, so a button row that refused to wrap would show up as a width above 1024.
    QApplication::processEvents();
    // The buttons wrap rather than widen the window past that.
    EXPECT_EQ(w->width(), 1024);
    labelfit::saveShot(w, QStringLiteral("labels-main-window-rst-1024"));
    const QStringList cut = labelfit::cutTexts(w);
    EXPECT_EQ(cut, QStringList());
    // The check above already wants an empty list; this one names the button in the failure
    // message.
    for (const char* text : {"개인정보 삭제", "체크리스트", "모두 정품"})
        EXPECT_FALSE(cut.join(u'|').contains(QString::fromUtf8(text))) << text;
}

TEST_F(WholeLabels, ShortenedTabShowsItsWholeNameAsTip)
{
    PXCustomTabViewItem tab;
    const QString longName = QStringLiteral("샘플회사_영업본부_20240501_120000_mac.rst");
    tab.setStringValue(longName);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // A text that differs from the name shows that it was shortened; the tip must then carry the
    // full name, and the shortened text must itself fit.
    EXPECT_NE(tab.textLabel()->text(), longName);
    EXPECT_EQ(tab.toolTip(), longName);
    EXPECT_EQ(labelfit::cutTexts(&tab), QStringList());
    // The shortening must not stick: a short name set later on the same item is shown whole.
    tab.setStringValue(QStringLiteral("짧은.rst"));
    EXPECT_EQ(tab.textLabel()->text(), QStringLiteral("짧은.rst"));
    tab.hide();
}

} // namespace
