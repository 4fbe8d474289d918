// Every agent window and dialog, laid out on a 1366 x 768 screen at the size it opens at
// and at its smallest size: no button, check box or label shows a cut text.
#include "AgentTestSupport.h"

#include "agent/FakeVolumes.h"
#include "agent/windows/InfoFormWindow.h"
#include "agent/windows/KeyDownWindow.h"
#include "agent/windows/PXAgentInfoWindowController.h"
#include "agent/windows/PXAppScrutorController.h"
#include "agent/windows/PXFileSearchWindowController.h"
#include "agent/windows/PXFontSearchWindow.h"
#include "agent/windows/PXSelectDIRWindowController.h"
#include "agent/windows/PXSelectSearchWindowController.h"
#include "agent/windows/PXServerSettingsWindow.h"
#include "agent/windows/PXUserCheckListWindwoControllerWindowController.h"
#include "agent/windows/PXinputUserInfoWindowController.h"
#include "platform/ui/FolderTickModel.h"
#include "platform/ui/UpdateWindow.h"
#include "support/LabelFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

using labelfit::Made;
using labelfit::own;

using namespace agentwintest;

// Stands in for both delegate interfaces, as these windows are only measured and nothing depends
// on their answers. An info object handed over through the search callback is destroyed when that
// call returns.
struct NoDelegates : PXinputUserInfoWindowControllerDelegate, PXFontSearchWindowControllerDelegate {
    void didConfirmWithInfoController(PXInputUserInfoController*) override {}
    void userInfoWindowClose() override {}
    void didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController>) override {}
    void fontSearchWindowClose() override {}
};

// Makes a new object for each caller, because every window takes ownership of the one it is given.
std::unique_ptr<PXInputUserInfoController> info()
{
    return std::make_unique<PXInputUserInfoController>(QStringLiteral("디자인팀-맥북"));
}

// For controllers that are reached through window(); the others go to own() directly. The window
// pointer is read before the move, since a moved-from shared_ptr is null. The result carries the
// owner along with the window, which keeps the window alive while it is measured.
template <typename T>
Made ownController(std::shared_ptr<T> c)
{
    QWidget* window = c->window();
    return {std::move(c), window};
}

// Holds a function and not a finished window, so each window is built when its turn comes and no
// two cases are open together.
struct WindowCase {
    const char* name;
    std::function<Made()> make;
};

class WholeLabels : public ::testing::Test {
protected:
    // A text's width depends on the font and the room for it on the screen, so without the Korean
    // font or at another screen size the measurements would mean nothing. A fatal failure in SetUp
    // keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(labelfit::koreanFontInstalled());
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), labelfit::kScreen);
        settings();
        volumes.add(QStringLiteral("/"), QStringLiteral("ext4"), {false, true, false}, QStringLiteral("Macintosh HD"));
        volumes.add(QStringLiteral("/media/usb"), QStringLiteral("ext4"), {true, true, false}, QStringLiteral("외장 디스크"));
    }
    inspecttest::FakeVolumes volumes;
    platform::ui::ScriptedDialogService dialogs;
    NoDelegates delegates;
    QTemporaryDir dir;
};

TEST_F(WholeLabels, EveryWindowAtItsDefaultAndSmallestSize)
{
    const std::vector<WindowCase> cases = {
        {"user information form", [&] {
             return ownController(std::make_shared<PXinputUserInfoWindowController>(&delegates, info()));
         }},
        {"font search", [&] { return ownController(std::make_shared<PXFontSearchWindow>(&delegates, info())); }},
        {"user checklist editor", [] { return ownController(std::make_shared<PXUserCheckListWindwoControllerWindowController>()); }},
        {"user checklist entry", [] { return ownController(std::make_shared<PXUserDefineWindowController>(nullptr)); }},
        {"folder picker", [&] {
             // Static, so the store outlives the picker that is built on it; a local would be gone
             // when this function returns.
             static SettingsFolderSetsStore store;
             return own(std::make_shared<PXSelectDIRWindowController>(
                 QList<FolderTickModel::Volume>{{dir.path(), QStringLiteral("Macintosh HD")}}, store));
         }},
        {"file search", [] {
             auto i = info();
             // Every volume is ticked while the info object is still held here; after the move
             // below, i is null.
             for (unsigned long v = 0; v < i->countOfVolumes(); ++v)
                 i->setSelectVolume(true, v);
             return own(std::make_shared<PXFileSearchWindowController>(std::move(i)));
         }},
        {"application list", [] { return own(std::make_shared<PXAppScrutorController>(info())); }},
        {"copyright holders", [&] {
             // Nothing creates none.dat in the temporary folder, so this window opens without a
             // data file.
             return own(std::make_shared<PXSelectSearchWindowController>(dir.filePath(QStringLiteral("none.dat"))));
         }},
        {"agent information", [] { return own(std::make_shared<PXAgentInfoWindowController>()); }},
        {"server settings", [] { return own(std::make_shared<PXServerSettingsWindow>()); }},
        {"update", [] {
             auto w = std::make_shared<platform::ui::UpdateWindow>();
             // This label gets its text at run time. A whole sentence is set before measuring, as
             // an empty label would fit at any size.
             w->setStatusText(QStringLiteral("체크리스트 파일을 내려받는 중입니다. 잠시 기다려 주십시오."));
             return own(w);
         }},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so the window and its owner are released before the next case
        // is built.
        Made made = c.make();
        ASSERT_TRUE(made.window);
        // Blanks become hyphens: "font search" is saved as labels-font-search.
        const QString shot = QStringLiteral("labels-%1").arg(QString::fromUtf8(c.name).replace(u' ', u'-'));
        // The cut texts come back as a list, so comparing it with an empty one makes a failure
        // print exactly which texts do not fit.
        EXPECT_EQ(labelfit::cutAtDefaultAndMinimum(made.window, shot), QStringList()) << c.name;
        made.window->hide();
        dialogs.settle();
    }
}

// The main window belongs to the application delegate and exists only after launching, so it
// cannot be one of the cases above. FakeRun and Recorded are declared first because the delegate's
// services hold their addresses and must not outlive them.
TEST_F(WholeLabels, MainWindowAtItsDefaultAndSmallestSize)
{
    FakeRun run;
    Recorded rec;
    PXAppDelegate d({}, testServices(&run, &rec));
    ASSERT_TRUE(d.applicationDidFinishLaunching());
    ASSERT_TRUE(d.window());
    EXPECT_EQ(labelfit::cutAtDefaultAndMinimum(d.window(), QStringLiteral("labels-agent-main-window")), QStringList());
    d.window()->hide();
    dialogs.settle();
}

} // namespace
