// Layout of the console's dialogs, PC picker, checklist viewer and forms: every label and
// button gets the room its Korean text needs. With SCRUTOR_SCREENSHOT_DIR set
// (tools/console-window-shots runs these under Xvfb) each window is saved as a PNG.
#include "FormsTestSupport.h"
#include "console/ConsoleFixtures.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXInputSoftwareWindowController.h"
#include "console/windows/PXInputUserWindowController.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXSelectPCWindowController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/Table.h"
#include "platform/ui/ScriptedDialogService.h"
#include "support/WindowShots.h"
#include "ui/WidgetTestSupport.h"

#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture for each test, so no scripted answer carries over from one window to
// the next.
class FormWindowShots : public uitest::WidgetTest {
protected:
    platform::ui::ScriptedDialogService script;
};

TEST_F(FormWindowShots, InputDialogs)
{
    PXInputUserWindowController user(QStringLiteral("MAC-01"), QStringLiteral("영업부"), QStringLiteral("김철수"),
                                     QStringLiteral("1"));
    windowshots::showAndSave(&user, "console-input-user");
    user.close();
    PXInputSoftwareWindowController software;
    // Filled with long Korean names, so that the fields are seen with real text in them.
    software.companyField()->setText(QStringLiteral("한글과컴퓨터"));
    software.productField()->setText(QStringLiteral("한컴오피스 한글"));
    windowshots::showAndSave(&software, "console-input-software");
    software.close();
}

TEST_F(FormWindowShots, PcPicker)
{
    // Declared before the picker, which is given its address, so that the table outlives it.
    TableMulti users;
    // Names the nine tab-separated fields. Each row below must give its values in this order, with
    // "-" holding the place of one that is not known.
    users.setFieldWithRecord(QStringLiteral("ID\tGROUP_NAME\tPC_NAME\tUSER_NAME\tCPU_KINDS\tOS_KINDS\tPC_KINDS\tPC_IP\tPC_CPU"),
                             QStringLiteral("\t"));
    for (const char* row : {"0\t영업부\tMAC-01\t김철수\t-\t-\t0\t-\t-", "1\t개발부\tMAC-02\t이영희\t-\t-\t1\t-\t-",
                            "2\t총무부\tMAC-03\t박민수\t-\t-\t0\t-\t-"})
        users.add(QString::fromUtf8(row), QStringLiteral("\t"));
    PXSelectPCWindowController picker;
    picker.setUserInfo(&users);
    // Called by hand once the table is set. The tick comes after it, because row 1 must exist: an
    // index into an empty list would be invalid and nothing would be ticked.
    picker.windowDidLoad();
    picker.items()->setData(picker.items()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    windowshots::showAndSave(&picker, "console-select-pc");
    picker.close();
}

TEST_F(FormWindowShots, ChecklistViewerWithSuggestionsOpen)
{
    // Declared first, so the folder with both data files is removed only after the viewer is gone.
    QTemporaryDir dir;
    const QString checkList = dir.filePath(QStringLiteral("macchecklist.dat"));
    const QString packages = dir.filePath(QStringLiteral("macpcklist.dat"));
    consolefixtures::writeChecklist(checkList);
    consolefixtures::writePackages(packages);
    PXCheckListWindowController viewer(checkList, packages);
    viewer.showWindow();
    // The search runs on after the press, so the test waits for the viewer to be idle; until then
    // there may be no row 1 to select.
    viewer.pressSearch();
    ASSERT_TRUE(formstest::waitIdle(viewer));
    viewer.listView()->selectRow(1);
    // One consonant is enough to open the company suggestions. That they are open is asserted
    // before the picture is taken, as it would otherwise show the plain viewer.
    formstest::typeText(viewer.companySearchField(), QStringLiteral("ㅇ"));
    ASSERT_TRUE(viewer.isCompanyListShown());
    windowshots::showAndSave(&viewer, "console-checklist-viewer");
    viewer.close();
}

TEST_F(FormWindowShots, FormsOnTheSampleDocuments)
{
    formstest::FakeConsole console;
    const formstest::SampleDocuments& docs = formstest::sampleDocuments();
    PXHRFFormViewController hrf(docs.hrf);
    PXTLSFormViewController tls(docs.tls);
    // Both forms load after their constructors have returned. Waiting for the two together keeps a
    // half-filled table out of the pictures.
    ASSERT_TRUE(formstest::spinUntil([&] { return !hrf.isLoading() && !tls.isLoading(); }));
    // A fixed size keeps the layout the same from run to run.
    hrf.resize(1100, 420);
    windowshots::showAndSave(&hrf, "console-hrf-form");
    hrf.close();
    tls.resize(1000, 560);
    // The optional part is opened and a row selected before the picture, so that both are laid out
    // in it.
    tls.openOptionalView();
    tls.BaseTableView()->selectRow(3);
    windowshots::showAndSave(&tls, "console-tls-form");
    tls.close();
}

} // namespace
