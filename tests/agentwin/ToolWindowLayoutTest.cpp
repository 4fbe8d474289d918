// The tool windows laid out with Korean text (font search, user-checklist editor and its
// entry form, folder picker, file search, application-list test, copyright-holder
// picker): every label and button gets the room its text needs. With
// SCRUTOR_SCREENSHOT_DIR set (tools/agent-window-shots runs these under Xvfb), each
// window is saved there as a PNG.
#include "agent/windows/PXAppScrutorController.h"
#include "agent/windows/PXFileSearchWindowController.h"
#include "agent/windows/PXFontSearchWindow.h"
#include "agent/windows/PXSelectDIRWindowController.h"
#include "agent/windows/PXSelectSearchWindowController.h"
#include "agent/windows/PXUserCheckListWindwoControllerWindowController.h"
#include "support/WindowShots.h"
#include "agent/InspectFixture.h"
#include "platform/MountedVolumes.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/ScriptedDialogService.h"
#include "agent/FakeVolumes.h"
#include "support/TestTime.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using windowshots::showAndSave;

// Satisfies the window's need for a delegate and does nothing. A confirmed info object is taken
// over by the parameter and destroyed with it.
class NoFontDelegate : public PXFontSearchWindowControllerDelegate {
public:
    void didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController>) override {}
    void fontSearchWindowClose() override {}
};

} // namespace

TEST(WindowLayout, FontSearchWindow)
{
    // Called for its effect; the returned settings are not needed here.
    inspecttest::settings();
    auto mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    // The fake volume source is installed before the window is built and, being declared earlier,
    // is removed only after the window is gone, so the real mounts of the machine stay out of the
    // picture.
    platform::ScopedMountedVolumeSource scope(mounts);
    platform::ui::ScriptedDialogService dialogs;
    NoFontDelegate delegate;
    PXFontSearchWindow w(&delegate, std::make_unique<PXInputUserInfoController>(QStringLiteral("MAC-02")));
    // Korean text goes into the fields so that the layout is judged with the glyphs users will
    // see.
    w.window()->findChild<QLineEdit*>(QStringLiteral("computerNameField"))->setText(QStringLiteral("디자인팀-맥북"));
    w.window()->findChild<QLineEdit*>(QStringLiteral("companyNameField"))->setText(QStringLiteral("디자인팀"));
    w.window()->findChild<QLineEdit*>(QStringLiteral("filePathField"))->setText(QStringLiteral("/home/사용자/문서/보고서.hwp"));
    showAndSave(w.window(), "font-search");
    w.window()->hide();
}

TEST(WindowLayout, UserCheckListEditorAndEntryForm)
{
    PXUserDefaults* s = inspecttest::settings();
    // Removes any saved user checklist, so the editor starts without old rows and the picture
    // shows just the three entries added below.
    QFile::remove(s->userCheckListFilePath());
    platform::ui::ScriptedDialogService dialogs;
    PXUserCheckListWindwoControllerWindowController editor;
    const QList<QStringList> rows = {
        {"(주)한글과컴퓨터", "한컴오피스 한글", "hancom", "한글", "12.0.0", "Hwp.app", "Hwp.app", "150,000"},
        {"Adobe", "Photoshop", "adobe", "Adobe Photoshop 2024", "25.1", "Photoshop.app", "Photoshop.app", "-"},
        {"사내 개발", "사내 메신저", "example", "메신저", "3.2", "Messenger.app", "Messenger.app", "-"},
    };
    for (const QStringList& r : rows) {
        UserCheckListEntry e;
        // Values pair with keys() by position, so each row needs its eight strings in exactly that
        // order.
        for (int k = 0; k < 8; ++k)
            e.setValue(UserCheckListEntry::keys().at(k), r.at(k));
        editor.userInputValue(e, true);
    }
    // Done after the rows are in, because the widths come from the cell contents.
    editor.table()->resizeColumnsToContents();
    showAndSave(editor.window(), "user-checklist-editor");
    editor.window()->hide();

    PXUserDefineWindowController form(nullptr);
    showAndSave(form.window(), "user-checklist-entry-form");
    form.window()->hide();
}

TEST(WindowLayout, FolderPicker)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + QStringLiteral("/Macintosh HD");
    // The literals are UTF-8, so they go through fromUtf8; a Latin-1 conversion would garble the
    // Korean folder names.
    for (const char* sub : {"Applications", "Users/홍길동/문서", "Users/Shared", "Library", "사진 보관함"})
        fixtures::makeDirs(root + QLatin1Char('/') + QString::fromUtf8(sub));
    PXUserDefaults* s = inspecttest::settings();
    // The saved selection is set before the picker is built and names a folder under the root it
    // shows.
    s->setSelectedPathArrInPrecisionInspect(QStringList{root + QStringLiteral("/Users")});
    SettingsFolderSetsStore store;
    PXSelectDIRWindowController picker({{root, QStringLiteral("Macintosh HD")}}, store);
    // Opens every branch, otherwise the nested Korean folder names would be hidden in the picture.
    picker.listOutlineView()->expandAll();
    showAndSave(&picker, "folder-picker");
    picker.hide();
}

