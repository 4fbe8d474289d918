// The document commands of the running console: open, save (with and without a file,
// the licensed-copies question, the base-information check), save as, refusals of a
// path another tab holds, failed saves, the kept windows, and the update bundle loaded
// from beside the console.
#include "ShellTestSupport.h"

#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXPreferenceWindowController.h"
#include "data/ServerAddresses.h"
#include "platform/Application.h"
#include "platform/LedgerpullLoader.h"
#include "support/DownloadFixtures.h"
#include "support/ModalRun.h"
#include "support/TestHttpServer.h"

#include <QTemporaryDir>

namespace {

using platform::ui::ExpectedAlert;
using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::FakeForms;
using shelltest::Shell;
using shelltest::spinUntil;

// Compared with the text the console shows, so the wording and the line break must match exactly.
const QString kLicenceQuestion = QStringLiteral("정품라이선스 수량을 확인 하셨습니까?\n('예' 를 선택하시면 저장됩니다.)");

// The answer picks a button by position: kAlertFirstButtonReturn is "예" and saves,
// kAlertSecondButtonReturn is "아니요" and leaves the file alone.
ExpectedAlert licenceQuestion(int answer)
{
    return shelltest::consoleAlert(kLicenceQuestion, answer, QStringList{QStringLiteral("예"), QStringLiteral("아니요")});
}

// An alert that only informs, so there is no answer to choose.
ExpectedAlert told(const QString& text)
{
    return shelltest::consoleAlert(text);
}

// Runs the console with fake forms in its tabs. Their saves are recorded in FakeForms::saves, and
// the static switches rstCanSave and failingPaths decide how a form behaves, so a test can provoke
// a refusal or a failure without real documents.
class ConsoleCommands : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.startWithFakeForms());
        // Fetched only after the shell has started; the tests build their paths from its folders.
        s = shelltest::settings();
    }
    void TearDown() override
    {
        // The window is hidden and outstanding dialog work is settled while the shell still
        // exists, before the base class cleans up.
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    // Joins with a single slash. The name is read as Latin-1, so Korean file names cannot be
    // passed through here.
    QString in(const QString& folder, const char* name) const { return folder + QLatin1Char('/') + QString::fromLatin1(name); }
    // Needed after a command that opens a sheet, because the sheet is answered after the command
    // has returned. The events that its answer queued are then processed too. Application alerts
    // are answered within the call and need no settling.
    void settle()
    {
        shell.dialogs.settle();
        QCoreApplication::processEvents();
    }

    Shell shell;
    // Borrowed from the settings helper; the fixture does not delete it.
    PXUserDefaults* s = nullptr;
};

TEST_F(ConsoleCommands, OpenDocumentStartsInTheCheckoutFolder)
{
    // The name holds a literal "%2F". Decoding it would turn it into a slash and point to another
    // path, so the tab key must equal the chosen path unchanged.
    const QString chosen = in(s->TLSFolderPath(), "merged%2Fname.tls");
    ASSERT_TRUE(shelltest::writeDocument(chosen));
    shell.dialogs.expectOpenPanel({chosen}, Modality::Sheet);
    shell.window()->openItem->trigger();
    settle();
    ASSERT_TRUE(shell.waitForTabs(1));
    EXPECT_EQ(shell.tabs()->keys(), QStringList{chosen}) << "never percent-decoded";
    EXPECT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(chosen)));
    // The chosen file lies in the merged-list folder, which shows that the panel's starting folder
    // does not depend on the choice.
    EXPECT_EQ(shell.dialogs.shown().last().directory, s->checkOutPath());
}

TEST_F(ConsoleCommands, SavingAPerPcResultOrMergedListWithAFileAsksNothing)
{
    for (const char* name : {"a.hrf", "b.tls"}) {
        const QString path = in(s->checkOutPath(), name);
        ASSERT_TRUE(shell.open(path));
        // Marking the form as changed is what enables the save command; a successful save clears
        // the mark and disables the command again.
        shell.tabs()->formForKey(path)->setNeedSave(true);
        ASSERT_TRUE(shell.window()->saveItem->isEnabled());
        shell.window()->saveItem->trigger();
        EXPECT_EQ(FakeForms::saves.last(), path);
        EXPECT_FALSE(shell.tabs()->formForKey(path)->isNeedSave());
        EXPECT_FALSE(shell.window()->saveItem->isEnabled());
    }
    // Neither a question nor a panel came up for either kind of file.
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
}

