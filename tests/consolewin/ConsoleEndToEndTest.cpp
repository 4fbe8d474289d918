// The console's main road on the sample documents: the sample tool's per-PC results
// listed in the file pane, merged through the pane's merge command, the merged list
// compared table by table with FileTLS's own merge of the same files, opened in the
// merged-list form, and an investigation result written from it and opened in its tab.
// And the road through saving: a per-PC result named on the command line, edited and
// saved, merged with the rest, the merged list saved under another name, closed and
// opened again from the file pane.
#include "FormsTestSupport.h"
#include "ShellTestSupport.h"

#include "console/FilePaneLists.h"
#include "data/FileHRF.h"
#include "data/FileTLS.h"

#include <QLabel>
#include <QTableView>

#include <algorithm>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

class ConsoleEndToEnd : public uitest::WidgetTest {};

// The merged list at `path` holds, table by table, what FileTLS's own merge of `hrfs` holds;
// in any row order when the merged-list form wrote it (it keeps the order it shows).
void expectSameMerge(const QString& path, const QStringList& hrfs, bool anyOrder = false)
{
    FileTLS written;
    ASSERT_TRUE(written.openWithFileName(path, true)) << qPrintable(path);
    FileTLS own;
    ASSERT_TRUE(own.addHRF(hrfs, true, nullptr));
    ASSERT_TRUE(own.skippedFiles().isEmpty());
    for (const char* tag : {"#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"}) {
        const Table* a = written.getTableByTag(QString::fromLatin1(tag));
        const Table* b = own.getTableByTag(QString::fromLatin1(tag));
        ASSERT_TRUE(a && b) << tag;
        resultfiles::Lines rowsA = resultfiles::rows(*a);
        resultfiles::Lines rowsB = resultfiles::rows(*b);
        if (anyOrder) {
            std::sort(rowsA.begin(), rowsA.end());
            std::sort(rowsB.begin(), rowsB.end());
        }
        EXPECT_EQ(rowsA, rowsB) << tag << " of " << qPrintable(path);
    }
}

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
    expectSameMerge(tlsPath, hrfs);
    FileTLS written;
    ASSERT_TRUE(written.openWithFileName(tlsPath, true));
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

TEST_F(ConsoleEndToEnd, AnEditedResultSavedMergedAndTheMergedListSavedAndOpenedAgain)
{
    Shell shell;
    PXUserDefaults* s = shelltest::settings();
    shelltest::KeptFiles kept({s->packageFilePath()});
    QFile::remove(s->packageFilePath());
    ASSERT_EQ(formstest::runSampleTool({QStringLiteral("--force")}), 0);
    const QStringList hrfs = filepane::listFolder(s->HRFFolderPath(), QStringLiteral("hrf"));
    ASSERT_EQ(hrfs.size(), 4);
    const QString edited = hrfs.first();

    // Named on the command line: open in its tab once start-up has ended.
    ASSERT_TRUE(shell.start({edited}));
    ASSERT_TRUE(shell.waitForTabs(1));
    auto* hrfForm = qobject_cast<PXHRFFormViewController*>(shell.tabs()->formForKey(edited));
    ASSERT_TRUE(hrfForm);
    ASSERT_TRUE(shelltest::waitForLoad(hrfForm));
    ASSERT_TRUE(hrfForm->hrf());
    const unsigned rowsBefore = hrfForm->swlist()->getCount();
    ASSERT_GT(rowsBefore, 1u);
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());

    // One software row deleted: the save command comes on and saves without a question.
    hrfForm->hrfTableView()->clearSelection();
    hrfForm->setClickedRow(0);
    hrfForm->deleteItem();
    ASSERT_TRUE(hrfForm->isNeedSave());
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());
    shell.window()->saveItem->trigger();
    EXPECT_FALSE(hrfForm->isNeedSave());
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
    FileHRF reread;
    ASSERT_TRUE(reread.openWithFileName(edited, true));
    EXPECT_EQ(reread.m_pSWList.getCount(), rowsBefore - 1);

    // Nothing unsaved: the tab closes without a question.
    shell.tabs()->removeTabWithFilePath(edited);
    ASSERT_TRUE(shell.waitForTabs(0));
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());

    // The whole folder merged, the edited result as it was saved.
    bool merged = false;
    QObject::connect(shell.app.get(), &PXAppDelegate::mergeEnded, [&] { merged = true; });
    const QString tlsPath = s->TLSFolderPath() + QStringLiteral("/20240602_100000_mac.tls");
    shell.dialogs
        .expectAlert(shelltest::consoleAlert(QStringLiteral("HRF 파일을 전체 취합하시겠습니까?\n('예' 를 선택하시면 전체 취합됩니다.)"),
                                             kAlertFirstButtonReturn))
        .expectSavePanel(tlsPath, Modality::Sheet);
    shell.window()->mergeAllMenu->trigger();
    shell.dialogs.settle();
    ASSERT_TRUE(spinUntil([&] { return merged && shell.tabs()->hasTab(tlsPath); }));
    expectSameMerge(tlsPath, hrfs);
    auto* tlsForm = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(tlsPath));
    ASSERT_TRUE(tlsForm);
    ASSERT_TRUE(shelltest::waitForLoad(tlsForm));
    const int shownRows = tlsForm->BaseTableView()->model()->rowCount();
    EXPECT_GT(shownRows, 0);

    // Saved under another name: the copy opens in a further tab, the file pane lists it.
    const QString copy = s->TLSFolderPath() + QStringLiteral("/사본_mac.tls");
    shell.dialogs.expectSavePanel(copy, Modality::Sheet);
    shell.window()->SaveAsMenu->trigger();
    shell.dialogs.settle();
    ASSERT_TRUE(shell.waitForTabs(2));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{tlsPath, copy}));
    EXPECT_TRUE(shell.pane()->tlsFileArr().contains(copy));
    expectSameMerge(copy, hrfs, true);

    // Both closed, the copy opened again from the pane's merged-list list.
    shell.tabs()->removeTabWithFilePath(copy);
    shell.tabs()->removeTabWithFilePath(tlsPath);
    ASSERT_TRUE(shell.waitForTabs(0));
    EXPECT_FALSE(shell.window()->SaveAsMenu->isEnabled());
    const qsizetype row = shell.pane()->tlsFileArr().indexOf(copy);
    ASSERT_GE(row, 0);
    shell.pane()->tlsTableView()->selectRow(int(row));
    shell.pane()->doubleClickOnTLSTable();
    ASSERT_TRUE(shell.waitForTabs(1));
    auto* reopened = qobject_cast<PXTLSFormViewController*>(shell.tabs()->formForKey(copy));
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(shelltest::waitForLoad(reopened));
    ASSERT_TRUE(reopened->document());
    EXPECT_EQ(reopened->BaseTableView()->model()->rowCount(), shownRows);
    EXPECT_EQ(shell.app->selectedFilePath(), copy);
    EXPECT_FALSE(reopened->isNeedSave());
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
}

} // namespace
