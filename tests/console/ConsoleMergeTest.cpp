// One merge on the console's worker: every report reaches the GUI thread in order, the
// merged list matches the data layer's own merge of the same files, unreadable files
// are skipped and named, and a cancel is never lost, even before the worker ran.
#include "console/ConsoleMerge.h"
#include "console/TlsDocument.h"
#include "data/FileTLS.h"
#include "data/MergeFixtures.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using Outcome = ConsoleMerge::Outcome;

// Records every report with the thread it arrived on.
class Recorder : public PXProgressBarDelegate {
public:
    // A stray "ready" entry would break the exact event lists expected below, so those lists also
    // show that a merge does not send this report.
    void controllerReadyProgress(QObject*, float max) override { events << QStringLiteral("ready %1").arg(max); }
    bool controllerProgress(double value) override
    {
        // The flag only ever goes from false to true, so one report on a wrong thread stays
        // visible however many correct ones follow.
        offThread = offThread || QThread::currentThread() != qApp->thread();
        events << QStringLiteral("progress %1").arg(value);
        return true;
    }
    void controllerfinishProgress(QObject*) override
    {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        events << QStringLiteral("finish");
    }
    QStringList events;
    bool offThread = false;
};

// Holds the worker before its first file until the test lets it go.
class Gate {
public:
    // Runs on the worker, through the hook set with setBeforeMergeForTesting. It returns after
    // open(), or, if openOnCancel() was called, once the merged list it is given reports a cancel.
    void wait(const FileTLS& tls)
    {
        std::unique_lock lock(m_mutex);
        // Set and announced under the mutex, so waitReached() sees it whether it starts to wait
        // before or after this point.
        m_reached = true;
        m_changed.notify_all();
        // A cancel sets only the merged list's flag: look at it every few milliseconds.
        while (!(m_open || (m_openOnCancel && tls.isCanceled())))
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        // Stays true from here on: if the test opens the gate before the worker arrives, wait()
        // passes straight through instead of blocking.
        m_open = true;
        m_changed.notify_all();
    }
    // Needs no notification, because wait() looks at the flag again at least every few
    // milliseconds.
    void openOnCancel() { m_openOnCancel = true; }
    // Blocks the test until the worker stands in wait(). False after the time limit, so a worker
    // that never arrives fails the test rather than hanging it.
    bool waitReached()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(testtime::guardMs(20000)), [&] { return m_reached; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_open = false;
    // Atomic because openOnCancel() writes it without the mutex that guards the other two flags.
    std::atomic<bool> m_openOnCancel{false};
};

// Gives each test a fresh folder with three readable result files, a path to save to and an empty
// recorder. Tests change savePath before runToEnd() to steer where the merge writes.
class ConsoleMergeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        using namespace mergefixtures;
        // A braced list in a range-for needs elements of one type, so the user constants must
        // share a type, and the row constants too.
        for (const auto& [name, user, rows] : {std::tuple{"a.hrf", kUserA, kRowsA}, std::tuple{"b.hrf", kUserB, kRowsB},
                                               std::tuple{"c.hrf", kUserC, kRowsC}}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            resultfiles::writeSections(path, hrfText(user, rows));
            // The order a, b, c matters: the reference merge takes the same list, and other tests
            // pick files by index.
            files << path;
        }
        savePath = dir.filePath(QStringLiteral("merged.tls"));
    }

    // Runs the event loop until the merge has ended; its result.
    std::optional<ConsoleMerge::Result> runToEnd(ConsoleMerge& merge, const QStringList& paths)
    {
        std::optional<ConsoleMerge::Result> result;
        // The callback also samples isRunning() at the moment the end is reported, which cannot be
        // observed afterwards. A refused start returns an empty optional, just as a timeout does,
        // so callers check both with one assertion.
        if (!merge.start(paths, savePath, [&](const ConsoleMerge::Result& r) {
                result = r;
                ended = merge.isRunning();
            }))
            return std::nullopt;
        QElapsedTimer clock;
        clock.start();
        // result is read here without a lock, so this relies on the callback being called on this
        // thread, from within processEvents().
        while (!result && clock.elapsed() < testtime::guardMs(30000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return result;
    }

    QTemporaryDir dir;
    QStringList files;
    QString savePath;
    // Starts as true so that EXPECT_FALSE(ended) cannot pass if the callback never ran.
    bool ended = true; // whether the merge still counted as running in its end
    // Must outlive the merges that are given its address; they are locals of the test bodies and
    // so are gone before the fixture is.
    Recorder recorder;
};

TEST_F(ConsoleMergeRun, ReportsInOrderOnTheGuiThreadAndWritesWhatTheDataLayerMerges)
{
    ConsoleMerge merge(&recorder);
    const auto result = runToEnd(merge, files);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::Written);
    EXPECT_TRUE(result->skipped.isEmpty());
    EXPECT_FALSE(ended) << "the merged list is freed before its end is reported";
    EXPECT_FALSE(merge.isRunning());
    // Three files give the values 0, 1 and 2, an index counted from zero, and a single finish
    // after the last. There is no closing "progress 3".
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("progress 0"), QStringLiteral("progress 1"),
                                            QStringLiteral("progress 2"), QStringLiteral("finish")}));
    EXPECT_FALSE(recorder.offThread);

    FileTLS mine;
    ASSERT_TRUE(mine.openWithFileName(savePath, true));
    FileTLS own;
    // The reference: the same files in the same order, merged directly on this thread without
    // ConsoleMerge.
    ASSERT_TRUE(own.addHRF(files, true, nullptr));
    for (const char* tag : {"#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"}) {
        const Table* a = mine.getTableByTag(QString::fromLatin1(tag));
        const Table* b = own.getTableByTag(QString::fromLatin1(tag));
        ASSERT_TRUE(a && b) << tag;
        EXPECT_EQ(resultfiles::rows(*a), resultfiles::rows(*b)) << tag;
    }
    // Two empty tables would also compare equal above, so this makes sure that there was something
    // to merge.
    EXPECT_GT(mine.m_pSWList.getCount(), 0u);

    // The merged list comes with the end, prepared for its form from the tables written:
    // what the form would have read back from the file, table by table and in order.
    ASSERT_TRUE(result->document && *result->document);
    // A reference into result, which therefore has to stay alive until the last check.
    TlsDocument& handed = **result->document;
    const std::unique_ptr<TlsDocument> reread = TlsDocument::open(savePath);
    ASSERT_TRUE(reread);
    // #HEADER is compared here too, unlike in the loop above, since both documents stand for the
    // same saved file.
    for (const char* tag : {"#HEADER", "#USERINFO", "#SWLIST", "#PCHISTORY", "#KEYLIST"}) {
        const Table* a = handed.tls().getTableByTag(QString::fromLatin1(tag));
        const Table* b = reread->tls().getTableByTag(QString::fromLatin1(tag));
        ASSERT_TRUE(a && b) << tag;
        EXPECT_EQ(resultfiles::rows(*a), resultfiles::rows(*b)) << tag;
    }
    EXPECT_EQ(handed.selectedDic(), reread->selectedDic());
    // The handed document was not opened from disk, yet it must carry the path it was saved under.
    EXPECT_EQ(handed.tls().getFileName(), savePath);
}

