// The file pane inside the running console: the three lists, double clicks, the
// context menu's rows, deleting (cancelled, partly failing, an open document with
// changes), the merge item's package question, and the open panel's file types.
#include "ShellTestSupport.h"

#include "platform/ui/QtDialogService.h"
#include "support/DownloadFixtures.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QTableView>


namespace {

using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::Shell;
using shelltest::spinUntil;

// WriteOnly creates the file empty, or empties one that is there. The ASSERT returns from this
// helper alone: a failed open is recorded as a test failure, but the caller carries on with its
// next line.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Replaces the selection of the view. The flags hold Select without Clear, so each row is added to
// the ones before it, in the order given; an empty list leaves nothing selected.
void select(QTableView* view, const QList<int>& rows)
{
    view->clearSelection();
    for (int r : rows)
        view->selectionModel()->select(view->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Each test gets its own running shell with three per-PC documents, one stray text file and two
// result documents on disk. The per-PC list shows them as row 0 X.HRF, row 1 pc2.hrf, row 2
// pc10.hrf, and the tests below use those row numbers without looking them up, so another file
// here shifts their meaning.
class FilePane : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.startWithFakeForms());
        hrfFolder = shelltest::settings()->HRFFolderPath();
        rstFolder = shelltest::settings()->RSTFolderPath();
        for (const char* name : {"pc10.hrf", "pc2.hrf", "X.HRF"})
            ASSERT_TRUE(shelltest::writeDocument(hrfFolder + QLatin1Char('/') + QString::fromLatin1(name)));
        // An extension neither list may show; the open panel test also checks that it is left out.
        touch(hrfFolder + QStringLiteral("/notes.txt"));
        for (const char* name : {"r1.rst", "r2.rst"})
            ASSERT_TRUE(shelltest::writeDocument(rstFolder + QLatin1Char('/') + QString::fromLatin1(name)));
        // The shell was started before these files were written, so the pane has to read the
        // folders again.
        shell.pane()->initFileArr();
    }
    void TearDown() override
    {
        // The order counts: the window is hidden, the dialogs get time to finish, and the base
        // teardown comes last. The shell is a member, so it is still alive during all three steps.
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    QString hrf(const char* name) const { return hrfFolder + QLatin1Char('/') + QString::fromLatin1(name); }
    QString rst(const char* name) const { return rstFolder + QLatin1Char('/') + QString::fromLatin1(name); }

    Shell shell;
    QString hrfFolder;
    QString rstFolder;
};

TEST_F(FilePane, ListsByExtensionInAnyCaseAndOpensTheSelectionInOrder)
{
    PXFileTabViewController* pane = shell.pane();
    // Digits count as a number here: a plain character compare would put pc10 before pc2, because
    // '1' sorts before '2'. The capital X comes ahead of the lower-case p.
    EXPECT_EQ(pane->hrfFileArr(), (QStringList{hrf("X.HRF"), hrf("pc2.hrf"), hrf("pc10.hrf")}));
    EXPECT_EQ(pane->rstFileArr(), (QStringList{rst("r1.rst"), rst("r2.rst")}));
    QAbstractItemModel* model = pane->hrfTableView()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("X.HRF"));

    // Row 2 is selected before row 0, yet the tabs are expected in list order, X.HRF and then
    // pc10.hrf. The row between them, pc2.hrf, must not open.
    select(pane->hrfTableView(), {2, 0});
    pane->doubleClickOnHRFTable();
    ASSERT_TRUE(shell.waitForTabs(2));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{hrf("X.HRF"), hrf("pc10.hrf")}));
}

TEST_F(FilePane, TheMenuActsOnTheClickedRowOrOnTheSelectionItBelongsTo)
{
    PXFileTabViewController* pane = shell.pane();
    // The clicked row 2 lies outside the selection {0, 1}, so the menu acts on that row alone and
    // a single tab opens.
    select(pane->hrfTableView(), {0, 1});
    pane->prepareMenu(pane->hrfTableView(), 2);
    pane->openFile();
    ASSERT_TRUE(shell.waitForTabs(1));
    EXPECT_EQ(shell.tabs()->keys(), QStringList{hrf("pc10.hrf")});

    // Row 1 belongs to the selection, which the first menu left as it was, so both selected files
    // open. They come after pc10.hrf, since new tabs are added at the end.
    pane->prepareMenu(pane->hrfTableView(), 1);
    pane->openFile();
    ASSERT_TRUE(shell.waitForTabs(3));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{hrf("pc10.hrf"), hrf("X.HRF"), hrf("pc2.hrf")}));
}

