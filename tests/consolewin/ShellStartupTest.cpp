// The console's start-up and main window: the sequence to the shown window, documents
// from the command line, the saved size, the old-system refusal, the login's place,
// the agent lookup, and how the toolbar, the progress strip and the split view follow.
#include "FormsTestSupport.h"
#include "ShellTestSupport.h"

#include "console/idpwController.h"
#include "console/windows/PXLoginWindowController.h"
#include "console/windows/PXSplashScreenWindowController.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "support/ModalRun.h"
#include "support/TestTime.h"

#include <QLineEdit>
#include <QScreen>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

using shelltest::Shell;
using shelltest::spinUntil;

// Carries no state of its own: every test here builds its own Shell, whose constructor clears the
// saved window size and swaps in empty checkout folders.
class ConsoleStartup : public uitest::WidgetTest {};

TEST_F(ConsoleStartup, SplashPauseThenTheWindowAndTheCommandLineDocumentsInOrder)
{
    Shell shell;
    platform::LogCapture log;
    // `doc` writes a readable file into the Shell's temporary folder before returning its path, so
    // the tabs have real content to load.
    const QStringList first{shell.doc(QStringLiteral("old.hrf"))};
    const QStringList second{shell.doc(QStringLiteral("b.tls")), shell.doc(QStringLiteral("a.hrf")),
                             shell.doc(QStringLiteral("c.rst"))};
    // Called before start-up has finished, so the paths are kept and not opened. The delegate
    // holds them until the window is up.
    shell.app->application_openFiles(first);
    shell.app->applicationDidFinishLaunching();
    // An ASSERT, because the next line dereferences the controller. Nothing has turned the event
    // loop yet, so this is the state straight after launch: splash up, main window still hidden.
    ASSERT_TRUE(shell.app->splashWindowController());
    EXPECT_TRUE(shell.app->splashWindowController()->isVisible());
    EXPECT_FALSE(shell.window()->isVisible());
    // A second request before the end of start-up replaces the first.
    shell.app->application_openFiles(second);
    EXPECT_EQ(shell.app->startFilePathArr(), second);
    ASSERT_TRUE(spinUntil([&] { return shell.app->isAppOpen(); }));
    EXPECT_FALSE(shell.app->splashWindowController());
    EXPECT_TRUE(shell.window()->isVisible());
    EXPECT_EQ(shell.window()->windowTitle(), QStringLiteral("스크루터2024 - 취합용(Kivo)"));
    ASSERT_TRUE(shell.waitForTabs(3));
    // The order b.tls, a.hrf, c.rst is deliberately unsorted, so tabs sorted by name or grouped by
    // kind would fail. old.hrf from the replaced request must not appear either.
    EXPECT_EQ(shell.tabs()->keys(), second);
    // The stored list is emptied once its documents are opened, so nothing is left to open a
    // second time.
    EXPECT_TRUE(shell.app->startFilePathArr().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("startUpCompletionOperation main thread? ANS - YES")));
    EXPECT_TRUE(log.contains(QStringLiteral("Now you can open/show the application main screen")));
    EXPECT_TRUE(log.contains(QStringLiteral("loadStartUpObjects running on main thread? ANS - YES")));
    EXPECT_TRUE(shell.app->progressHidden());
    EXPECT_FALSE(shell.window()->progressBaseView->isVisible());
    // Selecting an opened document shows the enabled image; nothing to save keeps it off.
    EXPECT_FALSE(shell.window()->saveItem->isEnabled());
    // Image and enabled state are separate: the item is disabled here and still carries the "pu"
    // image.
    EXPECT_EQ(PXMainWindow::itemImage(shell.window()->saveItem), QStringLiteral("03_sv_02_pu"));
}

TEST_F(ConsoleStartup, ThePauseIsATimerNotASleep)
{
    // The Shell already shortens delays through its member `fast`. The override below is declared
    // after it, so it is in force during start-up and is unwound first.
    Shell shell;
    // The one-second pause lasts 400 ms here.
    platform::ScopedDelays pause([](platform::Duration d) {
        return d == std::chrono::seconds(1) ? platform::Duration(400) : platform::Duration(1);
    });
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    // At 10 ms a beat, a 400 ms pause leaves room for about 40 ticks. Asking for 10 tolerates a
    // slow machine, while a blocking sleep would let none through during the pause.
    beat.start(10);
    ASSERT_TRUE(shell.start());
    // The event loop kept turning through the pause.
    EXPECT_GE(ticks, 10);
}