TEST_F(ConsoleMergeRun, AnUnreadableFileIsSkippedAndNamed)
{
    const QString broken = dir.filePath(QStringLiteral("broken.hrf"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a result file");
    // Closed before the merge starts, so that the text is on disk when the worker reads the file.
    f.close();
    ConsoleMerge merge(&recorder);
    // The broken file sits between two good ones, so the merge has to carry on after it and not
    // just stop early.
    const auto result = runToEnd(merge, {files.at(0), broken, files.at(2)});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::Written);
    EXPECT_EQ(result->skipped, QStringList{broken});
    FileTLS written;
    ASSERT_TRUE(written.openWithFileName(savePath, true));
    // One user each from the first and third file; a count of 1 would mean that the merge ended at
    // the broken one.
    EXPECT_EQ(written.m_pUserInfo.getCount(), 2u);
}

TEST_F(ConsoleMergeRun, NothingReadableWritesNothing)
{
    const QStringList missing{dir.filePath(QStringLiteral("gone1.hrf")), dir.filePath(QStringLiteral("gone2.hrf"))};
    ConsoleMerge merge(&recorder);
    const auto result = runToEnd(merge, missing);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::NothingMerged);
    // Skipped files are listed with their full paths, in the order they were given.
    EXPECT_EQ(result->skipped, missing);
    EXPECT_FALSE(QFile::exists(savePath));
    // No progress is sent for these files, but finish still arrives, so a progress display is
    // closed in this case too.
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("finish")});
}

TEST_F(ConsoleMergeRun, AMergedListThatCannotBeWrittenIsReported)
{
    // The parent folders do not exist, so the inputs merge normally and only the saving fails.
    // runToEnd() picks up the changed path.
    savePath = dir.filePath(QStringLiteral("no/such/folder/merged.tls"));
    ConsoleMerge merge(&recorder);
    const auto result = runToEnd(merge, files);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::WriteFailed);
    EXPECT_EQ(result->savePath, savePath);
}

