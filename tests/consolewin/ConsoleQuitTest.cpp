// Quitting the console never loses work: the window size stored at every attempt, the
// quit-time sheet and its buttons, the chain of save panels for new documents, a save
// that fails (the tab stays, the quit is off), "without saving" counting for one
// attempt only, and a merge cancelled and joined before the quit.
#include "ShellTestSupport.h"

#include "console/windows/PXExitSaveWindowController.h"
#include "data/FileTLS.h"
#include "support/DownloadFixtures.h"
#include "support/TestTime.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTableView>

#include <condition_variable>
#include <mutex>

namespace {

using platform::ui::ExpectedAlert;
using platform::ui::kAlertFirstButtonReturn;
using platform::ui::kAlertSecondButtonReturn;
using platform::ui::Modality;
using shelltest::FakeForms;
using shelltest::Shell;
using shelltest::spinUntil;

const QString kMergeQuestion = QStringLiteral("진행중인 프로세스가 있습니다. 취소 후 종료 하시겠습니까?");

// `answer` is the return code of the button the test presses. The first, "확인", cancels the merge
// and lets the quit go on; the second, "아니요", keeps both the merge and the console. The style is
// set here on top of what consoleAlert fills in.
ExpectedAlert mergeQuestion(int answer)
{
    ExpectedAlert a = shelltest::consoleAlert(kMergeQuestion, answer, QStringList{QStringLiteral("확인"), QStringLiteral("아니요")});
    a.style = platform::ui::AlertStyle::Warning;
    return a;
}

// A test queues the dialogs it expects before it asks for the quit, then lets them run and reads
// shell.exits. That list holds one 0 once the quit has gone through and stays empty while the
// console stays open.
class ConsoleQuit : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.startWithFakeForms());
        s = shelltest::settings();
    }
    void TearDown() override
    {
        // The window is hidden and the dialogs run dry while the shell member is still alive; the
        // base class tears down last.
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    // Runs posted follow-ups (the next panel, the next quit request).
    void settle()
    {
        // One answer can post the next step, so a single pass is not enough: the sheet may lead to
        // a panel, and the panel to a renewed quit. Each round runs the dialogs and then the
        // events they posted.
        for (int i = 0; i < 5; ++i) {
            shell.dialogs.settle(100);
            QCoreApplication::processEvents();
        }
    }
    QString hrf(const char* name) const { return s->HRFFolderPath() + QLatin1Char('/') + QString::fromLatin1(name); }
    QString tls(const char* name) const { return s->TLSFolderPath() + QLatin1Char('/') + QString::fromLatin1(name); }
    // Expects the quit-time sheet; `act` presses its buttons.
    void expectSheet(std::function<void(PXExitSaveWindowController*)> act)
    {
        shell.dialogs.expectModalWindow(QStringLiteral("PXExitSaveWindowController"), [act](QWidget* w) {
            auto* sheet = qobject_cast<PXExitSaveWindowController*>(w);
            EXPECT_TRUE(sheet);
            if (sheet)
                act(sheet);
            // The same value is returned whichever button `act` pressed. The tests that save still
            // end in a quit, so the outcome comes from the click and not from this result.
            return platform::ui::kModalResponseCancel;
        });
    }
    void unsavedFile(const QString& path)
    {
        // ASSERT_TRUE leaves only this helper. If the open fails, the form is not touched, but the
        // calling test runs on.
        ASSERT_TRUE(shell.open(path));
        shell.tabs()->formForKey(path)->setNeedSave(true);
    }

    Shell shell;
    PXUserDefaults* s = nullptr;
};

TEST_F(ConsoleQuit, NothingUnsavedQuitsAndTheSizeIsStored)
{
    shell.window()->resize(880, 620);
    shell.window()->quitMenu->trigger();
    // There is no settle() before this check: with nothing unsaved, the whole quit has to finish
    // inside trigger().
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_EQ(s->floatForKey(QStringLiteral("ScrutorWindowHeight")), 620.f);
    EXPECT_EQ(s->floatForKey(QStringLiteral("ScrutorWindowWidth")), 880.f);
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
}

