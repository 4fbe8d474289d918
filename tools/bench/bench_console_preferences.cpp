// Measures opening the console's preferences and expanding a folder of many sub-folders
// in its outline, against listing the same folder with QDir:
//   - baseline: QDir::entryList of the folder's sub-folders;
//   - open: the preferences window made and shown, with the start-up volume's root listed
//     (on the outline's worker) and expanded;
//   - expand: the big folder expanded in the outline, its listing in from the worker and
//     the window painted.
// A fresh window each round (a folder is listed once per window), opened while a main
// window stands as the console's does. The longest gap
// between two turns of the GUI thread's event loop (a 1 ms heartbeat timer) is taken
// over open and expand, beside the longest gap of the same heartbeat on an idle GUI thread
// for as long (the machine's share). Offscreen unless QT_QPA_PLATFORM says otherwise.
//
//   bench_console_preferences [folders=10000] [rounds=11]
//
// Goals: expanding costs at most 2x the listing; no GUI stall over 100 ms.
#include "BenchConsole.h"
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "agent/FakeVolumes.h"
#include "console/windows/PXPreferenceWindowController.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/FileIcon.h"
#include "platform/ui/FolderTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Lets everything posted so far happen, paints included.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Turns the event loop until the outline's listings on its worker are in.
void waitForListings(FolderTreeModel& m)
{
    while (m.isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    const int folders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    benchconsole::Session session(argc, argv);
    if (!session.isValid())
        return 1;
    PXUserDefaults* settings = session.settings;

    // The start-up volume of the outline: a disk with the big folder and a few others.
    const QString disk = session.home() + QStringLiteral("/Macintosh HD");
    const QString big = disk + QStringLiteral("/Big");
    QDir().mkpath(disk + QStringLiteral("/Applications"));
    QDir().mkpath(disk + QStringLiteral("/Users"));
    for (int i = 0; i < folders; ++i)
        QDir().mkpath(big + QStringLiteral("/폴더 %1").arg(i, 5, 10, QLatin1Char('0')));
    inspecttest::FakeVolumes volumes;
    volumes.add(disk, QStringLiteral("ext4"), {false, true, false});
    // Children of an included folder get their ticks from the sets on expansion.
    settings->setSelectedPathArrInPrecisionInspect(QStringList{big});
    settings->setfilterPathArrInPrecisionInspect(QStringList{big + QStringLiteral("/폴더 00007")});

    // The console's main window is up when the preferences open: its fonts, icons and
    // platform connection are made before the first round.
    QMainWindow mainWindow;
    auto* files = new QTreeView(&mainWindow);
    auto* fileModel = new QStandardItemModel(&mainWindow);
    fileModel->appendRow(new QStandardItem(platform::ui::iconForPath(disk), QStringLiteral("취합용 결과 파일")));
    files->setModel(fileModel);
    mainWindow.setCentralWidget(files);
    mainWindow.setWindowTitle(QStringLiteral("스크루터2024 - 취합용(Kivo)"));
    mainWindow.show();
    settle();

    std::vector<double> listMs, openMs, expandMs, stallMs, idleStallMs;
    qsizetype listed = 0;
    int rows = 0;
    benchgui::Heartbeat heartbeat;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        listed = QDir(big).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        listMs.push_back(benchconsole::ms(t));

        heartbeat.start();
        t.restart();
        auto* window = new PXPreferenceWindowController;
        window->show();
        FolderTreeModel& m = window->outlineModel();
        waitForListings(m);
        settle();
        openMs.push_back(benchconsole::ms(t));

        const QModelIndex root = m.index(0, 0);
        QModelIndex bigRow;
        for (int i = 0; i < m.rowCount(root); ++i)
            if (m.index(i, 0, root).data().toString() == QLatin1String("Big"))
                bigRow = m.index(i, 0, root);
        t.restart();
        window->listOutlineView->expand(bigRow);
        waitForListings(m);
        window->listOutlineView->scrollTo(m.index(0, 0, bigRow));
        window->repaint();
        settle();
        expandMs.push_back(benchconsole::ms(t));
        rows = m.rowCount(bigRow);
        heartbeat.stop();
        stallMs.push_back(heartbeat.longestMs());
        delete window;
        settle();

        // The same heartbeat as long again with nothing to do: what the machine alone costs.
        heartbeat.start();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < qint64(openMs.back() + expandMs.back()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        heartbeat.stop();
        idleStallMs.push_back(heartbeat.longestMs());
    }
    if (rows != folders || listed != folders) {
        std::fprintf(stderr, "listed %lld and %d rows of %d folders\n", qint64(listed), rows, folders);
        return 1;
    }
    const double list = benchconsole::median(listMs);
    const double expand = benchconsole::median(expandMs);
    const double open = benchconsole::median(openMs);
    std::printf("%d sub-folders, %d rounds, platform %s\n", folders, rounds, qPrintable(QGuiApplication::platformName()));
    std::printf("QDir listing (baseline): median %.1f ms\n", list);
    std::printf("expand in the outline:   median %.1f ms  ratio %.2fx (goal at most 2x)\n", expand, expand / list);
    std::printf("open the preferences:    median %.1f ms; open and expand %.2fx the listing\n", open,
                (open + expand) / list);
    std::printf("first opening: open %.1f ms, expand %.1f ms, longest GUI stall %.1f ms\n", openMs.front(),
                expandMs.front(), stallMs.front());
    std::printf("longest GUI stall: %.1f ms over all rounds (goal under 100 ms)\n",
                *std::max_element(stallMs.begin(), stallMs.end()));
    std::printf("idle GUI thread, same time: longest gap %.1f ms\n",
                *std::max_element(idleStallMs.begin(), idleStallMs.end()));
    std::printf("peak memory: %.0f MiB\n", benchhrf::peakMiB());
    return 0;
}