TEST_F(ConsoleStartup, DocumentsArrivingLaterOpenAtOnce)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    // `start` has returned with the application open, so this request goes to the tabs and is not
    // held back as in the start-up case.
    shell.app->application_openFiles({shell.doc(QStringLiteral("x.hrf")), shell.doc(QStringLiteral("y.hrf"))});
    EXPECT_TRUE(shell.waitForTabs(2));
    EXPECT_TRUE(shell.app->application_openFile(shell.doc(QStringLiteral("z.tls"))));
    EXPECT_TRUE(shell.waitForTabs(3));
    // A later document is added after the existing tabs, so the newest key is the last one.
    EXPECT_EQ(shell.tabs()->keys().last(), shell.doc(QStringLiteral("z.tls")));
    // The tabs exist before their contents do: the hrf and tls forms read on a worker, so each one
    // is waited for.
    for (const QString& key : shell.tabs()->keys())
        EXPECT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(key)));
}

TEST_F(ConsoleStartup, TheSavedSizeIsTakenOnlyWhenBothAreAboveZero)
{
    // Each of the first three cases spoils one value, by zero or a negative number, while the
    // other stays usable; the good half must not be applied alone. The last two are valid, and
    // 2000 x 1200 may exceed the test screen.
    const struct {
        float height;
        float width;
        bool taken;
    } cases[] = {{0, 900, false}, {600, 0, false}, {-5, 900, false}, {610, 930, true}, {1200, 2000, true}};
    for (const auto& c : cases) {
        // A new Shell per case removes both keys in its constructor. The sizes must therefore be
        // stored after it and before `start`, or they would be wiped or come too late.
        Shell shell;
        // Read before start-up, this is the size the window must keep when the saved pair is
        // rejected.
        const QSize initial = shell.window()->size();
        shelltest::settings()->setFloat(c.height, QStringLiteral("ScrutorWindowHeight"));
        shelltest::settings()->setFloat(c.width, QStringLiteral("ScrutorWindowWidth"));
        ASSERT_TRUE(shell.start());
        // A size remembered on a larger screen is fitted to this one.
        const QRect available = shell.window()->screen()->availableGeometry();
        const QSize remembered = PXMainWindow::fittedSize(QSize(int(c.width), int(c.height)), available);
        EXPECT_EQ(shell.window()->size(), c.taken ? remembered : initial) << c.height << 'x' << c.width;
        // Checks the frame and not just the client area, so the title bar and borders must lie on
        // the screen as well.
        EXPECT_TRUE(available.contains(shell.window()->frameGeometry())) << c.height << 'x' << c.width;
    }
}

TEST_F(ConsoleStartup, TheWindowOpensAtASizeThatFitsTheScreen)
{
    // The free area of a 1366 x 768 screen, and of a large one.
    const QSize small = PXMainWindow::defaultSize(QRect(0, 0, 1366, 768));
    // Together the four bounds allow a width of 1300 to 1366 and a height of 700 to 738: nearly
    // the whole small screen, with at least 30 points of height left over.
    EXPECT_LE(small.width(), 1366);
    EXPECT_LE(small.height(), 768 - 30);
    EXPECT_GE(small.width(), 1300);
    EXPECT_GE(small.height(), 700);
    // On a large screen the default stops at 1440 x 900 and does not grow with the free area.
    EXPECT_EQ(PXMainWindow::defaultSize(QRect(0, 0, 2560, 1440)), QSize(1440, 900));
    // A size that already fits comes back unchanged; fitting does not enlarge it to fill the
    // screen.
    EXPECT_EQ(PXMainWindow::fittedSize(QSize(930, 610), QRect(0, 0, 1366, 768)), QSize(930, 610));

    Shell shell;
    ASSERT_TRUE(shell.start());
    const QRect available = shell.window()->screen()->availableGeometry();
    // The Shell's constructor removed any saved size, so start-up has nothing to restore and the
    // default must show.
    EXPECT_EQ(shell.window()->size(), PXMainWindow::defaultSize(available));
    EXPECT_TRUE(available.contains(shell.window()->frameGeometry()));
}

