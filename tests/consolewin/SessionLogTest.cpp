// The names of investigated people reach the file names of their per-PC results (and a
// company's name its result's). A whole console session on the sample documents (each
// result opened, the whole folder merged, the investigation result opened, its pages
// written by the print window, exported both ways and saved) logs none of those names
// nor the folders the files are in: a file is logged by its kind and name length only.
#include "FormsTestSupport.h"
#include "PrintWindowSupport.h"
#include "RstFormTestSupport.h"
#include "ShellTestSupport.h"

#include "platform/Log.h"

#include <QSignalSpy>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

class SessionLog : public uitest::WidgetTest {};

TEST_F(SessionLog, NoPersonsNameNorFolderReachesTheLog)
{
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    platform::LogCapture log;
    ASSERT_TRUE(shell.start());

    // Each per-PC result opened from the pane.
    PXFileTabViewController* pane = shell.pane();
    const QStringList hrfs = pane->hrfFileArr();
    ASSERT_EQ(hrfs.size(), 4);
    for (int row = 0; row < hrfs.size(); ++row) {
        pane->hrfTableView()->selectRow(row);
        pane->doubleClickOnHRFTable();
        ASSERT_TRUE(shell.waitForTabs(row + 1));
        ASSERT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(hrfs.at(row))));
    }

    // The whole folder merged.
    bool merged = false;
    QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&] { merged = true; });
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/김철수_이영희.tls");
    shell.dialogs
        .expectAlert(shelltest::consoleAlert(QStringLiteral("HRF 파일을 전체 취합하시겠습니까?\n('예' 를 선택하시면 전체 취합됩니다.)"),
                                             kAlertFirstButtonReturn))
        .expectSavePanel(tlsPath, Modality::Sheet);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    ASSERT_TRUE(spinUntil([&] { return merged && shell.tabs()->hasTab(tlsPath); }));
    ASSERT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(tlsPath)));

    // The investigation result opened, exported both ways and saved.
    const QStringList rsts = pane->rstFileArr();
    ASSERT_FALSE(rsts.isEmpty());
    const QString rstPath = rsts.first();
    const int before = int(shell.tabs()->keys().size());
    pane->rstTableView()->selectRow(0);
    pane->doubleClickOnRSTTable();
    ASSERT_TRUE(shell.waitForTabs(before + 1));
    auto* form = qobject_cast<PXRSTFormViewController*>(shell.tabs()->formForKey(rstPath));
    ASSERT_TRUE(form);
    ASSERT_TRUE(rstformtest::waitRead(*form));
    QSignalSpy ended(form, &PXRSTFormViewController::exportEnded);
    shell.dialogs.expectSavePanel(shell.docs.filePath(QStringLiteral("김철수 SW별.xls")), Modality::Sheet);
    form->exportExels();
    shell.dialogs.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 1));
    form->selectTableType(1);
    shell.dialogs.expectSavePanel(shell.docs.filePath(QStringLiteral("김철수 PC별.xls")), Modality::Sheet);
    form->exportExels();
    shell.dialogs.settle();
    ASSERT_TRUE(rstformtest::waitCount(ended, 2));
    ASSERT_TRUE(form->saveCurrentFileWithFilePath(rstPath));

    // Its pages written and shown by the print window.
    {
        PXPrintWindowController window;
        window.setRSTFileName(rstPath);
        window.windowDidLoad();
        window.show();
        ASSERT_TRUE(printwindow::waitIdle(window));
        window.close();
    }
    shell.dialogs.settle();

    const QStringList lines = log.messages();
    ASSERT_FALSE(lines.isEmpty());
    QStringList names = {QStringLiteral("김철수"), QStringLiteral("이영희"), QStringLiteral("박민수"),
                         QStringLiteral("최지우"), QStringLiteral("영업부"), QStringLiteral("개발부"),
                         QStringLiteral("총무부"), QStringLiteral("디자인팀"), QStringLiteral("샘플회사"),
                         QStringLiteral("사용현황"), s->HRFFolderPath(), s->RSTFolderPath(), s->TLSFolderPath(),
                         shell.docs.path()};
    for (const QString& line : lines)
        for (const QString& name : names)
            EXPECT_FALSE(line.contains(name)) << "logged: " << line.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("FileHRF:openWithFileName:a .hrf file (name of ")));
}

} // namespace
