#pragma once
// Test support of the inspection engine: fakes of the application delegate and the
// progress display, a runner that drives a run on its own thread the way the
// application delegate does, the settings of a run, reference databases written by
// the independent Python writer from readable text, and a decoder of result files.
#include "agent/PXInspectController.h"
#include "data/DataFileTestSupport.h"
#include "data/PXUserDefaults.h"
#include "platform/SettingsDomain.h"
#include "support/Fixtures.h"
#include "support/SectionFixture.h"
#include "support/TestTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

#include "support/QtPrinters.h"

namespace inspecttest {

// ---- fakes ------------------------------------------------------------------------------

struct Alert {
    QString message;
    PXInspectControllerDelegate::AlertStyle style;
};

class FakeDelegate : public PXInspectControllerDelegate {
public:
    void didStartInspect() override
    {
        QMutexLocker l(&m);
        ++started;
        startedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    void didUpdateInspectWithResult(const QList<PXResultController>& result) override
    {
        QMutexLocker l(&m);
        ++updates;
        lastUpdateSize = result.size();
    }
    void didFinishInspectWithResult(const std::optional<QList<PXResultController>>& result,
                                    const std::optional<QString>& saveFullPath) override
    {
        if (onFinish)
            onFinish();
        QMutexLocker l(&m);
        ++finished;
        finishResult = result;
        finishPath = saveFullPath;
        finishedOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    bool isRunByForceInspect() const override { return force; }
    bool doNotShowFinishAlert() const override { return noFinishAlert; }
    PXInspectRunInput inspectRunInput() const override
    {
        QMutexLocker l(&m);
        ++runInputReads;
        runInputOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        return {isSelectedSearch, selectedSearchArray, files};
    }
    void clearSearchInfo() override
    {
        QMutexLocker l(&m);
        files.reset();
        ++searchInfoCleared;
        searchInfoClearedBeforeFinish = finished == 0;
    }
    void setIsRunningInspect(bool running) override { runningFlags << running; }
    void terminateApplication() override { ++terminated; }
    void willShowInspectEnd(const QList<PXResultController>& result) override
    {
        endShown = result.size();
        endShownBeforeAlert = alerts.isEmpty();
    }
    void showAlert(const QString& message, AlertStyle style, std::function<void()> whenEnded) override
    {
        alerts.append({message, style});
        if (whenEnded)
            whenEnded();
    }

    void reset()
    {
        QMutexLocker l(&m);
        started = updates = finished = searchInfoCleared = terminated = 0;
        lastUpdateSize = 0;
        startedOnMain = finishedOnMain = false;
        finishResult.reset();
        finishPath.reset();
        files.reset();
        isSelectedSearch = false;
        selectedSearchArray.clear();
        runInputReads = 0;
        runInputOnMain = searchInfoClearedBeforeFinish = false;
        runningFlags.clear();
        alerts.clear();
        endShown = -1;
        endShownBeforeAlert = false;
        onFinish = {};
        force = noFinishAlert = false;
    }

    bool done() const
    {
        QMutexLocker l(&m);
        return finished > 0 || terminated > 0;
    }
    QStringList alertTexts() const
    {
        QStringList out;
        for (const Alert& a : alerts)
            out << a.message;
        return out;
    }

    mutable QMutex m;
    int started = 0;
    bool startedOnMain = false;
    int updates = 0;
    qsizetype lastUpdateSize = 0;
    int finished = 0;
    bool finishedOnMain = false;
    std::optional<QList<PXResultController>> finishResult;
    std::optional<QString> finishPath;
    bool force = false;
    bool noFinishAlert = false;
    qsizetype endShown = -1; // the list willShowInspectEnd had; -1: not called
    bool endShownBeforeAlert = false;
    std::optional<QStringList> files;
    bool isSelectedSearch = false;
    QStringList selectedSearchArray;
    mutable int runInputReads = 0;
    mutable bool runInputOnMain = false;
    int searchInfoCleared = 0;
    bool searchInfoClearedBeforeFinish = false;
    QList<bool> runningFlags;
    int terminated = 0;
    QList<Alert> alerts;
    std::function<void()> onFinish; // called as the end is reported, before it is noted
};

class FakeProgress : public PXProcessProgress {
public:
    void setStatusMakeReady() override { note(QStringLiteral("makeReady")); }
    void setStatusFinishReady() override { note(QStringLiteral("finishReady")); }
    bool setProgressMax(double maximum) override
    {
        note(QStringLiteral("max %1").arg(maximum));
        return true;
    }
    bool setProgressCount(qint64 value, qint64 allCount) override
    {
        std::function<void(qint64)> hook;
        {
            QMutexLocker l(&m);
            counts.append({value, allCount});
            hook = onCount;
        }
        if (hook)
            hook(value);
        return true;
    }
    void setProduct(const QString& product) override
    {
        QMutexLocker l(&m);
        products << product;
    }
    void note(const QString& s)
    {
        QMutexLocker l(&m);
        calls << s;
    }

    QMutex m;
    std::function<void(qint64)> onCount; // called with every progress value
    QStringList calls;
    QList<std::pair<qint64, qint64>> counts;
    QStringList products;
};

// Runs a whole inspection the way the application delegate does: the engine made on
// the main thread, the run on a thread of its own, the main loop turning until the
// run's end was reported (or the application was told to end).
inline void runInspection(PXInspectController& engine, FakeDelegate& delegate,
                          const std::optional<QStringList>& holders = std::nullopt)
{
    engine.prepareRun();
    std::thread run([&] {
        if (holders)
            engine.startInspect(QString(), *holders);
        else
            engine.startInspect(QString());
    });
    QElapsedTimer timer;
    timer.start();
    while (!delegate.done() && timer.elapsed() < testtime::guardMs(60000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    run.join();
    // Anything the run queued after the report (the late clearing of the search information).
    QCoreApplication::processEvents();
    ASSERT_TRUE(delegate.done()) << "the run did not report its end";
}

// The number of threads of this process now.
inline qsizetype threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Turns the main loop for a while (queued work with a delay).
inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// ---- settings ------------------------------------------------------------------------------

// The settings object, started once without an address-echo service so that no
// test reaches the network.
inline PXUserDefaults* settings()
{
    static const bool once = [] {
        platform::SettingsDomain(PXUserDefaults::domainName()).setValue(PXUserDefaults::addressEchoURLKey(), QString());
        PXUserDefaults::resetForTesting();
        return true;
    }();
    Q_UNUSED(once);
    return PXUserDefaults::standardUserDefaults();
}

// Removes every key a run reads, then stores the given ones.
inline void setRunSettings(const QVariantMap& values)
{
    PXUserDefaults* s = settings();
    for (const char* key : {"userName", "companyName", "computerName", "pcType", "fileName", "selectedVolumes",
                            "detailSearch", "onlyFontSearch", "fontSearch", "overlapSearch", "endAfterSearch",
                            "useHashCode", "exeTime"})
        s->removeObjectForKey(QString::fromLatin1(key));
    for (auto it = values.begin(); it != values.end(); ++it)
        s->setObject(it.value(), it.key());
}

// ---- data files -----------------------------------------------------------------------------

// The independent writer: Python's euc_kr codec, XOR with the test key, reversed.
inline void writeReferenceDatabase(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    // The writer's output for a text is kept: many tests write the same databases.
    static QHash<QString, QByteArray> written;
    if (const auto it = written.constFind(text); it != written.constEnd()) {
        ASSERT_TRUE(fixture::writeFile(path, it.value()));
        return;
    }
    const bool failedBefore = ::testing::Test::HasFailure();
    const QByteArray bytes = datafile::pythonGolden(fixture::withCrLf(text));
    if (!failedBefore && ::testing::Test::HasFailure())
        return; // the writer failed: nothing written
    if (!::testing::Test::HasFailure())
        written.insert(text, bytes); // only output from a clean run is kept
    ASSERT_TRUE(fixture::writeFile(path, bytes));
}

// Readable section text: each section its start tag, its records (rows of values
// joined by TAB) and its end tag.
inline QString sections(const QList<std::pair<QString, QList<QStringList>>>& parts)
{
    QString text;
    for (const auto& [tag, rows] : parts) {
        text += tag + QStringLiteral("_START\n");
        for (const QStringList& r : rows)
            text += r.join(QLatin1Char('\t')) + QLatin1Char('\n');
        text += tag + QStringLiteral("_END\n");
    }
    return text;
}

// A section file decoded by the test's own unscrambler: section tag -> its lines.
inline QMap<QString, QStringList> readSections(const QString& path)
{
    QMap<QString, QStringList> out;
    const QString text = datafile::readSectionText(path);
    QString current;
    for (QString line : text.split(QStringLiteral("\r\n"))) {
        if (line.endsWith(QStringLiteral("_START"))) {
            current = line.chopped(6);
            out[current];
        } else if (line.endsWith(QStringLiteral("_END"))) {
            current.clear();
        } else if (!current.isEmpty()) {
            out[current] << line;
        }
    }
    return out;
}

// ---- dates ----------------------------------------------------------------------------------

// The day a file was born ("yyyy-MM-dd"), as coreutils' stat sees it; its
// modification day where the file system keeps no birth time.
inline QString birthDay(const QString& path)
{
    const QByteArray out = fixtures::runTool(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%W %Y"), path});
    const QList<QByteArray> parts = out.trimmed().split(' ');
    qint64 secs = parts.value(0).toLongLong();
    if (secs <= 0)
        secs = parts.value(1).toLongLong();
    return QDateTime::fromSecsSinceEpoch(secs).toString(QStringLiteral("yyyy-MM-dd"));
}

// Sets the last access time of a file or folder, the modification time unchanged.
inline void setAccessTime(const QString& path, const QDateTime& when)
{
    struct timespec times[2];
    times[0].tv_sec = when.toSecsSinceEpoch();
    times[0].tv_nsec = 0;
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_OMIT;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

} // namespace inspecttest
