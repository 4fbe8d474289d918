// The file search window over a generated tree of 200,000 files, against `find -iname`
// with the same pattern in the same run. The real window runs offscreen; while it
// searches, a 1 ms timer records the longest gap between two turns of the
// event loop (the longest the window would not answer). Then the whole list is sorted
// by each column, on the GUI thread as before and on the window's worker.
//
//   bench_filesearch [files] [rounds]
#include "BenchDialogs.h"
#include "BenchHeartbeat.h"
#include "agent/PXInputUserInfoController.h"
#include "agent/windows/PXFileSearchModel.h"
#include "agent/windows/PXFileSearchWindowController.h"
#include "data/PXUserDefaults.h"
#include "platform/SettingsDomain.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ListTableModel.h"
#include "agent/FakeVolumes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// 200 folders of 10 subfolders of files; names vary in their last digits and case.
bool generate(const QString& root, int files)
{
    const int perFolder = std::max(1, files / 2000);
    int made = 0;
    for (int a = 0; made < files; ++a) {
        for (int b = 0; b < 10 && made < files; ++b) {
            const QString folder = QStringLiteral("%1/Group%2/Sub%3").arg(root).arg(a, 3, 10, QLatin1Char('0')).arg(b);
            if (!QDir().mkpath(folder))
                return false;
            for (int i = 0; i < perFolder && made < files; ++i, ++made) {
                const char* ext = made % 3 == 0 ? "TXT" : (made % 3 == 1 ? "txt" : "dat");
                QFile f(QStringLiteral("%1/Report_%2.%3").arg(folder).arg(made, 6, 10, QLatin1Char('0')).arg(QLatin1String(ext)));
                if (!f.open(QIODevice::WriteOnly))
                    return false;
            }
        }
    }
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct FindRun {
    double ms = 0;
    qint64 matches = 0;
};

FindRun runFind(const QString& root, const QString& pattern)
{
    QElapsedTimer t;
    t.start();
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), pattern});
    find.waitForFinished(-1);
    const QByteArray out = find.readAllStandardOutput();
    FindRun r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.matches = out.count('\n');
    return r;
}

// The walk alone on this thread, its batches dropped: what the window adds on top.
double runWalk(const QString& root, const QString& pattern)
{
    using namespace agent::filesearch;
    std::atomic<bool> stop{false};
    QElapsedTimer t;
    t.start();
    FileSearchWalk walk({root}, getRegularExpressionFromSearchPattern(getPatternFromSearchString(pattern)),
                        excludedFolders({}), stop, [](const QStringList&) {});
    walk.run();
    return double(t.nsecsElapsed()) / 1e6;
}

struct WindowRun {
    double ms = 0;
    double longestStallMs = 0;
    qint64 matches = 0;
};

