// The usage reports of a large investigation result: N PCs of 300 findings each (drawn
// from the shared pool of 5,000 products), aggregated into one result file.
//   - build: each usage report built from the result's tables and written through
//     HtmlExport::save, against writing the same number of bytes through HtmlExport::save
//     alone (goal: within 3x);
//   - window: the print window offscreen (or on the display QT_QPA_PLATFORM names)
//     reading the result with the first sheet of the usage by SW, the first sheet of the
//     usage by PC with every column, its last sheet and a sheet in the middle through
//     the page control, scrolling, and printing it to a PDF file (the yardstick: the
//     whole page laid out and drawn), each with the longest stall of the GUI thread
//     (goal: 100 ms; first screen and any sheet within 1 s).
//   - preview at any size (--preview N[,N...]): a result of N PCs with 3 findings each
//     written straight into a result file, the print window run as the console runs it
//     (a child of the main window, application-modal through the Qt dialog service,
//     driven from inside its modal run): the first sheet of the usage by PC, every sheet
//     of it counted (until the count is final, as the page control shows it), its last
//     sheet and one in the middle, each with the longest stall, and the window
//     process's peak memory;
//   - closing while a page is built (--close-building N[,N...]): the same result of N
//     PCs, the print window run as the console runs it, the usage by PC chosen and the
//     window closed and let go (as printResult lets it go) as soon as its first sheet is
//     shown, while the rest of the page is still being built: the time from the close to
//     the window gone, and whether the page reached its file all the same;
//   - one large PC (--one-pc F): the usage by PC of one PC with F findings printed to a
//     PDF, pages per second beside those of the report of `pcs` PCs printed in the same
//     run (goal: within 2x), each with the longest stall.
// Every measurement runs in its own process, so each peak memory is its own.
//
//   bench_console_print [pcs=1000] [--window-only|--build-only] [--no-print]
//                       [--preview 75000,300000] [--one-pc 75000]
//                       [--close-building 75000,300000]
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "console/UsageReports.h"
#include "console/windows/PXPrintWindowController.h"
#include "data/FileRST.h"
#include "data/HtmlExport.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtDialogService.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Answers the print panel with a PDF file and every alert with its first button.
class BenchDialogs : public platform::ui::DialogService {
public:
    explicit BenchDialogs(QString pdf) : m_pdf(std::move(pdf)) { platform::ui::setDialogService(this); }
    ~BenchDialogs() override { platform::ui::setDialogService(nullptr); }
    int runAlert(const platform::ui::Alert& alert, QWidget*) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(alert.message));
        return platform::ui::kAlertFirstButtonReturn;
    }
    void beginSheet(const platform::ui::Alert& alert, QWidget*, std::function<void(int)> completion) override
    {
        std::fprintf(stderr, "sheet: %s\n", qPrintable(alert.message));
        if (completion)
            completion(platform::ui::kAlertFirstButtonReturn);
    }
    QStringList runOpenPanel(const platform::ui::OpenPanel&, QWidget*) override { return {}; }
    QString runSavePanel(const platform::ui::SavePanel&, QWidget*) override { return {}; }
    int runModalWindow(QWidget*, int closeAnswer) override { return closeAnswer; }
    void stopModal(QWidget*, int) override {}
    bool runPrintPanel(const platform::ui::PrintPanel&, QPrinter* printer, QWidget*) override
    {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_pdf);
        return true;
    }

private:
    QString m_pdf;
};

// Long pages take minutes.
bool spinUntil(const std::function<bool()>& done)
{
    return benchgui::spinUntil(done, 3600000);
}

