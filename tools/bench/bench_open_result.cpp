// Opening a result file in the agent's main window against reading the same file
// through FileHRF alone: a realistic result of 20,000 rows and two of about 200 MB, one
// whose paths repeat and one with a path per row.
// Each figure comes from its own process (the program runs itself again), so each
// peak resident memory is that of one open; an idle agent window gives the base.
//
//   bench_open_result [rows=20000] [bigMB=200] [rounds=3]
//   bench_open_result --child window|filehrf <file>   (one open, figures on one line)
//
// The window runs offscreen unless QT_QPA_PLATFORM says otherwise (xvfb-run with
// QT_QPA_PLATFORM=xcb). While the file opens, a 1 ms timer on the GUI thread records
// the longest gap between two turns of its event loop.
// Goals: no GUI stall over 100 ms; peak above an idle process under four times the
// file's size.
#include "BenchDialogs.h"
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "agent/windows/PXAppDelegate.h"
#include "agent/windows/PXResultWindowController.h"
#include "data/CommonLib.h"
#include "data/FileHRF.h"
#include "data/PXUserDefaults.h"
#include "platform/KoreanMacCodec.h"
#include "platform/SettingsDomain.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

namespace {

// One "#SWLIST" row as the agent writes it (22 values), drawn from the shared pool.
// With `distinctPath` every row has a path of its own, as a real result has.
QString rowText(int r, const benchhrf::Product& p, bool distinctPath)
{
    const QString path = distinctPath ? QStringLiteral("/Users/kim/Projects/%1/%2/%3")
                                            .arg(r / 1000, 4, 10, QLatin1Char('0'))
                                            .arg(r)
                                            .arg(p.originalFile)
                                      : QStringLiteral("/Applications/%1").arg(p.originalFile);
    return QStringList{p.gubun, p.dbId, p.company, p.product, p.version, p.originalFile, p.exeFile, p.dispCompany,
                       p.dispProduct, p.price, path,
                       QStringLiteral("2024-01-%1").arg(1 + r % 28, 2, 10, QLatin1Char('0')),
                       QStringLiteral("SN-%1").arg(r), p.swType, QStringLiteral("-"), QStringLiteral("-"),
                       QStringLiteral("-"), r == 0 ? QStringLiteral("OS") : QStringLiteral("-"), QStringLiteral("-"),
                       QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}
        .join(u'\t');
}

// Writes a result file of `rows` rows (or, with rows < 0, of at least `bytes` bytes)
// without holding it in memory: the text is encoded piece by piece into a plain file,
// then scrambled from its end in pieces that start at multiples of 16 (the scrambler
// XORs byte i with key byte i mod 16 and reverses the whole buffer). Answers the rows.
qint64 writeResultFile(const QString& path, qint64 rows, qint64 bytes, bool distinctPaths = false)
{
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, benchhrf::kPool - 1);
    QFile plain(path + QStringLiteral(".plain"));
    if (!plain.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QString text = QStringLiteral("#HEADER_START\r\nScrutor2018.5\t20240501_101010\t20240401000000\r\n#HEADER_END\r\n"
                                  "#USERINFO_START\r\n부서\tMAC-1\t사용자\tIntel\tmacOS 14\t1\t10.0.0.1<br>\ti7\r\n"
                                  "#USERINFO_END\r\n#SWLIST_START\r\n");
    qint64 written = 0;
    qint64 r = 0;
    for (; rows >= 0 ? r < rows : written < bytes; ++r) {
        text += rowText(int(r), products[size_t(pick(random))], distinctPaths) + QStringLiteral("\r\n");
        if (text.size() > (1 << 20)) {
            written += plain.write(platform::encodeKoreanMac(text));
            text.clear();
        }
    }
    text += QStringLiteral("#SWLIST_END\r\n");
    plain.write(platform::encodeKoreanMac(text));
    plain.close();

    if (!plain.open(QIODevice::ReadOnly))
        return -1;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    constexpr qint64 kPiece = 16 * 65536;
    const qint64 size = plain.size();
    for (qint64 start = (size - 1) / kPiece * kPiece; start >= 0; start -= kPiece) {
        plain.seek(start);
        QByteArray piece = plain.read(qMin(kPiece, size - start));
        CommonLib::Encrypt(reinterpret_cast<unsigned char*>(piece.data()), uint32_t(piece.size()));
        out.write(piece);
    }
    plain.remove();
    return r;
}

void quietLogs()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
}