TEST_F(ConsoleStartup, AnOldSystemIsRefusedBeforeAnyWindow)
{
    Shell shell;
    // Must be set before `applicationDidFinishLaunching`, which makes the version check. It is
    // reset right after that call so that later tests see the real number.
    platform::setFrameworkVersionNumberForTesting(949);
    platform::ui::ExpectedAlert refusal;
    refusal.message = QStringLiteral("Scrutor는 OSx 10.6.0 이상에서 동작합니다.");
    refusal.informativeText = QString();
    refusal.buttons = QStringList{QStringLiteral("확인")};
    // The alert is scripted in advance because it is answered inside the launch call, before
    // control comes back to the test.
    shell.dialogs.expectAlert(refusal);
    shell.app->applicationDidFinishLaunching();
    platform::resetFrameworkVersionNumberForTesting();
    // The Shell's exit service records the status and lets the process live, so the state after
    // the refusal can still be examined. No event loop run is needed: the refusal is complete when
    // the call returns.
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_FALSE(shell.app->splashWindowController());
    EXPECT_FALSE(shell.window()->isVisible());
    EXPECT_FALSE(shell.app->isAppOpen());
}

TEST_F(ConsoleStartup, TheLoginComesBeforeTheDocumentsAndACancelQuits)
{
    {
        PXAppDelegateServices services;
        // -1 tells "login was never asked" apart from "asked with no tabs open", which gives 0.
        int tabsAtLogin = -1;
        Shell* self = nullptr;
        // The lambda is built before the Shell it inspects, hence the pointer, which must be
        // filled in before `start`. As a login service is supplied, the Shell does not install its
        // own, and its `logins` counter stays at 0.
        services.login = [&](QWidget*) {
            tabsAtLogin = int(self->tabs()->keys().size());
            EXPECT_FALSE(self->window()->openMenu->isEnabled());
            EXPECT_FALSE(self->window()->newMenu->isEnabled());
            return LoginOutcome::LoggedIn;
        };
        Shell shell(LoginOutcome::LoggedIn, services);
        self = &shell;
        ASSERT_TRUE(shell.start({shell.doc(QStringLiteral("a.hrf"))}));
        // The document was requested before launch, yet no tab existed when the login ran.
        EXPECT_EQ(tabsAtLogin, 0);
        EXPECT_TRUE(shell.waitForTabs(1));
        EXPECT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(shell.doc(QStringLiteral("a.hrf")))));
        EXPECT_TRUE(shell.window()->openMenu->isEnabled());
        EXPECT_TRUE(shell.window()->newMenu->isEnabled());
    }
    // The block above has ended the first Shell by now. That matters because each Shell renames
    // the same checkout folders to ".kept" and puts them back in its destructor.
    Shell cancelled(LoginOutcome::Cancelled);
    // `start` succeeds here although the application never opens: its wait ends on either an open
    // application or a recorded exit.
    ASSERT_TRUE(cancelled.start({cancelled.doc(QStringLiteral("a.hrf"))}));
    EXPECT_EQ(cancelled.logins, 1);
    EXPECT_EQ(cancelled.exits, QList<int>{0});
    EXPECT_FALSE(cancelled.app->isAppOpen());
    // One more turn of the event loop gives a queued opening the chance to show itself before the
    // tabs are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(cancelled.tabs()->keys().isEmpty());
    // It went through the quit sequence: the window size was stored.
    EXPECT_GT(shelltest::settings()->floatForKey(QStringLiteral("ScrutorWindowWidth")), 0.f);
}

// Start-up with the real login window over an account file in the test's home.
class ConsoleStartupLogin : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        // The path is kept for the tests, which create accounts through it, and for the clean-up.
        // Removing the file first makes each test begin with no accounts.
        accounts = idpwController::accountFilePath();
        QFile::remove(accounts);
    }
    // Runs after a failed ASSERT too, so an account left by one test cannot bring up a login
    // window in another.
    void TearDown() override
    {
        QFile::remove(accounts);
        uitest::WidgetTest::TearDown();
    }
    // Only the login is real. The exit and agent services stay empty, so the Shell fills them with
    // its recorders and quitting does not end the test process.
    static PXAppDelegateServices realLogin()
    {
        PXAppDelegateServices services;
        services.login = runLoginIfNeeded;
        return services;
    }
    // Types the id and the password as a person would, presses "확인" and waits for the answer.
    static void logIn(PXLoginWindowController* w, const QString& id, const QString& password)
    {
        // Typing adds to what a field holds, so text from an earlier attempt has to go before the
        // second login.
        w->loginWindowIDField->clear();
        w->loginWindowPWField->clear();
        w->loginWindowIDField->setFocus();
        formstest::typeText(w->loginWindowIDField, id);
        w->loginWindowPWField->setFocus();
        formstest::typeText(w->loginWindowPWField, password);
        // The spy is connected before the click because the answer may arrive during it.
        // `QSignalSpy::wait` waits for a further emission, so it is called only if none was
        // recorded; otherwise it would run to the guard time.
        QSignalSpy finished(w, &PXLoginWindowController::checkFinished);
        platform::ui::clickChild(w, QStringLiteral("okButton"));
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(testtime::guardMs(60000)));
        }
    }

    QString accounts;
};