// Child "build": prints "<open ms> <software build+save ms> <software save ms>
// <software bytes> <pc build+save ms> <pc save ms> <pc bytes> <peak MiB>".
int buildChild(const QString& rstPath, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    FileRST rst;
    if (!rst.openWithFileName(rstPath, true))
        return 1;
    const double openMs = msSince(t);
    const reportpages::Tables tables{rst.m_pUserInfo, rst.m_pSWList, rst.m_pBaseInfo, rst.m_pPCHistory};
    reportpages::CheckStates all{};
    all.fill(true);
    std::printf("%.1f", openMs);
    for (int report = 0; report < 2; ++report) {
        double built = 1e300, saved = 1e300;
        qsizetype bytes = 0;
        for (int round = 0; round < 3; ++round) {
            t.restart();
            const reportpages::Page page =
                report == 0 ? reportpages::usageBySoftware(tables, all) : reportpages::usageByPc(tables, all);
            HtmlExport file;
            file.raw(page.text);
            if (!file.save(folder + u'/' + page.fileName))
                return 1;
            built = std::min(built, msSince(t));
            bytes = HtmlExport::encode(page.text).size();
            // The yardstick: as many bytes through the same writer.
            HtmlExport same;
            same.raw(QString(page.text.size(), u'x'));
            t.restart();
            if (!same.save(folder + QStringLiteral("/same.html")))
                return 1;
            saved = std::min(saved, msSince(t));
        }
        std::printf(" %.1f %.1f %lld", built, saved, (long long)bytes);
    }
    std::printf(" %.1f\n", benchhrf::peakMiB());
    return 0;
}

// Child "window": prints, for reading the result with the first sheet, the first sheet
// of the usage by PC, its last sheet, a sheet in the middle, scrolling and printing,
// "<ms> <longest stall ms> <stall ended at ms>" each, then "<sheets counted so far>
// <pdf pages> <peak MiB>".
int windowChild(const QString& rstPath, const QString& pdf, bool print, bool scroll = true)
{
    BenchDialogs dialogs(pdf);
    benchgui::Heartbeat beat;
    PXPrintWindowController window;
    window.setRSTFileName(rstPath);
    QElapsedTimer t;
    // When the sheet asked for was shown (a long page is still being written then).
    double shownMs = -1;
    QObject::connect(&window, &PXPrintWindowController::sheetShown, [&] {
        if (shownMs < 0)
            shownMs = msSince(t);
    });
    const auto phase = [&](const std::function<void()>& start) {
        beat.start();
        t.restart();
        shownMs = -1;
        start();
        if (!spinUntil([&] { return !window.isBusy(); }))
            std::exit(1);
        beat.stop();
        std::printf("%.1f %.1f %.1f ", shownMs >= 0 ? shownMs : msSince(t), beat.longestMs(), beat.longestEndMs());
    };
    phase([&] {
        window.windowDidLoad();
        window.show();
    });
    phase([&] {
        window.printTypeComboBox()->setCurrentIndex(1);
        window.selectPrintType(1);
        for (int b = 1; b <= 7; ++b)
            window.checkButton(b)->setChecked(true);
        window.pressCheckBtn(7);
    });
    phase([&] { window.lastPage(); });
    const int middle = window.pageCount() / 2;
    phase([&] { window.goToPage(middle); });
    phase([&] {
        // Down the sheet and back, a step per turn of the event loop.
        QScrollBar* bar = window.webview()->verticalScrollBar();
        for (int round = 0; round < (scroll ? 4 : 0); ++round)
            for (int v = 0; v <= bar->maximum(); v += 40) {
                bar->setValue(round % 2 ? bar->maximum() - v : v);
                QCoreApplication::processEvents();
            }
    });
    const int counted = window.pageCount();
    bool printed = false;
    QObject::connect(&window, &PXPrintWindowController::printOperationDidRun, [&](bool ok) { printed = ok; });
    if (print) {
        phase([&] { window.pressPrint(); });
        if (!printed)
            return 1;
    } else {
        std::printf("- - - ");
    }
    window.close();

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(-1);
    int pages = -1;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            pages = line.mid(6).trimmed().toInt();
    std::printf("%d %d %.1f\n", counted, pages, benchhrf::peakMiB());
    return 0;
}