TEST_F(ConsoleQuit, SaveOnTheSheetSavesFilesThenAsksForEachNewDocument)
{
    const QString withFile = tls("kept.tls");
    unsavedFile(withFile);
    shell.tabs()->addNewHRFViewWithComputerName(QStringLiteral("MAC"), QStringLiteral("영업부"), QStringLiteral("김"),
                                                QStringLiteral("0"));
    // Both are read while the sheet is up, before the click ends it, and compared only after the
    // quit has run.
    QStringList items;
    QString title;
    expectSheet([&](PXExitSaveWindowController* sheet) {
        items = sheet->items();
        title = sheet->saveBtn()->text();
        platform::ui::clickChild(sheet, QStringLiteral("saveBtn"));
    });
    const QString newPath = hrf("new.hrf");
    // An expected dialog has to be queued before terminate(). This one answers the panel for the
    // new document, which comes after the sheet.
    shell.dialogs.expectSavePanel(newPath, Modality::Sheet);
    shell.app->terminate();
    settle();
    EXPECT_EQ(items, (QStringList{withFile, QStringLiteral("새 HRF 문서1")}));
    EXPECT_EQ(title, QStringLiteral("모두 저장"));
    // The order matters: the document that has a file is saved first, under its own path, and the
    // new one then goes to the path chosen in the panel.
    EXPECT_EQ(FakeForms::saves, (QStringList{withFile, newPath}));
    EXPECT_FALSE(shell.tabs()->hasTab(withFile)) << "saved and closed";
    const platform::ui::ShownDialog panel = shell.dialogs.shown().last();
    EXPECT_EQ(panel.directory, s->HRFFolderPath());
    EXPECT_EQ(panel.fileTypes, QStringList{QStringLiteral("hrf")});
    EXPECT_EQ(shell.exits, QList<int>{0});
}

TEST_F(ConsoleQuit, SaveWithOnlyFileDocumentsSavesThemAndQuits)
{
    unsavedFile(tls("one.tls"));
    unsavedFile(hrf("two.hrf"));
    // No save panel is queued, because both documents already have a path. The saves follow the
    // order in which the tabs were opened.
    expectSheet([](PXExitSaveWindowController* sheet) { platform::ui::clickChild(sheet, QStringLiteral("saveBtn")); });
    shell.app->terminate();
    settle();
    EXPECT_EQ(FakeForms::saves, (QStringList{tls("one.tls"), hrf("two.hrf")}));
    EXPECT_EQ(shell.exits, QList<int>{0});
}

TEST_F(ConsoleQuit, SavingTheSelectedRowsLeavesTheRestForANewSheet)
{
    unsavedFile(tls("one.tls"));
    unsavedFile(tls("two.tls"));
    QStringList titles;
    expectSheet([&](PXExitSaveWindowController* sheet) {
        titles << sheet->saveBtn()->text();
        sheet->listView()->clearSelection();
        titles << sheet->saveBtn()->text();
        // Rows count from 0, so row 1 is two.tls. With two documents the button reads "모두 저장" at
        // first and also with no selection, and "선택항목 저장" once one of the two rows is selected.
        sheet->listView()->selectRow(1);
        titles << sheet->saveBtn()->text();
        platform::ui::clickChild(sheet, QStringLiteral("saveBtn"));
    });
    // Saving one of two leaves one.tls unsaved, so a second sheet follows. Its button reads "저장"
    // for the single document left, and cancelling it ends the attempt with no exit.
    expectSheet([&](PXExitSaveWindowController* sheet) {
        titles << sheet->saveBtn()->text();
        platform::ui::clickChild(sheet, QStringLiteral("cancelBtn"));
    });
    shell.app->terminate();
    settle();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("모두 저장"), QStringLiteral("모두 저장"), QStringLiteral("선택항목 저장"),
                                   QStringLiteral("저장")}));
    EXPECT_EQ(FakeForms::saves, QStringList{tls("two.tls")});
    EXPECT_TRUE(shell.tabs()->hasTab(tls("one.tls")));
    EXPECT_TRUE(shell.exits.isEmpty());
}

