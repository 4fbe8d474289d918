// Documents are saved from a copy on a worker thread: the window's thread never
// writes, the original may change while the copy is written, and two saves of one
// path never overlap.
#include "console/SnapshotSave.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// Blocks the calling (worker) thread until `flag` is set, within a hang guard.
bool waitOnWorker(const std::atomic<bool>& flag)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testtime::guardMs(60000));
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QStringList swRecord(int i)
{
    return {QString::number(i), QStringLiteral("0"), QString::number(1000 + i), QStringLiteral("회사%1").arg(i),
            QStringLiteral("제품 %1").arg(i), QStringLiteral("1000"), QStringLiteral("2"), QStringLiteral("-"),
            QStringLiteral("0"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("2")};
}

QStringList rowTexts(const TableMulti& t)
{
    QStringList out;
    for (qsizetype r = 0; r < t.size(); ++r)
        out << t.selectToStr(int32_t(r));
    return out;
}

class SnapshotSave : public ::testing::Test {
protected:
    void TearDown() override { snapshotsave::setWriteHookForTesting({}); }
    QTemporaryDir dir;
};

TEST_F(SnapshotSave, TheCopyIsWrittenOnAWorkerWhileTheOriginalChanges)
{
    FileRST rst;
    for (int i = 1; i <= 2000; ++i)
        ASSERT_GE(rst.m_pSWList.add(swRecord(i)), 0);
    const QStringList before = rowTexts(rst.m_pSWList);
    const QString path = dir.filePath(QStringLiteral("a.rst"));

    // The worker waits until the window's thread has changed the original in every way
    // a form does (values, rows added, removed, sorted), then writes.
    std::atomic<bool> edited{false};
    std::atomic<bool> waited{false};
    QThread* writer = nullptr;
    snapshotsave::setWriteHookForTesting([&](const QString&) {
        writer = QThread::currentThread();
        waited = waitOnWorker(edited);
    });
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks != 1)
            return;
        for (int r = 0; r < 2000; r += 7)
            rst.m_pSWList.setValue(r, QStringLiteral("PRODUCT"), QStringLiteral("바뀜"));
        rst.m_pSWList.add(swRecord(9999));
        rst.m_pSWList.removeAt(3);
        rst.m_pSWList.sortByFieldName(QStringLiteral("PRODUCT"), false);
        edited = true;
    });
    tick.start(0);
    ASSERT_TRUE(snapshotsave::save(rst, path));
    tick.stop();

    EXPECT_TRUE(waited);
    EXPECT_GE(ticks, 1) << "the event loop turned while the save ran";
    ASSERT_NE(writer, nullptr);
    EXPECT_NE(writer, QCoreApplication::instance()->thread()) << "the GUI thread wrote the file";
    FileRST saved;
    ASSERT_TRUE(saved.openWithFileName(path, true));
    EXPECT_EQ(rowTexts(saved.m_pSWList), before) << "the file holds the document as it was when saved";
    EXPECT_NE(rowTexts(rst.m_pSWList), before);
}

TEST_F(SnapshotSave, TwoSavesOfOnePathNeverOverlap)
{
    FileTLS tls;
    const QString path = dir.filePath(QStringLiteral("m.tls"));
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
    snapshotsave::setWriteHookForTesting([&](const QString&) { ++started; });
    auto write = [&] {
        const int n = ++inside;
        int m = most.load();
        while (n > m && !most.compare_exchange_weak(m, n)) {
        }
        const bool ok = waitOnWorker(release);
        --inside;
        return ok && tls.m_pSWList.size() == 0;
    };

    // While the first save waits on its worker, a second one of the same path starts
    // (as a queued follow-up would), and a third of another path.
    bool second = false;
    bool secondDone = false;
    bool other = false;
    int startedWhileWaiting = -1;
    int waitingSeen = -1;
    QTimer::singleShot(1, [&] {
        second = snapshotsave::run(path, write);
        secondDone = true;
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The first write must be under way too: its worker may start after the second waits.
        if (release || snapshotsave::waitingFor(path) == 0 || inside.load() == 0)
            return;
        watch.stop();
        // Another path is not held up by the first one.
        other = snapshotsave::run(dir.filePath(QStringLiteral("other.tls")), [] { return true; });
        waitingSeen = snapshotsave::waitingFor(path);
        startedWhileWaiting = started.load();
        release = true;
    });
    watch.start(1);
    const bool first = snapshotsave::run(path, write);
    ASSERT_TRUE(testtime::spinUntil([&] { return secondDone; }));

    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_TRUE(other);
    EXPECT_EQ(waitingSeen, 1) << "the second save waited for the first";
    EXPECT_EQ(startedWhileWaiting, 2) << "the first save and the other path's, not the second";
    EXPECT_EQ(most.load(), 1) << "two writes of one path overlapped";
    EXPECT_EQ(started.load(), 3);
    EXPECT_EQ(snapshotsave::waitingFor(path), 0);
}

