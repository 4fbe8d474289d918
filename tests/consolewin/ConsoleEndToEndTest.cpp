// The console's main road on the sample documents: the sample tool's per-PC results
// listed in the file pane, merged through the pane's merge command, the merged list
// compared table by table with FileTLS's own merge of the same files, opened in the
// merged-list form, and an investigation result written from it and opened in its tab.
#include "FormsTestSupport.h"
#include "ShellTestSupport.h"

#include "console/FilePaneLists.h"
#include "data/FileTLS.h"

#include <QLabel>
#include <QTableView>

namespace {

using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

class ConsoleEndToEnd : public uitest::WidgetTest {};

TEST_F(ConsoleEndToEnd, SampleResultsMergedThroughTheConsoleIntoAResult)
{
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    ASSERT_TRUE(shell.start());
    bool merged = false;
    QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&] { merged = true; });

    // The per-PC results as the pane lists them.
    PXFileTabViewController* pane = shell.pane();
    const QStringList hrfs = pane->hrfFileArr();
    ASSERT_EQ(hrfs.size(), 4);
    EXPECT_EQ(hrfs, filepane::listFolder(s->HRFFolderPath(), QStringLiteral("hrf")));

    // Select them all; the menu's merge, on without packaging, saved as the panel says.
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/20240601_090000_mac.tls");
    pane->hrfTableView()->selectAll();
    pane->prepareMenu(pane->hrfTableView(), 0);
    shell.dialogs.expectAlert(QStringLiteral("패키지 파일이 없습니다.\n패키지 파일이 없으면 패키징을 수행 할 수 없습니다.\n중지하시겠습니까?"),
                              kAlertSecondButtonReturn)
        .expectSavePanel(tlsPath, Modality::Sheet);
    pane->mergeFile();
    shell.dialogs.settle();
    ASSERT_TRUE(spinUntil([&] { return merged && shell.tabs()->hasTab(tlsPath); }));
    EXPECT_EQ(shell.window()->progressLabel->text(), QStringLiteral("3 / 4"));
    EXPECT_TRUE(pane->tlsFileArr().contains(tlsPath));

    // The merged list is the data layer's own merge of the same files, table by table.
    FileTLS written;
    ASSERT_TRUE(written.openWithFileName(tlsPath, true));
    FileTLS own;
    ASSERT_TRUE(own.addHRF(hrfs, true, nullptr));
    ASSERT_TRUE(own.skippedFiles().isEmpty());
    for (const char* tag : {"#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"}) {
        const Table* a = written.getTableByTag(QString::fromLatin1(tag));
        const Table* b = own.getTableByTag(QString::fromLatin1(tag));
        ASSERT_TRUE(a && b) << tag;
        EXPECT_EQ(resultfiles::rows(*a), resultfiles::rows(*b)) << tag;
    }
    EXPECT_EQ(written.m_pUserInfo.getCount(), 4u);

    // Opened in the merged-list form, selected.
    auto* form = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(tlsPath));
    ASSERT_TRUE(form);
    ASSERT_TRUE(shelltest::waitForLoad(form));
    ASSERT_TRUE(form->document());
    EXPECT_EQ(shell.tabs()->selectedFileName(), tlsPath);
    EXPECT_EQ(shell.app->selectedFilePath(), tlsPath);
    EXPECT_GT(form->BaseTableView()->model()->rowCount(), 0);

    // An investigation result written from it opens in a tab of its own, unsaved.
    bool handedOver = false;
    QObject::connect(form, &PXTLSFormViewController::resultHandedOver, [&] { handedOver = true; });
    form->writeResult();
    ASSERT_TRUE(spinUntil([&] { return handedOver; }));
    const QString result = QStringLiteral("새 RST 문서1");
    ASSERT_TRUE(shell.tabs()->hasTab(result));
    EXPECT_EQ(shell.tabs()->selectedFileName(), result);
    EXPECT_TRUE(shell.tabs()->isNewFileWithFilePath(result));
    EXPECT_TRUE(shell.tabs()->formForKey(result)->isNeedSave());
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, result}));
}

} // namespace