TEST_F(ConsoleQuit, OneUnsavedDocumentReadsSaveWhateverIsSelected)
{
    unsavedFile(tls("one.tls"));
    QStringList titles;
    expectSheet([&](PXExitSaveWindowController* sheet) {
        titles << sheet->saveBtn()->text();
        // Clearing the selection is the step that could change the title; with one document it
        // reads "저장" before and after.
        sheet->listView()->clearSelection();
        titles << sheet->saveBtn()->text();
        platform::ui::clickChild(sheet, QStringLiteral("cancelBtn"));
    });
    shell.app->terminate();
    settle();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("저장"), QStringLiteral("저장")}));
    EXPECT_TRUE(shell.exits.isEmpty());
    // The flag is read after the sheet has been answered, so the controller has to keep the cancel
    // beyond the end of its sheet.
    EXPECT_TRUE(shell.app->exitSaveWindowController()->isCancel());
}

TEST_F(ConsoleQuit, AFailedSaveKeepsTheTabAndCancelsTheQuit)
{
    const QString path = hrf("locked.hrf");
    unsavedFile(path);
    downloadfixture::ReadOnlyFolder readOnly(s->HRFFolderPath());
    // Without a read-only folder the save would succeed and the test would prove nothing. The skip
    // comes before any dialog is queued, so none is left waiting.
    if (!readOnly.active())
        GTEST_SKIP() << "no way to make a folder read-only here";
    const ExpectedAlert failed = shelltest::consoleAlert(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + path);
    expectSheet([](PXExitSaveWindowController* sheet) { platform::ui::clickChild(sheet, QStringLiteral("saveBtn")); });
    shell.dialogs.expectAlert(failed);
    shell.app->terminate();
    settle();
    // The form must still count as unsaved as well as keep its tab; otherwise the next quit would
    // pass over the lost save without asking.
    EXPECT_TRUE(shell.tabs()->hasTab(path));
    EXPECT_TRUE(shell.tabs()->formForKey(path)->isNeedSave());
    EXPECT_TRUE(shell.exits.isEmpty());
}

TEST_F(ConsoleQuit, ACancelledPanelStopsTheChainAndTheConsoleStays)
{
    shell.tabs()->addNewHRFViewWithComputerName(QStringLiteral("M"), QStringLiteral("C"), QStringLiteral("U"),
                                                QStringLiteral("0"));
    shell.tabs()->addRSTViewWithFileRST(nullptr);
    expectSheet([](PXExitSaveWindowController* sheet) { platform::ui::clickChild(sheet, QStringLiteral("saveBtn")); });
    // An empty path stands for a cancelled panel. Two new documents are open but one panel is
    // queued, since the cancel must stop the chain before the second is asked for.
    shell.dialogs.expectSavePanel(QString(), Modality::Sheet);
    shell.app->terminate();
    settle();
    EXPECT_TRUE(shell.exits.isEmpty());
    EXPECT_EQ(shell.tabs()->unsavedKeys().size(), 2);
    // A new result whose base information is incomplete stops the chain without a panel.
    FakeForms::rstCanSave = false;
    // The save step is called directly, without a sheet, for one key. No panel is queued, so the
    // chain has to end before it would show one.
    shell.app->saveWhenExitWithFileArray({QStringLiteral("새 RST 문서1")});
    settle();
    EXPECT_TRUE(shell.exits.isEmpty());
}

