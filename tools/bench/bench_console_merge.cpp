// Merging N generated per-PC results (300 rows each, drawn from a shared pool of 5,000
// products) through the console, against the data layer merging the same files alone:
//   - console: the running console (start-up done, the files listed in its file pane),
//     all rows selected and the pane's merge command given; the save panel and the
//     package question are answered by a scripted dialog service. Timed from the command
//     to the merged list written, and to the merged list shown in its tab (its form has
//     read it); the longest gap between two turns of the GUI thread's event loop over
//     that whole span is recorded (a 1 ms heartbeat timer).
//   - baseline: FileTLS merging the same files and writing the merged list on a thread of
//     its own while the GUI thread turns the same heartbeat (what the console's worker
//     does, without the windows); and FileTLS alone on the main thread, for reference.
//   - saving the merged list shown from its form (a copy written on a worker), its
//     longest GUI stall against FileTLS saving it on the main thread (what a GUI thread
//     that writes is held for).
// Every measurement runs in a process of its own (peak memory of that process), rounds
// interleaved, best time of each.
//
//   bench_console_merge [pcs=1000] [rounds=3]
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise (QT_QPA_PLATFORM=xcb under
// xvfb-run for a real X server).
// Goals: the console adds at most 10% to the merge; the GUI thread never stalls more
// than 100 ms from the command until the merged list is shown in its tab.
#include "BenchChild.h"
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "ConsoleMergeDialogs.h"
#include "console/windows/PXAppDelegate.h"
#include "console/windows/PXFileTabViewController.h"
#include "console/windows/PXMainWindow.h"
#include "console/windows/PXResultTabViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"
#include "platform/Delay.h"
#include "platform/ui/DialogService.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

namespace {

using benchconsole::spinUntil;

QStringList hrfFiles(int pcs)
{
    QStringList names;
    const QString folder = PXUserDefaults::standardUserDefaults()->HRFFolderPath();
    for (int pc = 0; pc < pcs; ++pc)
        names.append(QStringLiteral("%1/pc%2.hrf").arg(folder).arg(pc, 4, 10, QLatin1Char('0')));
    return names;
}

// The data layer alone: FileTLS merging and writing on the calling thread, or (beside
// an event loop) on a thread of its own while the GUI thread runs the heartbeat, as the
// console's worker does.
int alone(int pcs, bool beside)
{
    const QStringList files = hrfFiles(pcs);
    const QString savePath = PXUserDefaults::standardUserDefaults()->TLSFolderPath() + QStringLiteral("/alone.tls");
    QElapsedTimer timer;
    std::atomic<bool> ok{false};
    std::atomic<bool> done{false};
    long long programs = 0;
    double saveMs = 0;
    auto merge = [&] {
        FileTLS tls;
        ok = tls.addHRF(files, true, nullptr) && tls.skippedFiles().isEmpty();
        QElapsedTimer save;
        save.start();
        ok = ok && tls.saveAsFileName(savePath, true);
        saveMs = double(save.nsecsElapsed()) / 1e6;
        programs = (long long)tls.m_pSWList.getCount();
        done = true;
    };
    benchgui::Heartbeat beat;
    timer.start();
    if (beside) {
        beat.start();
        std::thread worker(merge);
        spinUntil([&] { return done.load(); }, 600000);
        worker.join();
        beat.stop();
    } else {
        merge();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!ok)
        return 1;
    std::printf("%.3f %.3f %.3f %.3f %.1f %.1f %lld %.3f %.3f\n", ms, ms, beside ? beat.longestMs() : 0.0,
                beside ? beat.longestEndMs() : 0.0, benchhrf::peakMiB(), benchhrf::peakMiB(), programs, saveMs,
                beside ? 0.0 : saveMs);
    QFile::remove(savePath);
    return 0;
}

int console(int pcs)
{
    const QString savePath = PXUserDefaults::standardUserDefaults()->TLSFolderPath() + QStringLiteral("/console.tls");
    QFile::remove(savePath);
    benchconsole::MergeCommandDialogs dialogs(savePath);
    platform::ui::setDialogService(&dialogs);
    platform::ScopedDelays fast(0.001);
    PXAppDelegateServices services;
    services.exit = [](int) {};
    services.login = [](QWidget*) { return LoginOutcome::NoAccounts; };
    int code = 0;
    {
        PXAppDelegate app(services);
        app.applicationDidFinishLaunching();
        if (!spinUntil([&] { return app.isAppOpen(); }, 60000)) {
            platform::ui::setDialogService(nullptr);
            return 1;
        }
        PXFileTabViewController* pane = app.fileTabViewController();
        if (pane->hrfFileArr().size() != pcs) {
            std::fprintf(stderr, "the pane lists %lld files\n", (long long)pane->hrfFileArr().size());
            platform::ui::setDialogService(nullptr);
            return 1;
        }
        bool written = false;
        QObject::connect(&app, &PXAppDelegate::mergeEnded, [&] { written = true; });
        // Settled first: the window's first paint and the Korean font are not what is measured.
        spinUntil([] { return false; }, 500);

        benchgui::Heartbeat beat;
        beat.start();
        QElapsedTimer timer;
        timer.start();
        double writtenMs = 0;
        double writtenPeak = 0;
        // The command: every per-PC result selected, the menu's merge item.
        pane->hrfTableView()->selectAll();
        pane->prepareMenu(pane->hrfTableView(), 0);
        pane->mergeFile();
        const bool shown = spinUntil([&] {
            if (written && writtenMs == 0) {
                writtenMs = double(timer.nsecsElapsed()) / 1e6;
                writtenPeak = benchhrf::peakMiB();
            }
            PXResultTabViewController* tabs = app.tabs();
            auto* form = qobject_cast<PXTLSFormViewController*>(tabs->formForKey(savePath));
            // Shown: selected, and its form has read the merged list.
            return written && form && tabs->selectedFileName() == savePath && !form->isLoading() && form->document();
        }, 600000);
        // One more turn: the tab laid out and painted.
        QCoreApplication::processEvents();
        const double shownMs = double(timer.nsecsElapsed()) / 1e6;
        const double shownPeak = benchhrf::peakMiB();
        beat.stop();
        if (!shown || !QFile::exists(savePath)) {
            std::fprintf(stderr, "the merged list was not shown (%s)\n", qPrintable(dialogs.messages.join(u'|')));
            code = 1;
        } else {
            // The merged list saved from its form under another name, as the form's save does.
            auto* form = qobject_cast<PXTLSFormViewController*>(app.tabs()->formForKey(savePath));
            const QString copyPath = savePath + QStringLiteral(".saved.tls");
            benchgui::Heartbeat saveBeat;
            saveBeat.start();
            QElapsedTimer save;
            save.start();
            const bool saved = form && form->saveCurrentFileWithFilePath(copyPath);
            const double saveMs = double(save.nsecsElapsed()) / 1e6;
            saveBeat.stop();
            QFile::remove(copyPath);
            FileTLS check;
            check.openWithFileName(savePath, true);
            if (!saved)
                code = 1;
            else
                std::printf("%.3f %.3f %.3f %.3f %.1f %.1f %lld %.3f %.3f\n", writtenMs, shownMs, beat.longestMs(),
                            beat.longestEndMs(), writtenPeak, shownPeak, (long long)check.m_pSWList.getCount(), saveMs,
                            saveBeat.longestMs());
        }
        app.mainWindow()->hide();
    }
    platform::ui::setDialogService(nullptr);
    QFile::remove(savePath);
    return code;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
    double writtenMs = 1e300;
    double shownMs = 1e300;
    double gapMs = 0;
    double gapEndMs = 0;
    std::vector<double> gaps; // each round's longest gap
    double peakWritten = 0; // peak memory until the merged list was written
    double peak = 0;        // until the end
    long long programs = 0;
    double saveMs = 1e300;  // saving the merged list
    double saveGapMs = 0;   // the GUI thread's longest gap while it is saved
};

bool measure(const QString& mode, int pcs, const QString& home, Figures& best)
{
    const QStringList f = benchchild::run({QStringLiteral("--child"), mode, QString::number(pcs), home});
    if (f.size() != 9)
        return false;
    best.saveMs = std::min(best.saveMs, f.at(7).toDouble());
    best.saveGapMs = std::max(best.saveGapMs, f.at(8).toDouble());
    best.writtenMs = std::min(best.writtenMs, f.at(0).toDouble());
    best.shownMs = std::min(best.shownMs, f.at(1).toDouble());
    best.gaps.push_back(f.at(2).toDouble());
    if (f.at(2).toDouble() > best.gapMs) {
        best.gapMs = f.at(2).toDouble();
        best.gapEndMs = f.at(3).toDouble();
    }
    best.peakWritten = std::max(best.peakWritten, f.at(4).toDouble());
    best.peak = std::max(best.peak, f.at(5).toDouble());
    best.programs = f.at(6).toLongLong();
    return true;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--child") {
        testsupport::usePrivateHome(QString::fromLocal8Bit(argv[4]));
        const std::string mode = argv[2];
        const int pcs = std::atoi(argv[3]);
        if (mode == "alone") {
            QCoreApplication app(argc, argv);
            qInstallMessageHandler(quiet);
            return alone(pcs, false);
        }
        QApplication app(argc, argv);
        qInstallMessageHandler(quiet);
        return mode == "thread" ? alone(pcs, true) : console(pcs);
    }

    const int pcs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testsupport::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    const std::vector<benchhrf::Product> products = benchhrf::pool();
    std::mt19937 random(20240501);
    const QStringList files = hrfFiles(pcs);
    QDir().mkpath(PXUserDefaults::standardUserDefaults()->HRFFolderPath());
    for (int pc = 0; pc < pcs; ++pc) {
        if (!benchhrf::writeHrf(files.at(pc), pc, products, random)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(files.at(pc)));
            return 1;
        }
    }

    Figures alone, thread, console;
    for (int r = 0; r < rounds; ++r) {
        if (!measure(QStringLiteral("alone"), pcs, home.path(), alone)
            || !measure(QStringLiteral("thread"), pcs, home.path(), thread)
            || !measure(QStringLiteral("console"), pcs, home.path(), console)) {
            std::fprintf(stderr, "measurement failed\n");
            return 1;
        }
    }
    if (alone.programs != console.programs || thread.programs != console.programs) {
        std::fprintf(stderr, "the merges disagree (%lld, %lld and %lld programs)\n", alone.programs, thread.programs,
                     console.programs);
        return 1;
    }
    std::printf("merging %d per-PC results (%d rows each, pool of %d products), platform %s, best of %d rounds,\n"
                "each in its own process\n",
                pcs, benchhrf::kRowsPerPc, benchhrf::kPool, qgetenv("QT_QPA_PLATFORM").constData(), rounds);
    std::printf("%-46s %10s %10s %19s %12s %10s %9s\n", "", "written ms", "shown ms", "gap ms max (median)",
                "MiB written", "MiB shown", "programs");
    std::printf("%-46s %10.1f %10s %19s %12.1f %10s %9lld\n", "FileTLS alone", alone.writtenMs, "-", "-", alone.peak,
                "-", alone.programs);
    std::printf("%-46s %10.1f %10s %10.1f (%6.1f) %12.1f %10s %9lld\n", "FileTLS on a thread, GUI heartbeat (baseline)",
                thread.writtenMs, "-", thread.gapMs, median(thread.gaps), thread.peak, "-", thread.programs);
    std::printf("%-46s %10.1f %10.1f %10.1f (%6.1f) %12.1f %10.1f %9lld\n", "console merge command", console.writtenMs,
                console.shownMs, console.gapMs, median(console.gaps), console.peakWritten, console.peak,
                console.programs);
    std::printf("the console adds %.1f%% until written, %.1f%% until shown (goal: at most 10%%), against the baseline;\n"
                "%.1f%% until written against FileTLS alone; longest GUI stall %.1f ms, ending %.0f ms after the\n"
                "command (goal: at most 100 ms)\n",
                (console.writtenMs / thread.writtenMs - 1) * 100, (console.shownMs / thread.writtenMs - 1) * 100,
                (console.writtenMs / alone.writtenMs - 1) * 100, console.gapMs, console.gapEndMs);
    std::printf("saving the merged list: console %.1f ms from its form (a copy written on a worker), longest GUI stall "
                "%.1f ms;\nbaseline: FileTLS's save on the main thread %.1f ms (the stall of a GUI thread that writes)\n",
                console.saveMs, console.saveGapMs, alone.saveMs);
    return 0;
}