namespace {

// A disk with a few Korean-named documents and one application, every volume ticked.
struct SampleDisk {
    SampleDisk()
    {
        // Set first, since each path below and the registered volume are built on it.
        root = dir.path() + QStringLiteral("/Macintosh HD");
        // Two of the three documents have 보고서 in their names and report.hwp does not; the file
        // search test counts on this.
        fixtures::writeFile(root + QStringLiteral("/문서/2024년 보고서.hwp"), 123456);
        fixtures::writeFile(root + QStringLiteral("/문서/보고서 초안.hwp"), 2048);
        fixtures::writeFile(root + QStringLiteral("/Projects/report.hwp"), 1500000);
        // A minimal application bundle: the plist names Hwp as its executable, and the file of
        // that name is written under Contents/MacOS below.
        fixtures::writePlists({{root + QStringLiteral("/Applications/한글.app/Contents/Info.plist"), false,
                                QStringLiteral("{'CFBundleExecutable': 'Hwp', 'CFBundleName': '한글', "
                                               "'CFBundleShortVersionString': '12.0.1', "
                                               "'NSHumanReadableCopyright': '(주)한글과컴퓨터'}")}});
        fixtures::writeFile(root + QStringLiteral("/Applications/한글.app/Contents/MacOS/Hwp"), 40000);
        // The folder is registered as a mounted volume only once its contents are there.
        disks.add(root, QStringLiteral("ext4"), {false, true, false}, QStringLiteral("Macintosh HD"));
    }
    // Builds a new info object on each call and ticks each volume it finds, so a search covers the
    // sample disk. The caller owns the result, and the SampleDisk must outlive its use.
    std::unique_ptr<PXInputUserInfoController> ticked() const
    {
        auto info = std::make_unique<PXInputUserInfoController>(QStringLiteral("pc"));
        for (unsigned long v = 0; v < info->countOfVolumes(); ++v)
            info->setSelectVolume(true, v);
        return info;
    }
    // Members are destroyed in reverse order, so the fake volumes go before the folder they point
    // at is deleted.
    QTemporaryDir dir;
    QString root;
    inspecttest::FakeVolumes disks;
};

} // namespace

TEST(WindowLayout, FileSearchWindow)
{
    // Declared before the window, so the files and the fake volume outlast it.
    SampleDisk disk;
    platform::ui::ScriptedDialogService dialogs;
    PXFileSearchWindowController w(disk.ticked());
    w.show();
    w.findChild<QLineEdit*>(QStringLiteral("inputTextField"))->setText(QStringLiteral("*보고서*"));
    // The spy is connected before the search starts, so it cannot miss the signal.
    QSignalSpy ended(&w, &PXFileSearchWindowController::searchEnded);
    dialogs.expectSheet(QStringLiteral("검색이 완료되었습니다."));
    w.search();
    // QSignalSpy::wait counts only signals that arrive while it waits, so the search has to end
    // from the event loop and not inside search(). On a time-out it returns false and the test
    // stops here.
    ASSERT_TRUE(ended.wait(testtime::guardMs(30000)));
    dialogs.settle();
    // The pattern has a wildcard on both sides, so it finds 보고서 at the end of one name and at the
    // start of the other.
    EXPECT_EQ(w.results()->rowCount(), 2);
    showAndSave(&w, "file-search");
    w.close();
}

TEST(WindowLayout, AppListTestWindow)
{
    SampleDisk disk;
    platform::ui::ScriptedDialogService dialogs;
    PXAppScrutorController w(disk.ticked());
    w.show();
    QSignalSpy ended(&w, &PXAppScrutorController::listingEnded);
    // The listing reports its end with an alert, where the file search uses a sheet; both are
    // scripted before the run starts.
    dialogs.expectAlert(QStringLiteral("검색이 완료되었습니다."));
    w.ScrutorStart();
    ASSERT_TRUE(ended.wait(testtime::guardMs(30000)));
    // The disk holds a single bundle, 한글.app; the documents must not be listed as applications.
    EXPECT_EQ(w.results()->rowCount(), 1);
    showAndSave(&w, "app-list-test");
    w.close();
}

TEST(WindowLayout, CopyrightHolderPicker)
{
    QTemporaryDir dir;
    PXSelectSearchWindowController w(dir.path() + QStringLiteral("/none.dat"));
    // With no checklist file the list is the ten presets, so rows 1 and 6 are 한글과컴퓨터 and
    // Microsoft. Moving them fills both tables for the picture.
    w.lists().setTick(PXSelectSearchModel::Side::Available, 1, true);
    w.lists().setTick(PXSelectSearchModel::Side::Available, 6, true);
    w.addCompany();
    showAndSave(&w, "holder-picker");
    w.close();
}