// ---- the child processes ----------------------------------------------------------------

// FileHRF alone: open the file and keep its tables until the figures are taken.
int childFileHrf(const QString& file)
{
    quietLogs();
    QElapsedTimer t;
    t.start();
    FileHRF hrf;
    if (!hrf.openWithFileName(file, true))
        return 2;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%.1f %.1f 0 %lld\n", ms, benchhrf::peakMiB(), static_cast<long long>(hrf.m_pSWList.getCount()));
    return 0;
}

// The agent's main window, launched; with a file, opened through the file menu's
// operation until its rows are in the table and painted.
int childWindow(const QString& file)
{
    quietLogs();
    benchgui::QuietDialogs dialogs;
    platform::ui::setDialogService(&dialogs);
    PXAppDelegateServices services;
    services.launchCheck = [] { return platform::LaunchCheck::Go; };
    services.exit = [](int) {};
    services.openDownloader = [] {};
    services.checklistDateUrl = [](const QString&) { return QUrl(QStringLiteral("http://127.0.0.1:1/")); };
    PXAppDelegate d({}, services);
    if (!d.applicationDidFinishLaunching())
        return 2;
    {
        QEventLoop settle;
        QTimer::singleShot(200, &settle, &QEventLoop::quit);
        settle.exec();
    }
    if (file.isEmpty()) {
        std::printf("0 %.1f 0 0\n", benchhrf::peakMiB());
        return 0;
    }
    QEventLoop loop;
    bool opened = false;
    double openedPeak = 0;
    QElapsedTimer t;
    double ms = 0;
    QObject::connect(&d, &PXAppDelegate::resultFileOpened, &loop, [&](bool ok) {
        ms = double(t.nsecsElapsed()) / 1e6;
        openedPeak = benchhrf::peakMiB();
        opened = ok;
        loop.quit();
    });
    benchgui::Heartbeat beat;
    t.start();
    beat.start();
    d.openTheHrfFile(file);
    loop.exec();
    // The table lays out and paints its rows.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    beat.stop();
    platform::ui::setDialogService(nullptr);
    if (!opened)
        return 3;
    // Where the long gaps lie against the moment the rows were handed over.
    if (qEnvironmentVariableIsSet("SCRUTOR_BENCH_GAPS")) {
        std::fprintf(stderr, "opened at %.1f ms (peak then %.1f MiB); gaps of 50 ms or more:", ms, openedPeak);
        for (const auto& [length, end] : beat.longGaps())
            std::fprintf(stderr, " %.1f ms ending at %.1f ms;", length, end);
        std::fprintf(stderr, "\n");
    }
    std::printf("%.1f %.1f %.1f %lld\n", ms, benchhrf::peakMiB(), beat.longestMs(),
                static_cast<long long>(d.resultWindowController()->resultArray().size()));
    return 0;
}

// ---- the parent -------------------------------------------------------------------------

struct Figures {
    double ms = 0;
    double peakMiB = 0;
    double stallMs = 0;
    qint64 rows = 0;
};