TEST_F(ConsoleStartupLogin, CommandLineDocumentsWaitForASuccessfulLogin)
{
    // The password contains a space. The failed attempt below uses the same letters without it, so
    // a comparison that ignored spaces would let the wrong one through.
    ASSERT_TRUE(idpwController(accounts).addIDAndPW(QStringLiteral("조사관"), QStringLiteral("비밀 번호")));
    // The outcome passed here has no effect, since the supplied login service takes the place of
    // the scripted answer.
    Shell shell(LoginOutcome::NoAccounts, realLogin());
    const QString doc = shell.doc(QStringLiteral("a.hrf"));
    platform::ui::ExpectedAlert wrong;
    wrong.message = QStringLiteral("로그인 실패");
    wrong.informativeText = QStringLiteral("패스워드가 일치하지 않습니다.");
    wrong.buttons = QStringList{QStringLiteral("확인")};
    bool asked = false;
    // The callback runs inside `start`, while the login window is modal. It captures locals by
    // reference, which stay alive because `start` returns before they go out of scope.
    shell.dialogs.expectModalWindow(QStringLiteral("PXLoginWindowController"), [&](QWidget* shown) {
        asked = true;
        auto* login = qobject_cast<PXLoginWindowController*>(shown);
        EXPECT_TRUE(login);
        // With the wrong kind of window the fields cannot be used, so the run is ended with a
        // cancel and does not hang.
        if (!login)
            return platform::ui::kModalResponseCancel;
        EXPECT_TRUE(shell.tabs()->keys().isEmpty()) << "a document opened before the login";
        EXPECT_FALSE(shell.window()->openMenu->isEnabled());
        EXPECT_FALSE(shell.window()->newMenu->isEnabled());
        EXPECT_FALSE(shell.app->isAppOpen());

        // A wrong password: the failure, the window stays, still no document.
        shell.dialogs.expectAlert(wrong);
        logIn(login, QStringLiteral("조사관"), QStringLiteral("비밀번호"));
        // Zero pending means the failure alert was shown and answered, so the rejected attempt is
        // over before the next one.
        EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
        EXPECT_TRUE(login->isVisible());
        // Turns the event loop for 50 ms so that a document opened late by mistake would be
        // caught.
        modalrun::spin(50);
        EXPECT_TRUE(shell.tabs()->keys().isEmpty());

        logIn(login, QStringLiteral("조사관"), QStringLiteral("비밀 번호"));
        EXPECT_FALSE(login->isVisible());
        return platform::ui::kModalResponseCancel; // not used: the login ended the run
    });
    ASSERT_TRUE(shell.start({doc}));
    // Guards against a start-up that skips the login altogether, in which case none of the checks
    // in the callback would have run.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(shell.exits.isEmpty());
    ASSERT_TRUE(shell.waitForTabs(1));
    EXPECT_EQ(shell.tabs()->keys(), QStringList{doc});
    EXPECT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(doc)));
    EXPECT_TRUE(shell.window()->openMenu->isEnabled());
    EXPECT_TRUE(shell.window()->newMenu->isEnabled());
    // The full list of messages is compared, so the successful login must not have raised an alert
    // of its own.
    EXPECT_EQ(shell.dialogs.shownMessages(), QStringList{QStringLiteral("로그인 실패")});
}