// The console's own dialog service (modal runs, print panels), with alerts answered by
// their first button: no one sits at a benchmark.
class ConsoleRoadDialogs : public platform::ui::QtDialogService {
public:
    ConsoleRoadDialogs() { platform::ui::setDialogService(this); }
    ~ConsoleRoadDialogs() override { platform::ui::setDialogService(nullptr); }
    int runAlert(const platform::ui::Alert& alert, QWidget*) override
    {
        std::fprintf(stderr, "alert: %s\n", qPrintable(alert.message));
        return platform::ui::kAlertFirstButtonReturn;
    }
    void beginSheet(const platform::ui::Alert& alert, QWidget*, std::function<void(int)> completion) override
    {
        std::fprintf(stderr, "sheet: %s\n", qPrintable(alert.message));
        if (completion)
            completion(platform::ui::kAlertFirstButtonReturn);
    }
};

// Child "console": the print window as the console runs it (PXAppDelegate::printResult:
// a child of the main window, run application-modal), driven from inside its modal run.
// Prints "<ms> <longest stall ms> <stall ended at ms>" for reading the result with the
// first sheet, the first sheet of the usage by PC, every sheet of it counted (from the
// type chosen), its last sheet and a sheet in the middle; then "<stalls of 50 ms or
// more while counting> <GUI thread's CPU ms while counting> <sheets> <peak MiB>". The
// CPU time is the GUI thread's own work, whatever else the machine runs.
int consoleChild(const QString& rstPath)
{
    ConsoleRoadDialogs dialogs;
    benchgui::Heartbeat beat;
    QWidget mainWindow;
    mainWindow.resize(1366, 768);
    mainWindow.show();
    PXPrintWindowController window(&mainWindow);
    window.setRSTFileName(rstPath);

    struct Phase {
        std::function<void()> start;
        std::function<bool()> done;
    };
    const auto idle = [&] { return !window.isBusy(); };
    const QList<Phase> phases = {
        {[] {}, idle},
        {[&] {
             window.printTypeComboBox()->setCurrentIndex(1);
             window.selectPrintType(1);
             for (int b = 1; b <= 7; ++b)
                 window.checkButton(b)->setChecked(true);
             window.pressCheckBtn(7);
         },
         idle},
        {[] {}, [&] { return idle() && window.pageCountFinal(); }},
        {[&] { window.lastPage(); }, idle},
        {[&] { window.goToPage(window.pageCount() / 2); }, idle},
    };
    int at = -1;
    QElapsedTimer t;
    double shownMs = -1;
    qsizetype countGaps = 0;
    double cpuAtChoice = 0, countCpuMs = 0;
    const auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    bool failed = false;
    QObject::connect(&window, &PXPrintWindowController::sheetShown, [&] {
        if (shownMs < 0)
            shownMs = msSince(t);
    });
    QTimer driver;
    const auto next = [&] {
        ++at;
        if (at >= phases.size()) {
            driver.stop();
            window.pressClose();
            return;
        }
        // The load was started by run() itself; counting goes on from the type chosen:
        // its time and stalls are those since then.
        if (at != 0 && at != 2) {
            beat.start();
            t.restart();
        }
        shownMs = -1;
        if (at == 1)
            cpuAtChoice = threadCpuMs();
        phases[at].start();
    };
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (at < 0 || !phases[at].done()) {
            if (t.elapsed() > 3600000) {
                failed = true;
                driver.stop();
                window.pressClose();
            }
            return;
        }
        const double ms = at == 2 || shownMs < 0 ? msSince(t) : shownMs;
        std::printf("%.1f %.1f %.1f ", ms, beat.longestMs(), beat.longestEndMs());
        if (at == 2) {
            countGaps = beat.longGaps().size();
            countCpuMs = threadCpuMs() - cpuAtChoice;
        }
        if (at != 1)
            beat.stop();
        next();
    });
    driver.start(5);
    QTimer::singleShot(0, &window, [&] {
        next(); // the first phase is the load run() starts
    });
    t.start();
    beat.start();
    window.run();
    if (failed)
        return 1;
    std::printf("%lld %.0f %d %.1f\n", (long long)countGaps, countCpuMs, window.pageCount(), benchhrf::peakMiB());
    return 0;
}