WindowRun runWindow(PXFileSearchWindowController& window, const QString& pattern)
{
    window.findChild<QLineEdit*>(QStringLiteral("inputTextField"))->setText(pattern);
    QEventLoop loop;
    benchgui::Heartbeat beat;
    const auto ended = QObject::connect(&window, &PXFileSearchWindowController::searchEnded, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    beat.start();
    window.search();
    loop.exec();
    beat.stop();
    QObject::disconnect(ended);
    WindowRun r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    r.longestStallMs = beat.longestMs();
    r.matches = window.results()->rowCount();
    return r;
}

// One header-click sort of the shown list: the time until the new order is in the
// table, and the longest the window did not answer meanwhile (a sort on the GUI thread
// is one long stall).
struct SortRun {
    double ms = 0;
    double longestStallMs = 0;
};

SortRun runSort(PXFileSearchWindowController& window, int column, Qt::SortOrder order, bool onWorker)
{
    auto* model = window.results();
    model->setSortsOnWorker(onWorker);
    QEventLoop loop;
    SortRun r;
    QElapsedTimer t;
    bool done = false;
    model->onSorted = [&] {
        r.ms = double(t.nsecsElapsed()) / 1e6;
        done = true;
        loop.quit();
    };
    benchgui::Heartbeat beat;
    t.start();
    beat.start();
    model->sort(column, order);
    if (!done)
        loop.exec();
    // The view lays out and paints the new order.
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    beat.stop();
    model->onSorted = {};
    r.longestStallMs = beat.longestMs();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QByteArray h = home.path().toUtf8();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_RUNTIME_DIR", h.constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // No address lookup leaves the machine while the settings load.
    platform::SettingsDomain(PXUserDefaults::domainName()).setValue(PXUserDefaults::addressEchoURLKey(), QString());
    PXUserDefaults::resetForTesting();
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false"));
    const int files = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/volume");
    QElapsedTimer t;
    t.start();
    if (!generate(root, files)) {
        std::fprintf(stderr, "cannot generate the tree\n");
        return 1;
    }
    std::printf("generated %d files in %.0f ms\n", files, double(t.elapsed()));

    // The generated tree is the only volume in the list.
    inspecttest::FakeVolumes disks;
    disks.add(root, QStringLiteral("ext4"), {false, true, false}, QStringLiteral("Bench"));
    benchgui::QuietDialogs quiet;
    platform::ui::setDialogService(&quiet);

    PXFileSearchWindowController window(std::make_unique<PXInputUserInfoController>(QStringLiteral("bench")));
    for (unsigned long i = 0; i < window.infoController()->countOfVolumes(); ++i)
        window.infoController()->setSelectVolume(true, i);
    window.show();

    bool same = true;
    // A selective pattern (one name in fifteen), then one that lists every entry.
    for (const QString& pattern : {QStringLiteral("*7?.txt"), QStringLiteral("*")}) {
        // Warm the cache for both.
        runFind(root, pattern);
        runWindow(window, pattern);

        std::vector<double> findMs, windowMs, walkMs, stalls;
        qint64 findMatches = 0, windowMatches = 0;
        for (int r = 0; r < rounds; ++r) {
            const FindRun f = runFind(root, pattern);
            const WindowRun w = runWindow(window, pattern);
            walkMs.push_back(runWalk(root, pattern));
            findMs.push_back(f.ms);
            windowMs.push_back(w.ms);
            stalls.push_back(w.longestStallMs);
            findMatches = f.matches;
            windowMatches = w.matches;
        }
        // find lists the starting folder itself as well.
        if (pattern == QLatin1String("*"))
            --findMatches;
        same = same && findMatches == windowMatches;
        std::printf("\npattern \"%s\": find -iname %lld matches, window %lld matches\n", qPrintable(pattern),
                    static_cast<long long>(findMatches), static_cast<long long>(windowMatches));
        std::printf("  find -iname (median of %d): %.0f ms\n", rounds, median(findMs));
        std::printf("  the walk alone, no window (median of %d): %.0f ms\n", rounds, median(walkMs));
        std::printf("  file search window (median of %d): %.0f ms  (%.2fx, goal within 2x)\n", rounds, median(windowMs),
                    median(windowMs) / median(findMs));
        std::printf("  longest GUI stall: %.1f ms worst round, %.1f ms median  (goal under 100 ms)\n",
                    *std::max_element(stalls.begin(), stalls.end()), median(stalls));
    }

    // Sorting the whole list (the "*" search) by each column, as a header click does:
    // on the GUI thread (as before) against on a worker.
    std::printf("\nsorting %lld rows (median of %d, alternating ascending and descending):\n",
                static_cast<long long>(window.results()->rowCount()), rounds);
    const char* const kColumns[] = {"name", "size", "location"};
    for (int column : {0, 1, 2}) {
        std::vector<double> before, beforeStall, worker, workerStall;
        for (int r = 0; r < rounds; ++r) {
            const Qt::SortOrder order = r % 2 == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
            const SortRun a = runSort(window, column, order, false);
            const SortRun b = runSort(window, column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder, true);
            before.push_back(a.ms);
            beforeStall.push_back(a.longestStallMs);
            worker.push_back(b.ms);
            workerStall.push_back(b.longestStallMs);
        }
        std::printf("  by %-8s on the GUI thread %7.0f ms (longest stall %6.1f ms)   on a worker %7.0f ms "
                    "(longest stall %6.1f ms worst round; goal under 100 ms)\n",
                    kColumns[column], median(before), median(beforeStall), median(worker),
                    *std::max_element(workerStall.begin(), workerStall.end()));
    }

    platform::ui::setDialogService(nullptr);
    return same ? 0 : 3;
}