TEST_F(FilePane, MenuItemsAreSetForTheRightClickedList)
{
    PXFileTabViewController* pane = shell.pane();
    // Finds an action by its object name. findChild gives null for an unknown name and the callers
    // use the result at once, so these names must match the ones set on the menu's actions.
    auto item = [&](const char* name) { return pane->rightClickMenu()->findChild<QAction*>(QString::fromLatin1(name)); };
    select(pane->rstTableView(), {});
    pane->prepareMenu(pane->rstTableView(), 0);
    EXPECT_FALSE(item("mergeFileItem")->isEnabled());
    EXPECT_TRUE(item("reloadItem")->isEnabled());
    EXPECT_FALSE(item("openFileItem")->isEnabled());
    // Without a selection the items have no target: the clicked row alone opens nothing.
    item("openFileItem")->trigger();
    // Gives an open that was only queued the chance to run, so that the empty tab list below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell.tabs()->keys().isEmpty());

    // The same situation in the per-PC list, with a clicked row and no selection, leaves merging
    // and removing enabled.
    select(pane->hrfTableView(), {});
    pane->prepareMenu(pane->hrfTableView(), 0);
    EXPECT_TRUE(item("mergeFileItem")->isEnabled());
    EXPECT_TRUE(item("removeFileItem")->isEnabled());
}

TEST_F(FilePane, CancellingTheDeleteQuestionChangesNothing)
{
    PXFileTabViewController* pane = shell.pane();
    select(pane->rstTableView(), {0});
    pane->prepareMenu(pane->rstTableView(), 0);
    // The answer is queued before removeFile(), which asks and gets its reply within the call. The
    // second button is "아니요", so the file and its row must both survive.
    shell.dialogs.expectAlert(shelltest::consoleAlert(QStringLiteral("삭제하시겠습니까?"), kAlertSecondButtonReturn,
                                                      QStringList{QStringLiteral("확인"), QStringLiteral("아니요")}));
    pane->removeFile();
    EXPECT_TRUE(QFile::exists(rst("r1.rst")));
    EXPECT_EQ(pane->rstFileArr().size(), 2);
}

TEST_F(FilePane, DeletingFromTheResultListLeavesThePerPcSelectionAlone)
{
    PXFileTabViewController* pane = shell.pane();
    // Both lists hold a selection on purpose. The list passed to prepareMenu() decides what is
    // deleted, so the three selected per-PC files must stay.
    select(pane->hrfTableView(), {0, 1, 2});
    select(pane->rstTableView(), {1});
    pane->prepareMenu(pane->rstTableView(), 1);
    shell.dialogs.expectAlert(QStringLiteral("Scrutor"), kAlertFirstButtonReturn);
    pane->removeFile();
    EXPECT_FALSE(QFile::exists(rst("r2.rst")));
    EXPECT_TRUE(QFile::exists(rst("r1.rst")));
    EXPECT_EQ(pane->rstFileArr(), QStringList{rst("r1.rst")});
    EXPECT_EQ(pane->hrfFileArr().size(), 3);
    for (const char* name : {"X.HRF", "pc2.hrf", "pc10.hrf"})
        EXPECT_TRUE(QFile::exists(hrf(name)));
}

TEST_F(FilePane, AFileThatCannotBeDeletedStaysListedAndOpenAndTheUserIsTold)
{
    PXFileTabViewController* pane = shell.pane();
    ASSERT_TRUE(shell.open(rst("r1.rst")));
    // On Unix, deleting a file needs write permission on its folder rather than on the file, so
    // the folder is what gets locked. The guard is made after the document is opened and lasts to
    // the end of the test.
    downloadfixture::ReadOnlyFolder readOnly(rstFolder);
    if (!readOnly.active())
        GTEST_SKIP() << "no way to make a folder read-only here";
    select(pane->rstTableView(), {0});
    pane->prepareMenu(pane->rstTableView(), 0);
    // Two alerts in this order: the question, answered with yes, and then the report that names
    // the file left behind.
    shell.dialogs.expectAlert(QStringLiteral("Scrutor"), kAlertFirstButtonReturn)
        .expectAlert(shelltest::consoleAlert(QStringLiteral("삭제하지 못했습니다.\nr1.rst")));
    pane->removeFile();
    EXPECT_TRUE(QFile::exists(rst("r1.rst")));
    EXPECT_EQ(pane->rstFileArr().size(), 2);
    EXPECT_TRUE(shell.tabs()->hasTab(rst("r1.rst")));
}