// Child "close": prints "<ms from the close to the window gone> <page still being
// built at the close: 1/0> <the page at its name afterwards: 1/0>".
int closeChild(const QString& rstPath)
{
    ConsoleRoadDialogs dialogs;
    QWidget mainWindow;
    mainWindow.resize(1366, 768);
    mainWindow.show();
    const QString page = PXUserDefaults::standardUserDefaults()->RSTFolderPath() + QStringLiteral("/PC별 사용현황.html");
    QFile::remove(page);
    auto window = std::make_unique<PXPrintWindowController>(&mainWindow);
    window->setRSTFileName(rstPath);
    bool chosen = false, building = false;
    QElapsedTimer sinceClose;
    QObject::connect(window.get(), &PXPrintWindowController::pageShown, window.get(), [&] {
        if (!chosen || sinceClose.isValid())
            return;
        building = !window->currentPage() || window->currentPage()->fileName != u"PC별 사용현황.html";
        sinceClose.start();
        window->pressClose();
    });
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (chosen || window->isBusy())
            return;
        chosen = true;
        driver.stop();
        window->printTypeComboBox()->setCurrentIndex(1);
        window->selectPrintType(1);
        for (int b = 1; b <= 7; ++b)
            window->checkButton(b)->setChecked(true);
        window->pressCheckBtn(7);
    });
    driver.start(5);
    window->run();
    window.reset();
    if (!sinceClose.isValid())
        return 1;
    std::printf("%.1f %d %d\n", msSince(sinceClose), building ? 1 : 0, QFileInfo::exists(page) ? 1 : 0);
    return 0;
}

QStringList runChild(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return QString::fromLatin1(p.readAllStandardOutput()).simplified().split(u' ', Qt::SkipEmptyParts);
}

// A result of `pcs` PCs with `findings` history rows each over 40 programs, written
// straight into a result file (no per-PC results: 300,000 of them would take hours).
bool writeResult(const QString& path, int pcs, int findings)
{
    FileRST rst;
    const auto add = [&](const char* tag, const QString& line) {
        return rst.getTableByTag(QString::fromLatin1(tag))->add(line, QStringLiteral("\t")) >= 0;
    };
    add("#BASEINFO", QStringLiteral("서울\t본청\t정기\t조사자\t2024-05-01\t보호원\t제조\t중소\t1101111234567\t"
                                    "주식회사\t1234567890\t대표\t7001011234567\t담당\t총무팀\t과장\t4\t"
                                    "02-123-4567\t서울시\t-\t40"));
    for (int s = 0; s < 40; ++s)
        add("#SWLIST", QStringLiteral("%1\t1\t%1\t회사%1\t프로그램 %1\t10,000\t1\t-\t상용\t-\t-\t-\t1").arg(s));
    for (int p = 0; p < pcs; ++p) {
        add("#USERINFO", QStringLiteral("%1\t부서%1\tMAC-%1\t사용자%1\tIntel\tmacOS 13\t0\t10.0.%2.%3\ti7")
                             .arg(p)
                             .arg(p / 256 % 256)
                             .arg(p % 256));
        for (int r = 0; r < findings; ++r)
            add("#PCHISTORY", QStringLiteral("%1\t%2\te\t/\t2024-01-01\tSN-%3\t2024-02-01").arg(p).arg(r % 40).arg(r));
    }
    return rst.saveAsFileName(path, true);
}

// The fields a window child prints, or none when it failed.
QStringList windowRun(const QString& rstPath, const QString& pdf, const QString& option)
{
    const QStringList f = runChild({QStringLiteral("--child"), QStringLiteral("window"), rstPath, pdf, option});
    if (f.size() != 21) {
        std::fprintf(stderr, "window measurement failed\n");
        return {};
    }
    return f;
}