TEST_F(SnapshotSave, AFailedWriteAnswersNoAndLeavesTheOldFile)
{
    const QString path = dir.filePath(QStringLiteral("kept.rst"));
    FileRST old;
    ASSERT_GE(old.m_pSWList.add(swRecord(1)), 0);
    ASSERT_TRUE(old.saveAsFileName(path, true));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    EXPECT_FALSE(snapshotsave::run(path, [] { return false; }));
    FileRST rst;
    EXPECT_FALSE(snapshotsave::save(rst, dir.filePath(QStringLiteral("no such folder/x.rst"))));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

} // namespace

namespace {

// What waits for the saves (a quit asked for during one) runs once the last has
// answered, posted, so that whoever ran the save has taken in its answer first.
TEST_F(SnapshotSave, WhatWaitsForTheSavesRunsOnceTheLastHasAnswered)
{
    QObject context;
    int calls = 0;
    EXPECT_FALSE(snapshotsave::saving());
    snapshotsave::afterSaves(&context, [&] { ++calls; });
    EXPECT_EQ(calls, 0) << "posted, not called at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);

    // Asked for while a save runs, and while a second save starts inside the first.
    const QString path = dir.filePath(QStringLiteral("w.tls"));
    const QString other = dir.filePath(QStringLiteral("x.tls"));
    std::atomic<bool> asked{false};
    bool savingSeen = false;
    int callsWhileSaving = -1;
    snapshotsave::setWriteHookForTesting([&](const QString& written) {
        if (written != path)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                savingSeen = snapshotsave::saving();
                snapshotsave::afterSaves(&context, [&] { ++calls; });
                snapshotsave::run(other, [] { return true; });
                callsWhileSaving = calls;
                asked = true;
            },
            Qt::QueuedConnection);
        waitOnWorker(asked);
    });
    ASSERT_TRUE(snapshotsave::run(path, [] { return true; }));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(savingSeen);
    EXPECT_EQ(callsWhileSaving, 1) << "the inner save's end is not the end of the saves";
    EXPECT_EQ(calls, 1) << "posted after the last save";
    EXPECT_FALSE(snapshotsave::saving());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);

    // Gone by then: nothing is called.
    {
        QObject gone;
        snapshotsave::afterSaves(&gone, [&] { ++calls; });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
}

} // namespace

// A second save of one document, queued while the first one writes, checks the file
// against what the first one wrote: its own file, so it writes without asking.
TEST_F(SnapshotSave, ASecondSaveOfADocumentTakesItsFirstSavesFileAsItsOwn)
{
    const QString path = dir.filePath(QStringLiteral("b.rst"));
    {
        FileRST first;
        ASSERT_GE(first.m_pSWList.add(swRecord(1)), 0);
        ASSERT_TRUE(first.saveAsFileName(path, true));
    }
    FileRST rst;
    ASSERT_TRUE(rst.openWithFileName(path, true));
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    snapshotsave::setWriteHookForTesting([&](const QString&) {
        if (++started == 1)
            (void)waitOnWorker(release);
    });
    bool second = false;
    bool secondDone = false;
    QTimer::singleShot(1, [&] {
        rst.m_pSWList.add(swRecord(2));
        second = snapshotsave::save(rst, path);
        secondDone = true;
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (snapshotsave::waitingFor(path) == 1 && started.load() == 1) {
            watch.stop();
            release = true;
        }
    });
    watch.start(1);
    const bool first = snapshotsave::save(rst, path);
    ASSERT_TRUE(testtime::spinUntil([&] { return secondDone; }));
    EXPECT_TRUE(first);
    EXPECT_TRUE(second) << "the second save took the first one's file for another";
    FileRST saved;
    ASSERT_TRUE(saved.openWithFileName(path, true));
    EXPECT_EQ(saved.m_pSWList.size(), 2);
    EXPECT_EQ(platform::fileAtName(rst.saveGuard().knownOrigin), platform::FileAtName::Same);
}