TEST_F(ConsoleCommands, SavingAResultWithAFileAsksTheLicensedCopiesFirst)
{
    const QString path = in(s->RSTFolderPath(), "r.rst");
    ASSERT_TRUE(shell.open(path));
    shell.tabs()->formForKey(path)->setNeedSave(true);
    FakeForms::rstCanSave = false; // asked even when no base information is filled
    // Answering "아니요" stops the save before it reaches the form.
    shell.dialogs.expectAlert(licenceQuestion(kAlertSecondButtonReturn));
    shell.app->saveDocument();
    EXPECT_TRUE(FakeForms::saves.isEmpty());
    // Answering "예" writes to the document's own path, with no save panel in between.
    shell.dialogs.expectAlert(licenceQuestion(kAlertFirstButtonReturn));
    shell.app->saveDocument();
    EXPECT_EQ(FakeForms::saves, QStringList{path});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(shell.pane()->rstFileArr(), QStringList{path}) << "the file pane was rebuilt";
}

TEST_F(ConsoleCommands, ANewResultWithIncompleteBaseInformationOpensNoPanel)
{
    // A null file makes a new result without a path. Here the base information is checked first
    // and a gap stops the command silently, whereas a result with a file gets the licence question
    // even then.
    shell.tabs()->addRSTViewWithFileRST(nullptr);
    FakeForms::rstCanSave = false;
    shell.app->saveDocument();
    settle();
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
    FakeForms::rstCanSave = true;
    const QString target = in(s->RSTFolderPath(), "new.rst");
    // The order matters: the licence question comes first, and only "예" leads to the save panel.
    shell.dialogs.expectAlert(licenceQuestion(kAlertFirstButtonReturn)).expectSavePanel(target, Modality::Sheet);
    shell.app->saveDocument();
    settle();
    EXPECT_EQ(shell.dialogs.shown().last().directory, s->RSTFolderPath());
    EXPECT_EQ(shell.dialogs.shown().last().fileTypes, QStringList{QStringLiteral("rst")});
    // The tab's key has changed from its provisional name to the saved path.
    EXPECT_EQ(shell.tabs()->keys(), QStringList{target});
}

TEST_F(ConsoleCommands, ANewPerPcResultIsSavedInItsFolderAndItsTabRenamed)
{
    // Computer, department and user each contain a slash. The suggested file name is made from
    // such values, and a slash left in it would be taken for a folder separator.
    shell.tabs()->addNewHRFViewWithComputerName(QStringLiteral("MAC/1"), QStringLiteral("영업/1팀"),
                                                QStringLiteral("김/철수"), QStringLiteral("0"));
    const QString target = in(s->HRFFolderPath(), "kim.hrf");
    shell.dialogs.expectSavePanel(target, Modality::Sheet);
    shell.window()->saveItem->trigger();
    settle();
    const platform::ui::ShownDialog panel = shell.dialogs.shown().last();
    EXPECT_EQ(panel.directory, s->HRFFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("hrf")});
    EXPECT_FALSE(panel.fileName.contains(QLatin1Char('/'))) << panel.fileName.toStdString();
    EXPECT_TRUE(panel.fileName.endsWith(QStringLiteral("_mac")));
    // The same tab is kept under its new key: one tab before the save and one after. Its button
    // shows just the file name, while the selected path and the file pane use the full path.
    EXPECT_EQ(shell.tabs()->keys(), QStringList{target});
    EXPECT_EQ(shell.tabs()->buttonForKey(target)->stringValue(), QStringLiteral("kim.hrf"));
    EXPECT_EQ(shell.app->selectedFilePath(), target);
    EXPECT_EQ(shell.pane()->hrfFileArr(), QStringList{target});
}

TEST_F(ConsoleCommands, SaveAsOnAMergedListOpensTheCopyInAFurtherTab)
{
    const QString path = in(s->TLSFolderPath(), "m.tls");
    ASSERT_TRUE(shell.open(path));
    const QString copy = in(s->TLSFolderPath(), "copy.tls");
    shell.dialogs.expectSavePanel(copy, Modality::Sheet);
    shell.window()->SaveAsMenu->trigger();
    settle();
    const platform::ui::ShownDialog panel = shell.dialogs.shown().last();
    EXPECT_EQ(panel.directory, s->TLSFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("tls")});
    // The original keeps its tab and key, and the copy is loaded as a second document.
    ASSERT_TRUE(shell.waitForTabs(2));
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{path, copy}));
    EXPECT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(copy)));
    // The pane shows copy.tls before m.tls, while the tabs stay in the order they were opened.
    EXPECT_EQ(shell.pane()->tlsFileArr(), (QStringList{copy, path}));
}