TEST_F(ConsoleStartupLogin, CancellingTheLoginQuitsThroughTheQuitSequence)
{
    ASSERT_TRUE(idpwController(accounts).addIDAndPW(QStringLiteral("a"), QStringLiteral("b")));
    Shell shell(LoginOutcome::NoAccounts, realLogin());
    const QString doc = shell.doc(QStringLiteral("a.hrf"));
    // Establishes that no width is stored beforehand, so the value found at the end must have been
    // written by this run.
    ASSERT_EQ(shelltest::settings()->floatForKey(QStringLiteral("ScrutorWindowWidth")), 0.f);
    shell.dialogs.expectModalWindow(QStringLiteral("PXLoginWindowController"), [&](QWidget* login) {
        platform::ui::clickChild(login, QStringLiteral("cancelButton"));
        EXPECT_FALSE(login->isVisible());
        return platform::ui::kModalResponseCancel;
    });
    ASSERT_TRUE(shell.start({doc}));
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_FALSE(shell.app->isAppOpen());
    // The exit is only recorded and the program lives on, so a document still waiting could open
    // now. This gives it time to do so.
    modalrun::spin(50);
    EXPECT_TRUE(shell.tabs()->keys().isEmpty()) << "a document opened without a login";
    // The quit sequence stored the window's size.
    EXPECT_EQ(shelltest::settings()->floatForKey(QStringLiteral("ScrutorWindowWidth")),
              float(shell.window()->width()));
    EXPECT_EQ(shelltest::settings()->floatForKey(QStringLiteral("ScrutorWindowHeight")),
              float(shell.window()->height()));
}

TEST_F(ConsoleStartupLogin, WithoutAnAccountFileNoLoginWindow)
{
    Shell shell(LoginOutcome::NoAccounts, realLogin()); // anything shown fails the test
    const QString doc = shell.doc(QStringLiteral("a.hrf"));
    ASSERT_TRUE(shell.start({doc}));
    ASSERT_TRUE(shell.waitForTabs(1));
    EXPECT_TRUE(shelltest::waitForLoad(shell.tabs()->formForKey(doc)));
    EXPECT_TRUE(shell.exits.isEmpty());
    EXPECT_TRUE(shell.window()->openMenu->isEnabled());
    EXPECT_TRUE(shell.dialogs.shown().isEmpty());
    // Start-up looks for accounts without creating the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(accounts));
}

class ConsoleStartupAgent : public uitest::WidgetTest {
protected:
    void TearDown() override
    {
        // The application path is set through a free function and outlives the Shell, so it is
        // withdrawn here, where a test that stops at an ASSERT also arrives.
        platform::setApplicationFilePathForTesting(QString());
        uitest::WidgetTest::TearDown();
    }
};

TEST_F(ConsoleStartupAgent, WithoutAnAgentBesideTheConsoleItsCommandsStayOff)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Set before the Shell starts, as the agent is sought beside this path. The console file
    // itself is not created; its folder is what counts, and that folder is empty.
    platform::setApplicationFilePathForTesting(folder.filePath(QStringLiteral("Scrutor_Kivo")));
    Shell shell;
    ASSERT_TRUE(shell.start());
    // The result is an optional: it must hold a value, and that value is the empty string when
    // nothing was found.
    ASSERT_TRUE(shell.app->agentAppPath());
    EXPECT_EQ(*shell.app->agentAppPath(), QString());
    EXPECT_FALSE(shell.window()->runAgentAppItem->isEnabled());
    EXPECT_FALSE(shell.window()->runAgentAppMenu->isEnabled());
    EXPECT_EQ(PXMainWindow::itemImage(shell.window()->runAgentAppItem), QStringLiteral("04_ex_01_nm"));
    // A later validation pass must not switch the item back on while there is no agent.
    shell.app->validateToolbarItems();
    EXPECT_FALSE(shell.window()->runAgentAppItem->isEnabled());
    // Calls the command directly, past the disabled items, to show that it launches nothing by
    // itself when no agent was found.
    shell.app->runAgentApp();
    EXPECT_TRUE(shell.launched.isEmpty());
}

TEST_F(ConsoleStartupAgent, AnAgentBesideTheConsoleIsLaunchedWithoutArguments)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString agent = folder.filePath(QStringLiteral("ScrutorAgent_Kivo"));
    QFile f(agent);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    // Adds the owner's execute right to those the new file already has, making it a runnable
    // script.
    ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    platform::setApplicationFilePathForTesting(folder.filePath(QStringLiteral("Scrutor_Kivo")));
    Shell shell;
    ASSERT_TRUE(shell.start());
    EXPECT_EQ(shell.app->agentAppPath(), agent);
    EXPECT_TRUE(shell.window()->runAgentAppItem->isEnabled());
    EXPECT_TRUE(shell.window()->runAgentAppMenu->isEnabled());
    shell.window()->runAgentAppItem->trigger();
    // The launch service is the Shell's recorder, so the script is not run. It receives a path and
    // nothing else, and a single entry shows that one trigger makes one launch.
    EXPECT_EQ(shell.launched, QStringList{agent});
}