TEST_F(ConsoleQuit, WithoutSavingCountsForItsOwnAttemptOnly)
{
    const QString path = tls("edited.tls");
    unsavedFile(path);
    const QStringList hrfs = shelltest::writeSampleHrfs(s->HRFFolderPath());
    // These three hold the merge inside its hook until the test lets go. The hook captures them by
    // reference, so the test waits for the merge to be gone before it moves on.
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    // "저장 안 함"; meanwhile a merge has started, so the quit it asks for meets the
    // merge question, answered "아니요".
    expectSheet([&](PXExitSaveWindowController* sheet) {
        shell.app->merge().setBeforeMergeForTesting([&](const FileTLS&) {
            std::unique_lock lock(mutex);
            // The predicate makes the order harmless: if `open` is already true, the wait returns
            // at once. The time limit keeps a failed test from blocking the merge for good.
            released.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(30000)), [&] { return open; });
        });
        shell.app->controllerReadyProgress(nullptr, 3);
        shell.app->merge().start(hrfs, tls("running.tls"), [](const ConsoleMerge::Result&) {});
        platform::ui::clickChild(sheet, QStringLiteral("withoutSaveBtn"));
    });
    shell.dialogs.expectAlert(mergeQuestion(kAlertSecondButtonReturn));
    shell.app->terminate();
    settle();
    EXPECT_TRUE(shell.exits.isEmpty());
    {
        std::lock_guard lock(mutex);
        // The flag changes under the same mutex the hook waits with, so the wake-up cannot slip in
        // between its check and its sleep.
        open = true;
        released.notify_all();
    }
    ASSERT_TRUE(spinUntil([&] { return !shell.app->hasMerge(); }));

    // A new edit, a new quit: asked again.
    shell.tabs()->formForKey(path)->setNeedSave(true);
    bool askedAgain = false;
    expectSheet([&](PXExitSaveWindowController* sheet) {
        askedAgain = true;
        platform::ui::clickChild(sheet, QStringLiteral("cancelBtn"));
    });
    shell.app->terminate();
    settle();
    EXPECT_TRUE(askedAgain);
    EXPECT_TRUE(shell.exits.isEmpty());
}

TEST_F(ConsoleQuit, WithoutSavingQuits)
{
    unsavedFile(tls("dropped.tls"));
    expectSheet([](PXExitSaveWindowController* sheet) { platform::ui::clickChild(sheet, QStringLiteral("withoutSaveBtn")); });
    shell.app->terminate();
    settle();
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_TRUE(FakeForms::saves.isEmpty());
}

TEST_F(ConsoleQuit, QuittingDuringAMergeCancelsAndJoinsItFirst)
{
    const QStringList hrfs = shelltest::writeSampleHrfs(s->HRFFolderPath());
    // Atomic because the hook sets it while the test thread is polling it.
    std::atomic<bool> reached{false};
    shell.app->merge().setBeforeMergeForTesting([&](const FileTLS& tls) {
        reached = true;
        // Until the quit's cancel arrives.
        while (!tls.isCanceled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    const QString savePath = tls("never.tls");
    shell.dialogs.expectSavePanel(savePath, Modality::Sheet);
    shell.app->fileTabViewController_mergeFiles(shell.pane(), hrfs, true);
    shell.dialogs.settle();
    ASSERT_TRUE(spinUntil([&] { return reached.load(); }));

    // "아니요" keeps the merge and the console; the size was stored all the same.
    s->removeObjectForKey(QStringLiteral("ScrutorWindowWidth"));
    shell.dialogs.expectAlert(mergeQuestion(kAlertSecondButtonReturn));
    shell.app->terminate();
    EXPECT_TRUE(shell.exits.isEmpty());
    EXPECT_TRUE(shell.app->isMerging());
    EXPECT_GT(s->floatForKey(QStringLiteral("ScrutorWindowWidth")), 0.f);

    shell.dialogs.expectAlert(mergeQuestion(kAlertFirstButtonReturn));
    shell.app->terminate();
    // Checked straight after terminate(), so cancelling, joining and quitting all have to happen
    // within that call.
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_FALSE(shell.app->hasMerge()) << "joined and freed before the quit";
    EXPECT_FALSE(shell.app->isMerging());
    EXPECT_FALSE(QFile::exists(savePath));
}

TEST_F(ConsoleQuit, ClosingTheWindowWithUnsavedWorkShowsTheSheetAndStays)
{
    unsavedFile(tls("open.tls"));
    expectSheet([](PXExitSaveWindowController* sheet) { platform::ui::clickChild(sheet, QStringLiteral("cancelBtn")); });
    shell.window()->close();
    settle();
    EXPECT_TRUE(shell.window()->isVisible());
    EXPECT_TRUE(shell.exits.isEmpty());
    // A count of 0 shows that the sheet really appeared and was answered. A close that was merely
    // ignored would pass the two checks above.
    EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
}

} // namespace