TEST_F(ConsoleCommands, SavingOntoAFileAnotherTabHoldsIsRefused)
{
    const QString held = in(s->TLSFolderPath(), "held.tls");
    // This tab only has to be open to hold its path; the commands below act on tabs opened after
    // it.
    ASSERT_TRUE(shell.open(held));
    const QString other = in(s->TLSFolderPath(), "other.tls");
    ASSERT_TRUE(shell.open(other));
    // The refusal names the path that is held, not the document being saved.
    const ExpectedAlert refused = told(QStringLiteral("다른 탭에 열려 있는 파일에는 저장할 수 없습니다.\n") + held);
    // Save as.
    shell.dialogs.expectSavePanel(held, Modality::Sheet).expectAlert(refused);
    // Despite its name, this method carries out Save As.
    shell.app->revertDocumentToSaved();
    settle();
    // Save of a new document.
    shell.tabs()->addNewHRFViewWithComputerName(QStringLiteral("M"), QStringLiteral("C"), QStringLiteral("U"),
                                                QStringLiteral("0"));
    // A per-PC result is refused as well, although the held file is a merged list: what counts is
    // the path, not the kind of document.
    shell.dialogs.expectSavePanel(held, Modality::Sheet).expectAlert(refused);
    shell.app->saveDocument();
    settle();
    EXPECT_TRUE(FakeForms::saves.isEmpty());
    // Nothing was written, and the new document still has its provisional name as key, so it can
    // be saved elsewhere.
    EXPECT_EQ(shell.tabs()->keys(), (QStringList{held, other, QStringLiteral("새 HRF 문서1")}));
}

TEST_F(ConsoleCommands, AFailedSaveIsReportedWithItsFileAndChangesNothing)
{
    const QString path = in(s->HRFFolderPath(), "fails.hrf");
    ASSERT_TRUE(shell.open(path));
    shell.tabs()->formForKey(path)->setNeedSave(true);
    // Makes the fake form's save to this path fail, so the console has to handle the error.
    FakeForms::failingPaths.insert(path);
    shell.dialogs.expectAlert(told(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + path));
    shell.app->saveDocument();
    // The change mark and the command stay on after the failure, so the user can try again and the
    // unsaved work still counts as unsaved.
    EXPECT_TRUE(shell.tabs()->formForKey(path)->isNeedSave());
    EXPECT_TRUE(shell.window()->saveItem->isEnabled());
}

TEST_F(ConsoleCommands, SaveCommandsDoNothingWithoutASelectedTab)
{
    shell.app->saveDocument();
    shell.app->revertDocumentToSaved();
    settle();
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
    // Called directly with no path and no tab to save, the method reports failure instead of
    // opening a dialog.
    EXPECT_FALSE(shell.app->saveFileWithPath(std::nullopt, std::nullopt, true));
}

TEST_F(ConsoleCommands, PreferencesAndChecklistViewerAreMadeOnceAndKept)
{
    // Set up before the next line overwrites the checklist at the configured path.
    shelltest::KeptFiles kept({s->checkListFilePath()});
    consolefixtures::writeChecklist(s->checkListFilePath());
    // The preferences run modally; each run here is cancelled.
    for (int run = 0; run < 2; ++run)
        shell.dialogs.expectModalWindow(QStringLiteral("PXPreferenceWindowController"), [](QWidget* w) {
            // The window is left by its own cancel button, as a user would do it, and the handler
            // returns the matching response to end the modal run.
            platform::ui::clickChild(w, QStringLiteral("cancelButton"));
            return platform::ui::kModalResponseCancel;
        });
    shell.app->preference();
    // Read after the first run has ended, so a controller that lived only as long as its modal run
    // would show up here.
    PXPreferenceWindowController* prefs = shell.app->preferenceWindowController();
    ASSERT_TRUE(prefs);
    shell.app->preference();
    EXPECT_EQ(shell.app->preferenceWindowController(), prefs);
    // Both scripted runs were used, so the second call really opened the window again instead of
    // doing nothing.
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);

    shell.window()->checkListItem->trigger();
    PXCheckListWindowController* viewer = shell.app->checWinController();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    // The menu item and the direct call must reach the same viewer.
    shell.app->runCheckList();
    EXPECT_EQ(shell.app->checWinController(), viewer);
    // Quitting closes and releases it.
    EXPECT_EQ(shell.app->applicationShouldTerminate(), PXAppDelegate::TerminateReply::TerminateNow);
    EXPECT_FALSE(shell.app->checWinController());
}

// Has no shell member, because the application path and the updater services must be set before a
// shell is built. Each test therefore makes its own.
class ConsoleCommandsUpdate : public uitest::WidgetTest {
protected:
    void TearDown() override
    {
        // The path override is process-wide, so it is taken back for the tests that follow.
        platform::setApplicationFilePathForTesting(QString());
        uitest::WidgetTest::TearDown();
    }
};