class ConsoleStartupWindow : public uitest::WidgetTest {};

TEST_F(ConsoleStartupWindow, PrintAndSaveFollowTheSelectedDocument)
{
    Shell shell;
    // The fake makers are installed after start-up, so every form opened from here on is a fake
    // one whose saves are recorded.
    ASSERT_TRUE(shell.startWithFakeForms());
    PXMainWindow* w = shell.window();
    ASSERT_TRUE(shell.open(shell.doc(QStringLiteral("UPPER.RST"))));
    // The standard item lower-cases the extension; the print button takes "rst" only.
    EXPECT_TRUE(w->standardPrintItem->isEnabled());
    EXPECT_TRUE(w->printMenu->isEnabled());
    // "UPPER.RST" parts the two items: lower-cased it matches "rst", compared as it stands it does
    // not. "lower.rst" below satisfies both.
    EXPECT_FALSE(w->printItem->isEnabled());
    EXPECT_EQ(PXMainWindow::itemImage(w->printItem), QStringLiteral("05_pr_01_nm"));
    EXPECT_FALSE(w->saveItem->isEnabled()) << "nothing to save";
    EXPECT_TRUE(w->SaveAsMenu->isEnabled());

    ASSERT_TRUE(shell.open(shell.doc(QStringLiteral("lower.rst"))));
    EXPECT_TRUE(w->printItem->isEnabled());
    EXPECT_EQ(PXMainWindow::itemImage(w->printItem), QStringLiteral("05_pr_02_pu"));

    // A new document has no file yet, so there is something to save at once. Its kind is not
    // printable, so both print items go off.
    shell.tabs()->addNewHRFViewWithComputerName(QStringLiteral("MAC"), QStringLiteral("부서"), QStringLiteral("이름"),
                                                QStringLiteral("0"));
    EXPECT_TRUE(w->saveItem->isEnabled());
    EXPECT_TRUE(w->SaveMenu->isEnabled());
    EXPECT_EQ(PXMainWindow::itemImage(w->saveItem), QStringLiteral("03_sv_02_pu"));
    EXPECT_FALSE(w->printItem->isEnabled());
    EXPECT_FALSE(w->standardPrintItem->isEnabled());

    // While a merge runs, selecting a tab does not enable save.
    shell.app->controllerReadyProgress(nullptr, 3);
    // Selecting a tab normally refreshes the save items, so this is the moment when they could
    // wrongly come back on.
    shell.tabs()->activeWithButton(shell.tabs()->buttonForKey(QStringLiteral("새 HRF 문서1")));
    EXPECT_FALSE(w->saveItem->isEnabled());
    EXPECT_FALSE(w->SaveMenu->isEnabled());
    // The form itself refuses too, so the block does not rest on the buttons alone.
    EXPECT_FALSE(shell.tabs()->formForKey(QStringLiteral("새 HRF 문서1"))->canSave());
    shell.app->controllerfinishProgress(nullptr);
    EXPECT_TRUE(w->saveItem->isEnabled());
    EXPECT_TRUE(shell.tabs()->formForKey(QStringLiteral("새 HRF 문서1"))->canSave());

    // No document left: save off, print as it was.
    for (const QString& key : shell.tabs()->keys())
        shell.tabs()->removeTabViewButtonWithTabButton(shell.tabs()->buttonForKey(key));
    // Tells the delegate directly that nothing is selected, with the tabs as the sender.
    shell.app->resultTabViewControllerDeselectAllFile(shell.tabs());
    EXPECT_FALSE(w->saveItem->isEnabled());
    EXPECT_FALSE(w->SaveAsMenu->isEnabled());
    EXPECT_EQ(PXMainWindow::itemImage(w->saveItem), QStringLiteral("03_sv_01_nm"));
}

// Counts the geometry changes of a widget.
class ResizeCounter : public QObject {
public:
    // Public so that a test can set it back to zero between the steps it wants to count.
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ++count;
        // Returning false passes the event on. Returning true would swallow it, and the watched
        // splitter would not lay out its panes.
        return false;
    }
};

