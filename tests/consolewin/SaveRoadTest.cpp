// Every document save of the console writes on a worker: the GUI thread never writes
// the file, closing a tab and quitting wait for the save's answer while the event loop
// turns, and a failed save keeps the tab and calls the quit off.
#include "ShellTestSupport.h"

#include "console/SnapshotSave.h"
#include "console/windows/PXExitSaveWindowController.h"
#include "data/FileHRF.h"
#include "support/DownloadFixtures.h"
#include "support/TestTime.h"

#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

using platform::ui::kAlertFirstButtonReturn;
using shelltest::Shell;
using shelltest::spinUntil;

class SaveRoad : public uitest::WidgetTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shell.start());
        s = shelltest::settings();
        // The hook runs on whichever thread does the write. It notes the path and that thread,
        // then holds the write for as long as `release` is false. As `release` starts out true, a
        // write passes straight through unless a test closes the gate first.
        snapshotsave::setWriteHookForTesting([this](const QString& path) {
            {
                // The lock covers the append alone. If it were held during the wait below, the GUI
                // thread would block in writtenOffTheGuiThread() while a write is being held.
                std::lock_guard lock(mutex);
                writes.append({path, QThread::currentThread()});
            }
            // Set after the append, so whoever sees `entered` also finds the write in the list.
            entered = true;
            // The deadline lets a held write go on even if the test fails before it releases it;
            // otherwise the thread would wait for ever.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::guardMs(60000));
            while (!release.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    // The hook goes first, because it captures this fixture and must not be called once the
    // members are gone.
    void TearDown() override
    {
        snapshotsave::setWriteHookForTesting({});
        shell.window()->hide();
        shell.dialogs.settle(100);
        uitest::WidgetTest::TearDown();
    }
    // Runs a fixed number of rounds and not until a condition holds, so it also serves where the
    // expected outcome is that nothing happens, as with a quit that is called off.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            shell.dialogs.settle(100);
            QCoreApplication::processEvents();
        }
    }
    // A real per-PC result opened in a tab, with unsaved changes.
    QString unsavedResult(const char* name)
    {
        // The checks are EXPECT and not ASSERT because a fatal gtest check can only stand in a
        // function returning void; hence the separate test of `form` before it is used.
        const QString path = s->HRFFolderPath() + QLatin1Char('/') + QString::fromLatin1(name);
        EXPECT_TRUE(shell.open(path));
        auto* form = qobject_cast<PXHRFFormViewController*>(shell.tabs()->formForKey(path));
        EXPECT_TRUE(form && form->hrf());
        if (form)
            form->setNeedSave(true);
        return path;
    }
    // True only if there was at least one write and none ran on the application object's thread.
    // An empty list answers false, so a save that never reached the hook fails the test too.
    bool writtenOffTheGuiThread()
    {
        std::lock_guard lock(mutex);
        if (writes.isEmpty())
            return false;
        for (const auto& w : std::as_const(writes)) {
            if (w.second == QCoreApplication::instance()->thread())
                return false;
        }
        return true;
    }

    Shell shell;
    PXUserDefaults* s = nullptr;
    std::mutex mutex;
    QList<QPair<QString, QThread*>> writes;
    // Atomic because the writing thread and the GUI thread both touch these flags without taking
    // the mutex.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{true};
};

TEST_F(SaveRoad, TheSaveCommandWritesOnAWorker)
{
    const QString path = unsavedResult("a.hrf");
    ASSERT_TRUE(shell.window()->saveItem->isEnabled());
    shell.window()->saveItem->trigger();
    settle();
    EXPECT_TRUE(writtenOffTheGuiThread());
    EXPECT_FALSE(shell.tabs()->formForKey(path)->isNeedSave());
    FileHRF saved;
    EXPECT_TRUE(saved.openWithFileName(path, true));
}

TEST_F(SaveRoad, ClosingATabWaitsForItsSaveWhileTheEventLoopTurns)
{
    const QString path = unsavedResult("b.hrf");
    release = false;
    bool openWhileWriting = false;
    int ticks = 0;
    QTimer ticker;
    // The timer's slot runs on the GUI thread, so it can fire during the held write only if the
    // event loop turns. It looks whether the tab is still there and only then opens the gate,
    // which also makes this branch run just once.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (entered && !release) {
            openWhileWriting = shell.tabs()->hasTab(path);
            release = true;
        }
    });
    ticker.start(1);
    shell.dialogs.expectSheet(path + QStringLiteral("\n 변경된 내용이 있습니다. 저장하시겠습니까?"), kAlertFirstButtonReturn);
    shell.tabs()->removeTabWithFilePath(path);
    // The tab goes only after the save has answered, so the test keeps turning the loop until it
    // is gone.
    ASSERT_TRUE(spinUntil([&] {
        shell.dialogs.settle(20);
        return !shell.tabs()->hasTab(path);
    }));
    ticker.stop();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(openWhileWriting) << "the tab went before its save had answered";
    EXPECT_TRUE(writtenOffTheGuiThread());
}

TEST_F(SaveRoad, QuittingSavesOnAWorkerAndAFailureKeepsTheTabAndCallsTheQuitOff)
{
    const QString path = unsavedResult("c.hrf");
    // Queues the answer for one showing of the sheet, so it is called again before the second
    // quit.
    auto saveOnSheet = [this] {
        shell.dialogs.expectModalWindow(QStringLiteral("PXExitSaveWindowController"), [](QWidget* w) {
            platform::ui::clickChild(w, QStringLiteral("saveBtn"));
            return platform::ui::kModalResponseCancel;
        });
    };
    {
        downloadfixture::ReadOnlyFolder readOnly(s->HRFFolderPath());
        if (!readOnly.active())
            GTEST_SKIP() << "no way to make a folder read-only here";
        saveOnSheet();
        shell.dialogs.expectAlert(shelltest::consoleAlert(QStringLiteral("결과 파일을 저장하지 못했습니다.\n") + path));
        shell.app->terminate();
        settle();
        // With nothing pending, both the sheet and the failure alert were really shown.
        EXPECT_EQ(shell.dialogs.pendingExpectations(), 0);
        EXPECT_TRUE(shell.tabs()->hasTab(path));
        EXPECT_TRUE(shell.tabs()->formForKey(path)->isNeedSave());
        EXPECT_TRUE(shell.exits.isEmpty());
        // The hook is reached even for the save that fails, so its thread can be checked as well.
        EXPECT_TRUE(writtenOffTheGuiThread());
    }
    // Writable again: saved, closed, quit.
    writes.clear();
    saveOnSheet();
    shell.app->terminate();
    ASSERT_TRUE(spinUntil([&] {
        shell.dialogs.settle(20);
        return !shell.exits.isEmpty();
    }));
    // Exactly one exit, with code 0: the quit called off earlier must not have added one.
    EXPECT_EQ(shell.exits, QList<int>{0});
    EXPECT_TRUE(writtenOffTheGuiThread());
    FileHRF saved;
    EXPECT_TRUE(saved.openWithFileName(path, true));
}

} // namespace