TEST_F(FilePane, DeletingAnOpenFileWithChangesAsksAfterItIsGone)
{
    PXFileTabViewController* pane = shell.pane();
    ASSERT_TRUE(shell.open(hrf("pc2.hrf")));
    // Marks the open form as changed without editing it, which is what brings up the save question
    // after the delete.
    shell.tabs()->formForKey(hrf("pc2.hrf"))->setNeedSave(true);
    select(pane->hrfTableView(), {1});
    pane->prepareMenu(pane->hrfTableView(), 1);
    // The first answer confirms the delete; the second goes to the save sheet of the open tab and
    // leaves that tab open.
    shell.dialogs.expectAlert(QStringLiteral("Scrutor"), kAlertFirstButtonReturn)
        .expectSheet(hrf("pc2.hrf") + QStringLiteral("\n 변경된 내용이 있습니다. 저장하시겠습니까?"), kAlertSecondButtonReturn);
    pane->removeFile();
    // Checked before settle(): the file is already gone when removeFile() returns, while the tab
    // is looked at only after the sheet has had time to be answered.
    EXPECT_FALSE(QFile::exists(hrf("pc2.hrf")));
    shell.dialogs.settle();
    EXPECT_TRUE(shell.tabs()->hasTab(hrf("pc2.hrf")));
    EXPECT_EQ(pane->hrfFileArr().size(), 2);
}

TEST_F(FilePane, TheMergeItemAsksAboutAMissingPackageList)
{
    PXFileTabViewController* pane = shell.pane();
    // With the package list gone, merging has to ask first whether to stop.
    QFile::remove(shelltest::settings()->packageFilePath());
    select(pane->hrfTableView(), {1, 2});
    pane->prepareMenu(pane->hrfTableView(), 1);
    const QString question =
        QStringLiteral("패키지 파일이 없습니다.\n패키지 파일이 없으면 패키징을 수행 할 수 없습니다.\n중지하시겠습니까?");
    // "예" stops.
    shell.dialogs.expectAlert({question, kAlertFirstButtonReturn, Modality::Application, QString(),
                               QStringList{QStringLiteral("예"), QStringLiteral("아니오")}, std::nullopt});
    pane->mergeFile();
    // "아니오" goes on without packaging: the merge asks where to save.
    shell.dialogs.expectAlert(question, kAlertSecondButtonReturn).expectSavePanel(QString(), Modality::Sheet);
    pane->mergeFile();
    // The save panel is a sheet, so it may come up after mergeFile() has returned; the check on
    // the last dialog shown has to wait for it.
    shell.dialogs.settle();
    EXPECT_EQ(shell.dialogs.shown().last().kind, platform::ui::ShownDialog::Kind::SavePanel);
    // The result list's merge does nothing.
    shell.dialogs.expectAlert(question, kAlertSecondButtonReturn);
    select(pane->rstTableView(), {0});
    pane->prepareMenu(pane->rstTableView(), 0);
    pane->mergeFile();
    shell.dialogs.settle();
    EXPECT_FALSE(shell.app->isMerging());
}

TEST_F(FilePane, TheOpenPanelOffersUpperCaseExtensions)
{
    shell.dialogs.expectOpenPanel({}, Modality::Sheet);
    shell.app->openDocument();
    shell.dialogs.settle();
    // Taken by value, so the recorded types can be handed to the real panel further down.
    const platform::ui::ShownDialog panel = shell.dialogs.shown().last();
    EXPECT_EQ(panel.directory, shelltest::settings()->checkOutPath());
    EXPECT_EQ(panel.fileTypes, (QStringList{QStringLiteral("hrf"), QStringLiteral("tls"), QStringLiteral("rst")}));
    EXPECT_FALSE(panel.allowsMultipleSelection);

    // The Qt panel with those types, in the per-PC folder, lists X.HRF.
    platform::ui::QtDialogService qt;
    platform::ui::OpenPanel open;
    open.directory = hrfFolder;
    open.fileTypes = panel.fileTypes;
    // The call returns without waiting for a choice, so the test looks for the dialog itself and
    // gives a callback that ignores the result.
    qt.beginOpenPanel(open, shell.window(), [](const QStringList&) {});
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        dialog = shell.window()->findChild<QFileDialog*>();
        return dialog && dialog->isVisible();
    }));
    // "listView" is the object name of the list inside Qt's own file dialog; a native dialog would
    // have no such child.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_TRUE(list);
    QStringList shown;
    // The file system model reads the folder in the background, so the rows are collected afresh
    // on each try until both names are there. The result of the wait is not checked: on a timeout
    // the EXPECT below fails and prints the names that were found.
    spinUntil([&] {
        shown.clear();
        // The model spans the whole file system, so rows must be counted below the list's root
        // index to get this folder's entries.
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
            shown << list->model()->index(r, 0, root).data().toString();
        return shown.contains(QStringLiteral("X.HRF")) && shown.contains(QStringLiteral("pc2.hrf"));
    }, 5000);
    EXPECT_TRUE(shown.contains(QStringLiteral("X.HRF"))) << shown.join(u',').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("notes.txt")));
    // The dialog is closed and its events handled while the local service is still in scope.
    dialog->reject();
    QCoreApplication::processEvents();
}

} // namespace