TEST_F(ConsoleStartupWindow, TheProgressStripIsABandOf38PointsUnderTheSplitView)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    PXMainWindow* w = shell.window();
    // Lets pending layout work finish, so the height taken next is a settled one and a sound base
    // for the comparisons.
    QCoreApplication::processEvents();
    const int hiddenHeight = w->mainSplitView->height();
    ResizeCounter counter;
    w->mainSplitView->installEventFilter(&counter);
    shell.app->setProgressHidden(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->progressBaseView->isVisible());
    EXPECT_EQ(w->progressBaseView->height(), 38);
    // The strip takes its 38 points from the split view, not from the window: a splitter of 600
    // would shrink to 562.
    EXPECT_EQ(w->mainSplitView->height(), hiddenHeight - 38);
    // `QRect::bottom()` is the last row inside the rectangle, so one more is the first row below.
    // A splitter at y 0 and 562 high ends at row 561, and the strip begins at 562, without gap or
    // overlap.
    EXPECT_EQ(w->progressBaseView->y(), w->mainSplitView->geometry().bottom() + 1);
    // Drops the resizes caused by showing the strip, so that only those from hiding are counted.
    counter.count = 0;
    shell.app->setProgressHidden(true);
    QCoreApplication::processEvents();
    // Hiding what is already hidden must do nothing. One resize in total proves it; a second would
    // mean the layout was worked out again.
    shell.app->setProgressHidden(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(w->mainSplitView->height(), hiddenHeight);
    w->mainSplitView->removeEventFilter(&counter);
}

TEST_F(ConsoleStartupWindow, TheFilePaneKeepsItsWidthAndAloneCollapses)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    PXMainWindow* w = shell.window();
    const int paneWidth = w->fileExplorerView->width();
    // The extra 200 points must all go to the result side, leaving the file pane as it was.
    w->resize(w->width() + 200, w->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->fileExplorerView->width(), paneWidth);
    EXPECT_GE(w->resultBaseView->minimumSizeHint().width(), 109);
    // The pane at index 1 cannot be dragged down to nothing.
    EXPECT_FALSE(w->mainSplitView->isCollapsible(1));

    EXPECT_TRUE(w->fileFinderMenu->isChecked());
    // The menu item is both the switch and the display: its check mark must follow the pane each
    // time it is triggered.
    w->fileFinderMenu->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isFilePaneCollapsed());
    EXPECT_FALSE(w->fileFinderMenu->isChecked());
    w->fileFinderMenu->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isFilePaneCollapsed());
    EXPECT_TRUE(w->fileFinderMenu->isChecked());
    // Reopening restores the width from before the collapse, not a default or a minimum.
    EXPECT_EQ(w->fileExplorerView->width(), paneWidth);
}

TEST_F(ConsoleStartupWindow, TheToolbarItemReadsWhatItWillDo)
{
    Shell shell;
    ASSERT_TRUE(shell.start());
    PXMainWindow* w = shell.window();
    EXPECT_EQ(w->toolbarMenu->text(), QStringLiteral("도구 막대 가리기"));
    w->toolbarMenu->trigger();
    // `isHidden` reports the explicit hide of the toolbar itself, whatever the state of its
    // window.
    EXPECT_TRUE(w->toolbar->isHidden());
    EXPECT_EQ(w->toolbarMenu->text(), QStringLiteral("도구 막대 보기"));
    w->toolbarMenu->trigger();
    EXPECT_EQ(w->toolbarMenu->text(), QStringLiteral("도구 막대 가리기"));
}

// Needs no widget fixture, since the origin is plain arithmetic on a rectangle and a size.
TEST(ConsoleStartupSplash, CentredOnItsScreen)
{
    // Half the space left over on each axis: (1280 - 420) / 2 = 430 and (800 - 220) / 2 = 290.
    EXPECT_EQ(PXSplashScreenWindowController::centredOrigin(QRect(0, 0, 1280, 800), QSize(420, 220)), QPoint(430, 290));
    // A second screen to the right: (1024 - 400) / 2 = 312 is added to the screen's own left edge
    // at 1280, and (768 - 200) / 2 = 284. Without the offset the splash would land on the first
    // screen.
    EXPECT_EQ(PXSplashScreenWindowController::centredOrigin(QRect(1280, 0, 1024, 768), QSize(400, 200)),
              QPoint(1280 + 312, 284));
}

} // namespace