TEST_F(ConsoleCommandsUpdate, WithoutThePlugInNothingOpens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Places the console in an empty folder, so no plug-in can be found beside it.
    platform::setApplicationFilePathForTesting(folder.filePath(QStringLiteral("Scrutor_Kivo")));
    int prepared = 0;
    PXAppDelegateServices services;
    // Counts the updaters handed over for preparation. A count of zero after the menu command
    // shows that none was created.
    services.prepareUpdater = [&](LedgerpullProtocol&) { ++prepared; };
    Shell shell(LoginOutcome::NoAccounts, services);
    ASSERT_TRUE(shell.start());
    shell.window()->ledgerpullMenu->trigger();
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
}

TEST_F(ConsoleCommandsUpdate, TheBundleBesideTheConsoleRunsAgainstTheListServer)
{
    using namespace downloadfixture;
    const QString plugin = QStringLiteral(SCRUTOR_LEDGERPULL_PLUGIN);
    // The console is pretended to lie one level above the plug-in's folder, from where the lookup
    // must arrive at the built bundle.
    platform::setApplicationFilePathForTesting(QFileInfo(plugin).dir().absolutePath() + QStringLiteral("/../Scrutor_Kivo"));
    ASSERT_TRUE(QFileInfo::exists(platform::ledgerpullPluginPath())) << platform::ledgerpullPluginPath().toStdString();

    TestHttpServer server;
    ASSERT_TRUE(server.isListening());
    PXUserDefaults* host = shelltest::settings();
    QStringList databases;
    // path is a pointer to a settings method, called here on host to get the file of each
    // database.
    for (const Database& db : {kCheckListDb, kPackageDb, kFilterDb, kUserCheckListDb, kFontListDb})
        databases << (host->*db.path)();
    // Must come before the loop below, which deletes these files.
    shelltest::KeptFiles kept(databases);
    // Sends the list requests to the local server. The key is set before the shell starts and
    // removed at the end, because the port means nothing once this server is gone.
    host->setObject(server.hostPort(), serverAddresses::listServerHostKey());
    const struct {
        Database db;
        QByteArray listPath;
    } dbs[] = {{kCheckListDb, "/scrutor/download/list/check/mac/"}, {kPackageDb, "/scrutor/download/list/package/mac/"},
               {kFilterDb, "/scrutor/download/list/filter/mac/"}, {kUserCheckListDb, "/scrutor/download/list/user/mac/"},
               {kFontListDb, "/scrutor/download/list/font/mac/"}};
    for (const auto& d : dbs) {
        // With the old file gone, matching contents at the end can only come from the download.
        QFile::remove((host->*d.db.path)());
        server.script(d.listPath, {TestHttpServer::Reply::ok(validBody(d.db.kind, QStringLiteral("20250101000000")))});
    }

    // The services are needed to build the shell, but the hooks need the shell's dialogs. The
    // pointer closes that circle: it is filled right after construction, and the callback reads it
    // only when the updater is prepared.
    Shell* current = nullptr;
    PXAppDelegateServices services;
    services.prepareUpdater = [&](LedgerpullProtocol& updater) {
        LedgerpullTestHooks hooks;
        hooks.dialogs = &current->dialogs;
        // Shortens waits by size: a delay of one second becomes 2 ms, while one of 60 seconds or
        // more becomes 30 seconds, so that long limits do not run out while the local server is
        // still answering.
        hooks.delays = [](std::chrono::milliseconds d) {
            return d >= std::chrono::seconds(60) ? std::chrono::milliseconds(30000) : std::chrono::milliseconds(2);
        };
        // Fixes the network state, so the result does not depend on the machine running the test.
        hooks.reachability = platform::Reachability::Reachable;
        hooks.resetSettings = true;
        updater.applyTestHooks(hooks);
    };
    Shell shell(LoginOutcome::NoAccounts, services);
    current = &shell;
    ASSERT_TRUE(shell.start());
    shell.dialogs
        .expectModalWindow(QStringLiteral("UpdateWindowController"),
                           [](QWidget* w) {
                               // Nothing is clicked: the handler keeps the run going until the
                               // update window closes by itself. The completion alert must follow
                               // after that.
                               modalrun::untilGone(w);
                               return platform::ui::kModalResponseCancel;
                           })
        .expectAlert(told(QStringLiteral("업데이트가 완료되었습니다.")));
    // Returns after the modal run and the alert are over, so the files can be compared at once.
    shell.window()->ledgerpullMenu->trigger();
    for (const auto& d : dbs)
        EXPECT_EQ(shelltest::readBytes((host->*d.db.path)()), validBody(d.db.kind, QStringLiteral("20250101000000")))
            << d.listPath.constData();
    // Five lists, five requests: no list was skipped or fetched twice.
    EXPECT_EQ(server.targets().size(), 5);
    host->removeObjectForKey(serverAddresses::listServerHostKey());
    // The bundle keeps its hooks process-wide: give it back its own services.
    if (auto again = platform::createLedgerpullObject(plugin, QStringLiteral("UpdateWindowController")))
        again->applyTestHooks({});
}

} // namespace