double pdfMb(const QString& pdf)
{
    return double(QFileInfo(pdf).size()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // unless a display was asked for
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        qInstallMessageHandler(quiet);
        const std::string mode = argv[2];
        if (mode == "build")
            return buildChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        if (mode == "console")
            return consoleChild(QString::fromLocal8Bit(argv[3]));
        if (mode == "close")
            return closeChild(QString::fromLocal8Bit(argv[3]));
        if (mode == "window")
        {
            const std::string option = argc > 5 ? argv[5] : "";
            return windowChild(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                               option.rfind("--no-print", 0) != 0, option.find("no-scroll") == std::string::npos);
        }
        return 2;
    }

    int pcs = 1000;
    bool window = true, build = true, print = true;
    QList<int> previews, closes;
    int onePc = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--preview" && i + 1 < argc) {
            for (const QString& n : QString::fromLatin1(argv[++i]).split(u','))
                previews << n.toInt();
        } else if (a == "--close-building" && i + 1 < argc) {
            for (const QString& n : QString::fromLatin1(argv[++i]).split(u','))
                closes << n.toInt();
        } else if (a == "--one-pc" && i + 1 < argc) {
            onePc = std::atoi(argv[++i]);
        } else if (a == "--window-only")
            build = false;
        else if (a == "--build-only")
            window = false;
        else if (a == "--no-print")
            print = false;
        else
            pcs = std::atoi(argv[i]);
    }

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    QElapsedTimer t;
    testsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    for (const int n : previews) {
        const QString path = home.path() + QStringLiteral("/preview.rst");
        t.start();
        if (!writeResult(path, n, 3))
            return 1;
        std::printf("preview of %d PCs with 3 findings each (result made in %.1f s)\n", n, msSince(t) / 1000);
        const QStringList f = runChild({QStringLiteral("--child"), QStringLiteral("console"), path});
        if (f.size() != 19) {
            std::fprintf(stderr, "console-road measurement failed\n");
            return 1;
        }
        std::printf("  %-44s %10s %18s %14s\n", "phase (ms until the sheet is shown)", "ms", "longest stall ms",
                    "(ended at ms)");
        const char* phases[5] = {"read the result, usage by SW", "first sheet of the usage by PC",
                                 "every sheet counted (from the type chosen)", "its last sheet",
                                 "a sheet in the middle"};
        for (int i = 0; i < 5; ++i)
            std::printf("  %-44s %10s %18s %14s\n", phases[i], qPrintable(f[3 * i]), qPrintable(f[3 * i + 1]),
                        qPrintable(f[3 * i + 2]));
        std::printf("  %s sheets; while counting: %s stalls of 50 ms or more, the GUI thread's CPU %s ms; peak memory "
                    "of the window process: %s MiB\n",
                    qPrintable(f[17]), qPrintable(f[15]), qPrintable(f[16]), qPrintable(f[18]));
        QFile::remove(path);
    }
    for (const int n : closes) {
        const QString path = home.path() + QStringLiteral("/close.rst");
        if (!writeResult(path, n, 3))
            return 1;
        const QStringList f = runChild({QStringLiteral("--child"), QStringLiteral("close"), path});
        if (f.size() != 3) {
            std::fprintf(stderr, "close measurement failed\n");
            return 1;
        }
        std::printf("%d PCs, closed at the first sheet of the usage by PC%s: the window gone %s ms after the close; "
                    "the page %s\n",
                    n, f[1] == u"1" ? " (page still being built)" : " (page built already)", qPrintable(f[0]),
                    f[2] == u"1" ? "written all the same" : "not written");
        QFile::remove(path);
    }
    if (onePc > 0) {
        // The yardstick first: the report of `pcs` PCs as below, printed.
        const QString path = home.path() + QStringLiteral("/one.rst");
        if (!writeResult(path, 1, onePc))
            return 1;
        const QString pdf = home.path() + QStringLiteral("/one.pdf");
        const QStringList f = windowRun(path, pdf, QStringLiteral("--print-no-scroll"));
        if (f.isEmpty())
            return 1;
        const double ms = f[15].toDouble();
        std::printf("one PC of %d findings printed: %s pages (%.1f MB) in %.1f s: %.1f pages/s, longest stall %s ms, "
                    "peak %s MiB\n",
                    onePc, qPrintable(f[19]), pdfMb(pdf), ms / 1000, f[19].toDouble() / (ms / 1000), qPrintable(f[16]),
                    qPrintable(f[20]));
        QFile::remove(path);
        QFile::remove(pdf);
    }
    if (!previews.isEmpty() || !closes.isEmpty() || onePc > 0) {
        if (onePc <= 0)
            return 0;
        build = false; // the yardstick report's print below
    }

    // N per-PC results in the per-PC result folder, aggregated into one result.
    PXUserDefaults* settings = PXUserDefaults::standardUserDefaults();
    const QString hrfFolder = settings->HRFFolderPath();
    QDir().mkpath(hrfFolder);
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    std::mt19937 random(20240501);
    QStringList names;
    t.start();
    for (int pc = 0; pc < pcs; ++pc) {
        const QString name = QStringLiteral("pc%1.hrf").arg(pc, 4, 10, QLatin1Char('0'));
        if (!benchhrf::writeHrf(hrfFolder + u'/' + name, pc, products, random))
            return 1;
        names << name;
    }
    FileRST rst;
    if (!rst.addHRFWithArray(names, nullptr))
        return 1;
    const QString rstPath = home.path() + QStringLiteral("/bench.rst");
    if (!rst.saveAsFileName(rstPath, true))
        return 1;
    std::printf("investigation result of %d PCs: %zu programs, %zu history rows (made in %.1f s)\n", pcs,
                rst.m_pSWList.getCount(), rst.m_pPCHistory.getCount(), msSince(t) / 1000);
    const QString folder = settings->RSTFolderPath();
    QDir().mkpath(folder);

    if (build) {
        const QStringList f = runChild({QStringLiteral("--child"), QStringLiteral("build"), rstPath, folder});
        if (f.size() != 8) {
            std::fprintf(stderr, "build measurement failed\n");
            return 1;
        }
        std::printf("reading the result: %s ms\n", qPrintable(f[0]));
        std::printf("%-16s %12s %14s %14s %7s\n", "report", "MB written", "build+save ms", "save alone ms", "ratio");
        const char* names2[2] = {"usage by SW", "usage by PC"};
        for (int r = 0; r < 2; ++r) {
            const double built = f[1 + 3 * r].toDouble(), saved = f[2 + 3 * r].toDouble();
            std::printf("%-16s %12.1f %14.1f %14.1f %6.2fx\n", names2[r], f[3 + 3 * r].toDouble() / 1e6, built, saved,
                        built / saved);
        }
        std::printf("peak memory of the build process: %s MiB\n", qPrintable(f[7]));
    }
    if (window) {
        const QString pdf = home.path() + QStringLiteral("/bench.pdf");
        QStringList args{QStringLiteral("--child"), QStringLiteral("window"), rstPath, pdf};
        if (!print)
            args << QStringLiteral("--no-print");
        const QStringList f = runChild(args);
        if (f.size() != 21) {
            std::fprintf(stderr, "window measurement failed\n");
            return 1;
        }
        std::printf("print window (%s), peak memory %s MiB:\n", qPrintable(QGuiApplication::platformName()),
                    qPrintable(f[20]));
        std::printf("%-52s %10s %18s %14s\n", "phase (ms: until the sheet is shown)", "ms", "longest stall ms",
                    "(ended at ms)");
        const char* phases[5] = {"read the result, first sheet of the usage by SW", "first sheet of the usage by PC",
                                 "its last sheet", "a sheet in the middle", "scroll a sheet down and up 4 times"};
        for (int i = 0; i < 5; ++i)
            std::printf("%-52s %10s %18s %14s\n", phases[i], qPrintable(f[3 * i]), qPrintable(f[3 * i + 1]),
                        qPrintable(f[3 * i + 2]));
        std::printf("%-52s %10s %18s %14s\n",
                    qPrintable(QStringLiteral("print it to PDF (%1 pages, %2 MB)")
                                   .arg(f[19])
                                   .arg(double(QFileInfo(pdf).size()) / 1e6, 0, 'f', 1)),
                    qPrintable(f[15]), qPrintable(f[16]), qPrintable(f[17]));
        std::printf("sheets counted by the preview before printing: %s\n", qPrintable(f[18]));
        if (print && f[15].toDouble() > 0)
            std::printf("printing the report of %d PCs: %.1f pages/s\n", pcs, f[19].toDouble() / (f[15].toDouble() / 1000));
    }
    return 0;
}