std::optional<Figures> runChild(const QString& mode, const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, file});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed (%d)\n", qPrintable(mode), p.exitCode());
        return std::nullopt;
    }
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 4)
        return std::nullopt;
    return Figures{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), f[3].toLongLong()};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 3 && QByteArray(argv[1]) == "--child") {
        // The parent's private home (inherited through the environment).
        QApplication app(argc, argv);
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString file = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        return mode == QLatin1String("filehrf") ? childFileHrf(file) : childWindow(file);
    }

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    testsupport::usePrivateHome(home.path());
    QApplication app(argc, argv);
    quietLogs();
    // No address lookup leaves the machine.
    platform::SettingsDomain(PXUserDefaults::domainName()).setValue(PXUserDefaults::addressEchoURLKey(), QString());
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 20000;
    const qint64 bigMB = argc > 2 ? std::atoll(argv[2]) : 200;
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);

    // SCRUTOR_BENCH_DIR keeps the files there (to profile one open with
    // "bench_open_result --child window <file>").
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("SCRUTOR_BENCH_DIR");
    const QDir dir(keep.isEmpty() ? temporary.path() : keep);
    struct Input {
        QString name;
        QString path;
        qint64 rows;
    };
    std::vector<Input> inputs;
    QElapsedTimer t;
    t.start();
    inputs.push_back({QStringLiteral("%1 rows").arg(rows), dir.filePath(QStringLiteral("realistic.hrf")), 0});
    inputs.back().rows = writeResultFile(inputs.back().path, rows, 0);
    if (bigMB > 0) {
        inputs.push_back({QStringLiteral("%1 MB").arg(bigMB), dir.filePath(QStringLiteral("large.hrf")), 0});
        inputs.back().rows = writeResultFile(inputs.back().path, -1, bigMB * 1000 * 1000);
        inputs.push_back(
            {QStringLiteral("%1 MB, a path per row").arg(bigMB), dir.filePath(QStringLiteral("distinct.hrf")), 0});
        inputs.back().rows = writeResultFile(inputs.back().path, -1, bigMB * 1000 * 1000, true);
    }
    for (const Input& in : inputs) {
        if (in.rows <= 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(in.path));
            return 1;
        }
    }
    std::printf("files written in %.1f s; QT_QPA_PLATFORM=%s; %d rounds, medians; each figure in its own process\n",
                double(t.elapsed()) / 1000, qgetenv("QT_QPA_PLATFORM").constData(), rounds);

    std::vector<double> idle;
    for (int r = 0; r < rounds; ++r) {
        if (const auto f = runChild(QStringLiteral("window"), QString()))
            idle.push_back(f->peakMiB);
    }
    const double idleMiB = median(idle);
    std::printf("idle agent window: peak %.1f MiB\n", idleMiB);

    for (const Input& in : inputs) {
        const double fileMiB = double(QFileInfo(in.path).size()) / (1024.0 * 1024.0);
        std::vector<double> hrfMs, hrfPeak, winMs, winPeak, winStall;
        qint64 shown = 0;
        for (int r = 0; r < rounds; ++r) {
            const auto a = runChild(QStringLiteral("filehrf"), in.path);
            const auto b = runChild(QStringLiteral("window"), in.path);
            if (!a || !b)
                return 1;
            hrfMs.push_back(a->ms);
            hrfPeak.push_back(a->peakMiB);
            winMs.push_back(b->ms);
            winPeak.push_back(b->peakMiB);
            winStall.push_back(b->stallMs);
            shown = b->rows;
        }
        std::printf("\n%s: %lld rows, %.1f MiB file\n", qPrintable(in.name), static_cast<long long>(in.rows), fileMiB);
        std::printf("  FileHRF alone (baseline)    %8.0f ms   peak %7.1f MiB (%.1fx the file)\n", median(hrfMs),
                    median(hrfPeak), median(hrfPeak) / fileMiB);
        std::printf("  open in the window          %8.0f ms   peak %7.1f MiB (%.1f MiB above idle = %.1fx the file; "
                    "goal under 4x)   longest GUI stall %.1f ms worst round (goal under 100 ms); %lld rows in the table\n",
                    median(winMs), median(winPeak), median(winPeak) - idleMiB, (median(winPeak) - idleMiB) / fileMiB,
                    *std::max_element(winStall.begin(), winStall.end()), static_cast<long long>(shown));
    }
    return 0;
}
