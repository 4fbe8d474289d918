// Developer tool behind tools/console-screenshots: runs the console in the current HOME
// (which the script points at a private folder holding the sample databases and
// documents), writes generated per-PC results into its per-PC result folder, merges
// them through the file pane's merge command and saves pictures of the main window
// during the merge and with the merged list open.
//
//   console_screenshots <output folder> [pcs=200]
#include "BenchHrfPool.h"
#include "ConsoleMergeDialogs.h"
#include "console/windows/PXAppDelegate.h"
#include "console/windows/PXFileTabViewController.h"
#include "console/windows/PXMainWindow.h"
#include "console/windows/PXResultTabViewController.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/PXUserDefaults.h"
#include "platform/Delay.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <random>

namespace {

using benchconsole::spinUntil;

bool save(QWidget* w, const QString& path)
{
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "console_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: console_screenshots <output folder> [pcs]\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int pcs = argc > 2 ? std::max(2, std::atoi(argv[2])) : 200;
    QDir().mkpath(out);

    PXUserDefaults* s = PXUserDefaults::standardUserDefaults();
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    std::mt19937 random(7);
    QDir().mkpath(s->HRFFolderPath());
    for (int pc = 0; pc < pcs; ++pc) {
        const QString path = QStringLiteral("%1/부서 %2_사용자 %2_20240501_mac.hrf").arg(s->HRFFolderPath()).arg(pc);
        if (!benchhrf::writeHrf(path, pc, products, random))
            return 1;
    }
    const QString savePath = s->TLSFolderPath() + QStringLiteral("/20240502_093000_mac.tls");
    QFile::remove(savePath);

    benchconsole::MergeCommandDialogs dialogs(savePath);
    platform::ui::setDialogService(&dialogs);
    platform::ScopedDelays fast(0.01);
    PXAppDelegateServices services;
    services.exit = [](int) {};
    services.login = [](QWidget*) { return LoginOutcome::NoAccounts; };
    bool ok = true;
    {
        PXAppDelegate console(services);
        console.applicationDidFinishLaunching();
        if (!spinUntil([&] { return console.isAppOpen(); }, 120000))
            return 1;
        // At the size it opens at: the screen's free area (1366 x 768 under the script).
        PXMainWindow* w = console.mainWindow();
        spinUntil([] { return false; }, 300);

        // During the merge: once the bar is past half way.
        bool during = false;
        QObject::connect(w->progressIndicator, &QProgressBar::valueChanged, w, [&](int v) {
            if (!during && v >= pcs / 2) {
                during = true;
                ok = save(w, out + QStringLiteral("/console-merging.png")) && ok;
            }
        });
        bool ended = false;
        QObject::connect(&console, &PXAppDelegate::mergeEnded, [&] { ended = true; });
        PXFileTabViewController* pane = console.fileTabViewController();
        pane->hrfTableView()->selectAll();
        pane->prepareMenu(pane->hrfTableView(), 0);
        pane->mergeFile();
        const auto shown = [&] {
            auto* form = qobject_cast<PXTLSFormViewController*>(console.tabs()->formForKey(savePath));
            return ended && form && !form->isLoading();
        };
        if (!spinUntil(shown, 120000))
            return 1;
        pane->hrfTableView()->clearSelection();
        spinUntil([] { return false; }, 500);
        ok = during && ok;
        ok = save(w, out + QStringLiteral("/console-merged.png")) && ok;

        // The sample investigation result opened from the file pane into a tab of its
        // own: with that tab selected the print commands are on.
        const QString rstPath = s->RSTFolderPath() + QStringLiteral("/샘플회사_20240501_120000_mac.rst");
        const QModelIndex rstRow = pane->rstTableView()->model()->match(
            pane->rstTableView()->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("샘플회사_20240501_120000_mac.rst"),
            1, Qt::MatchExactly)
                                       .value(0);
        if (rstRow.isValid()) {
            pane->rstTableView()->setCurrentIndex(rstRow);
            emit pane->rstTableView()->doubleClicked(rstRow);
        } else {
            console.application_openFile(rstPath);
        }
        if (!spinUntil([&] { return console.tabs()->formForKey(rstPath) && w->printItem->isEnabled(); }, 120000))
            return 1;
        spinUntil([] { return false; }, 500);
        ok = save(w, out + QStringLiteral("/console-print-ready.png")) && ok;
        w->hide();
    }
    platform::ui::setDialogService(nullptr);
    return ok ? 0 : 1;
}