TEST_F(ConsoleMergeRun, ACancelBeforeTheWorkerRanIsNotLost)
{
    // Declared before merge and so destroyed after it: the hook refers to the gate for as long as
    // the worker may run.
    Gate gate;
    ConsoleMerge merge(&recorder);
    merge.setBeforeMergeForTesting([&gate](const FileTLS& tls) { gate.wait(tls); });
    std::optional<ConsoleMerge::Result> result;
    ASSERT_TRUE(merge.start(files, savePath, [&](const ConsoleMerge::Result& r) { result = r; }));
    // The cancel has to come before open(). The other way round, the worker could finish and write
    // the file first.
    merge.cancel();
    gate.open();
    QElapsedTimer clock;
    clock.start();
    while (!result && clock.elapsed() < testtime::guardMs(30000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::Cancelled);
    EXPECT_FALSE(QFile::exists(savePath));
    // A cancel before the first file leaves no progress entry, only the finish.
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("finish")});
}

TEST_F(ConsoleMergeRun, CancelAndWaitJoinsAndEndsBeforeReturning)
{
    Gate gate;
    // cancelAndWait() blocks this thread, so nobody could call open() meanwhile; the cancel itself
    // has to release the worker.
    gate.openOnCancel();
    ConsoleMerge merge(&recorder);
    merge.setBeforeMergeForTesting([&gate](const FileTLS& tls) { gate.wait(tls); });
    std::optional<ConsoleMerge::Result> result;
    ASSERT_TRUE(merge.start(files, savePath, [&](const ConsoleMerge::Result& r) { result = r; }));
    ASSERT_TRUE(gate.waitReached());
    merge.cancelAndWait();
    // This test never runs the event loop, so the callback can only have been called from inside
    // cancelAndWait().
    ASSERT_TRUE(result) << "the end was handled before cancelAndWait returned";
    EXPECT_EQ(result->outcome, Outcome::Cancelled);
    EXPECT_FALSE(merge.isRunning());
    EXPECT_FALSE(QFile::exists(savePath));
}

TEST_F(ConsoleMergeRun, ASecondMergeIsRefusedWhileOneRuns)
{
    Gate gate;
    ConsoleMerge merge(&recorder);
    merge.setBeforeMergeForTesting([&gate](const FileTLS& tls) { gate.wait(tls); });
    // Both callbacks count into the same variable, so a refused start that still reported an end
    // would make it 2.
    int ends = 0;
    ASSERT_TRUE(merge.start(files, savePath, [&](const ConsoleMerge::Result&) { ++ends; }));
    EXPECT_TRUE(merge.isRunning());
    // The gate keeps the first merge running until after this call, so the refusal does not depend
    // on timing.
    EXPECT_FALSE(merge.start(files, dir.filePath(QStringLiteral("second.tls")), [&](const ConsoleMerge::Result&) { ++ends; }));
    gate.open();
    QElapsedTimer clock;
    clock.start();
    while (ends == 0 && clock.elapsed() < testtime::guardMs(30000))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(QFile::exists(savePath));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("second.tls"))));
    // The next one runs once the first has ended.
    merge.setBeforeMergeForTesting(nullptr);
    savePath = dir.filePath(QStringLiteral("third.tls"));
    const auto third = runToEnd(merge, files);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->outcome, Outcome::Written);
}

TEST_F(ConsoleMergeRun, DestroyedWhileRunningJoinsItsWorker)
{
    Gate gate;
    gate.openOnCancel();
    // Lives outside the inner scope because the callback refers to it and the check follows after
    // merge is gone.
    bool endReported = false;
    {
        ConsoleMerge merge(&recorder);
        merge.setBeforeMergeForTesting([&gate](const FileTLS& tls) { gate.wait(tls); });
        ASSERT_TRUE(merge.start(files, savePath, [&](const ConsoleMerge::Result&) { endReported = true; }));
        // Makes sure the destructor meets a worker in the middle of its run, not one that has yet
        // to start.
        ASSERT_TRUE(gate.waitReached());
    }
    // Delivers whatever the worker queued before it was joined; none of it may reach the callback
    // of a destroyed merge.
    QCoreApplication::processEvents();
    EXPECT_FALSE(endReported);
    EXPECT_FALSE(QFile::exists(savePath));
}

} // namespace
