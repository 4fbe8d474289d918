// The tool windows laid out with Korean text (font search, user-checklist editor and its
// entry form, folder picker): every label and button gets the room its text needs. With
// SCRUTOR_SCREENSHOT_DIR set (tools/agent-window-shots runs these under Xvfb), each
// window is saved there as a PNG.
#include "agent/windows/PXFontSearchWindow.h"
#include "agent/windows/PXSelectDIRWindowController.h"
#include "agent/windows/PXUserCheckListWindwoControllerWindowController.h"
#include "WindowShots.h"
#include "agent/InspectFixture.h"
#include "platform/MountedVolumes.h"
#include "platform/ui/ScriptedDialogService.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using agentwintest::showAndSave;

class NoFontDelegate : public PXFontSearchWindowControllerDelegate {
public:
    void didConfirmWithSearchInfo(std::unique_ptr<PXInputUserInfoController>) override {}
    void fontSearchWindowClose() override {}
};

} // namespace

TEST(WindowLayout, FontSearchWindow)
{
    inspecttest::settings();
    auto mounts = std::make_shared<platform::FakeMountedVolumeSource>();
    platform::ScopedMountedVolumeSource scope(mounts);
    platform::ui::ScriptedDialogService dialogs;
    NoFontDelegate delegate;
    PXFontSearchWindow w(&delegate, std::make_unique<PXInputUserInfoController>(QStringLiteral("MAC-02")));
    w.window()->findChild<QLineEdit*>(QStringLiteral("computerNameField"))->setText(QStringLiteral("디자인팀-맥북"));
    w.window()->findChild<QLineEdit*>(QStringLiteral("companyNameField"))->setText(QStringLiteral("디자인팀"));
    w.window()->findChild<QLineEdit*>(QStringLiteral("filePathField"))->setText(QStringLiteral("/home/사용자/문서/보고서.hwp"));
    showAndSave(w.window(), "font-search");
    w.window()->hide();
}

TEST(WindowLayout, UserCheckListEditorAndEntryForm)
{
    PXUserDefaults* s = inspecttest::settings();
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
        for (int k = 0; k < 8; ++k)
            e.setValue(UserCheckListEntry::keys().at(k), r.at(k));
        editor.userInputValue(e, true);
    }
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
    for (const char* sub : {"Applications", "Users/홍길동/문서", "Users/Shared", "Library", "사진 보관함"})
        fixtures::makeDirs(root + QLatin1Char('/') + QString::fromUtf8(sub));
    PXUserDefaults* s = inspecttest::settings();
    s->setSelectedPathArrInPrecisionInspect(QStringList{root + QStringLiteral("/Users")});
    SettingsFolderSetsStore store;
    PXSelectDIRWindowController picker({{root, QStringLiteral("Macintosh HD")}}, store);
    picker.listOutlineView()->expandAll();
    showAndSave(&picker, "folder-picker");
    picker.hide();
}
