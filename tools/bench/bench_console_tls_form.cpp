// The merged-list form on a merged list of 1,000 PCs (the generated per-PC results of
// BenchHrfPool.h, 300 rows each from a pool of 5,000 programs, merged through FileTLS:
// 300,000 history rows): opened offscreen (or under Xvfb) and written as an investigation
// result with the default ticks, until the result is handed to the tabs; against FileTLS
// opening the same file alone. Each measurement runs in its own process (best of 3 time,
// that process's peak memory). Goals: the form within 2x the plain open, and no stall of
// the GUI thread's 1 ms heartbeat above 100 ms from the open until the hand-over.
#include "BenchChild.h"
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "console/windows/PXTLSFormViewController.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "data/PXUserDefaults.h"
#include "platform/KoreanMacCodec.h"
#include "platform/SettingsDomain.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kPcs = 1000;
constexpr int kRepeats = 3;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

class KeepResult : public PXFormViewControllerDelegate {
public:
    void formViewController_needSave(PXFormViewController*, bool) override {}
    void formViewController_saveWithPath(PXFormViewController*, const std::optional<QString>&) override {}
    void tlsFormViewController(PXFormViewController*, std::unique_ptr<FileRST> r) override { result = std::move(r); }
    std::unique_ptr<FileRST> result;
};

// Made at start-up in the console, not by the form: the settings and the codec's tables.
void warmUp()
{
    PXUserDefaults::standardUserDefaults();
    platform::decodeKoreanMac(platform::encodeKoreanMac(QStringLiteral("가")));
}

int openChild(const QString& path)
{
    warmUp();
    QElapsedTimer t;
    t.start();
    FileTLS tls;
    if (!tls.openWithFileName(path, true))
        return 1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%.3f %.1f %lld %lld\n", ms, benchhrf::peakMiB(), (long long)tls.m_pSWList.getCount(),
                (long long)tls.m_pPCHistory.getCount());
    return 0;
}

int formChild(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    warmUp();
    KeepResult tabs;
    // The console's window is up before any document opens.
    QWidget mainWindow;
    QVBoxLayout* layout = benchchild::showConsoleLikeWindow(mainWindow);
    benchgui::Heartbeat beat;
    beat.start();
    QElapsedTimer t;
    t.start();
    double loadedMs = 0;
    auto* form = new PXTLSFormViewController(path, &mainWindow);
    form->setDelegate(&tabs);
    layout->addWidget(form);
    QObject::connect(form, &PXTLSFormViewController::loaded, [&](bool ok) {
        loadedMs = double(t.nsecsElapsed()) / 1e6;
        if (!ok) {
            app.exit(1);
            return;
        }
        form->writeResult();
    });
    QObject::connect(form, &PXTLSFormViewController::resultHandedOver, [&] { app.quit(); });
    if (app.exec() != 0 || !tabs.result)
        return 1;
    const double totalMs = double(t.nsecsElapsed()) / 1e6;
    beat.stop();
    std::printf("%.3f %.3f %.3f %.1f %lld %lld %.1f\n", totalMs, loadedMs, beat.longestMs(), benchhrf::peakMiB(),
                (long long)tabs.result->m_pSWList.getCount(), (long long)tabs.result->m_pPCHistory.getCount(),
                beat.longestEndMs());
    std::fflush(stdout);
    // Leave without freeing the big tables: that cost comes after the hand-over.
    std::_Exit(0);
}

// The control: the same window and heartbeat while a plain thread opens the list and the
// GUI thread does nothing else; its stalls are the machine's, not the form's.
int idleChild(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    warmUp();
    QWidget mainWindow;
    benchchild::showConsoleLikeWindow(mainWindow);
    benchgui::Heartbeat beat;
    beat.start();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        FileTLS tls;
        tls.openWithFileName(path, true);
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    reader.join();
    beat.stop();
    std::printf("%.3f\n", beat.longestMs());
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::string(argv[1]) == "--child") {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (mode == QLatin1String("form"))
            return formChild(argc, argv, path);
        if (mode == QLatin1String("idle"))
            return idleChild(argc, argv, path);
        QCoreApplication app(argc, argv);
        qInstallMessageHandler(quiet);
        return openChild(path);
    }

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testsupport::usePrivateHome(home.path());
    // No external-address request from the bench's settings.
    platform::SettingsDomain(PXUserDefaults::domainName()).setValue(PXUserDefaults::addressEchoURLKey(), QString());
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    // The per-PC results and the merged list made from them.
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    std::mt19937 random(20240501);
    const QString folder = home.path() + QStringLiteral("/hrf");
    QDir().mkpath(folder);
    QStringList names;
    for (int pc = 0; pc < kPcs; ++pc) {
        names << QStringLiteral("%1/pc%2.hrf").arg(folder).arg(pc, 4, 10, QLatin1Char('0'));
        if (!benchhrf::writeHrf(names.last(), pc, products, random))
            return 1;
    }
    const QString list = home.filePath(QStringLiteral("bench.tls"));
    {
        FileTLS tls;
        if (!tls.addHRF(names, true, nullptr) || !tls.saveAsFileName(list, true))
            return 1;
    }

    double openBest = 1e300, formBest = 1e300, loadedBest = 1e300, stall = 0, openPeak = 0, formPeak = 0;
    double stallEnd = 0, stallLoaded = 0, stallTotal = 0, idleStall = 0;
    QStringList open, form;
    for (int r = 0; r < kRepeats; ++r) {
        open = benchchild::run({QStringLiteral("--child"), QStringLiteral("open"), list});
        form = benchchild::run({QStringLiteral("--child"), QStringLiteral("form"), list});
        const QStringList idle = benchchild::run({QStringLiteral("--child"), QStringLiteral("idle"), list});
        if (idle.size() == 1)
            idleStall = std::max(idleStall, idle[0].toDouble());
        if (open.size() != 4 || form.size() != 7) {
            std::fprintf(stderr, "a measurement failed\n");
            return 1;
        }
        openBest = std::min(openBest, open[0].toDouble());
        openPeak = std::max(openPeak, open[1].toDouble());
        formBest = std::min(formBest, form[0].toDouble());
        loadedBest = std::min(loadedBest, form[1].toDouble());
        if (form[2].toDouble() > stall) {
            stall = form[2].toDouble();
            stallEnd = form[6].toDouble();
            stallLoaded = form[1].toDouble();
            stallTotal = form[0].toDouble();
        }
        formPeak = std::max(formPeak, form[3].toDouble());
    }
    std::printf("merged list of %d PCs: %s programs, %s history rows, %.1f MiB on disk; platform %s\n", kPcs,
                qPrintable(open[2]), qPrintable(open[3]), double(QFileInfo(list).size()) / (1024.0 * 1024.0),
                qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("best of %d, each in its own process:\n", kRepeats);
    std::printf("  FileTLS open alone:                 %9.1f ms  peak %7.1f MiB\n", openBest, openPeak);
    std::printf("  form open until shown:              %9.1f ms\n", loadedBest);
    std::printf("  form open + result handed over:     %9.1f ms  peak %7.1f MiB   ratio %.2fx (goal 2x)\n", formBest,
                formPeak, formBest / openBest);
    std::printf("  result: %s programs, %s history rows; longest GUI stall %.1f ms (goal 100 ms), ending %.0f ms\n"
                "  after the open (that run: shown at %.0f ms, handed over at %.0f ms)\n",
                qPrintable(form[4]), qPrintable(form[5]), stall, stallEnd, stallLoaded, stallTotal);
    std::printf("  control: longest GUI stall of an idle window while a plain thread opens the list: %.1f ms\n",
                idleStall);
    return 0;
}
