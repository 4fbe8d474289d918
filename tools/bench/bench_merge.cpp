// Merging per-PC results into one merged list: N generated .hrf files of 300 software
// rows each, drawn from a shared pool of 5,000 products so that rows repeat across
// PCs, for N = 250, 500 and 1,000. Prints the time to open the same N files, the time
// the reader as it was before took for them (kept below as the yardstick: POCO's
// conversion one character at a time, a string per line, QString::split per record),
// the merge time and the peak memory of each; every measurement runs in a fresh process.
// Goals: opening 1,000 files at least 4x faster than before, merging 1,000 files under
// 1.5 s, and merge time growing no faster than linearly in N.
#include "data/CommonLib.h"
#include "data/FileHRF.h"
#include "data/FileTLS.h"

#include "support/PocoMacKorean.h"
#include "BenchHrfPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int kRepeats = 5;
using benchhrf::kPool;
using benchhrf::kRowsPerPc;
using benchhrf::Product;

// ---- the reader as it was before, the yardstick of the open figures ----------------

QByteArray scramblerKey()
{
    QByteArray zeros(16, '\0');
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(zeros.data()), 16);
    std::reverse(zeros.begin(), zeros.end());
    return zeros;
}

bool readLinesAsBefore(const QString& path, QStringList& lines)
{
    static const QByteArray key = scramblerKey();
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        std::fclose(file);
        return false;
    }
    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    const bool whole = std::fread(data.data(), 1, std::size_t(data.size()), file) == std::size_t(data.size());
    std::fclose(file);
    if (!whole)
        return false;
    std::reverse(data.begin(), data.end());
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % 16]);
    QByteArray line;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\0')
            break;
        if (c == '\r') {
            if (i + 1 >= data.size())
                break;
            ++i;
            if (data[i] != '\n')
                continue;
        } else if (c != '\n') {
            line += c;
            continue;
        }
        if (const auto text = testsupport::pocoDecode(line))
            lines.append(*text);
        line.clear();
    }
    return true;
}

bool openAsBefore(const QString& path, FileHRF& hrf)
{
    QStringList lines;
    if (!readLinesAsBefore(path, lines))
        return false;
    Table* const tables[] = {&hrf.m_pHeader, &hrf.m_pUserInfo, &hrf.m_pSWList};
    for (Table* t : tables) {
        const QString start = t->getTag() + QStringLiteral("_START"), end = t->getTag() + QStringLiteral("_END");
        t->setStartPosition(int32_t(lines.lastIndexOf(start)));
        t->setEndPosition(int32_t(lines.lastIndexOf(end)));
        if (t->getStartPosition() < 0 || t->getStartPosition() >= t->getEndPosition())
            return false;
    }
    for (Table* t : tables) {
        for (int32_t i = t->getStartPosition() + 1; i < t->getEndPosition(); ++i) {
            QStringList record = lines.at(i).split(QStringLiteral("\t"), Qt::KeepEmptyParts);
            if (auto* multi = dynamic_cast<TableMulti*>(t)) {
                if (record.size() == multi->m_arrField().size())
                    multi->m_arrData().append(std::move(record));
            } else {
                t->add(record);
            }
        }
    }
    return true;
}

// Child: one measurement in a fresh process, so each peak is its own. Prints
// "<ms> <peak MiB> <programs> <history rows>".
int child(const QString& mode, int n, const QString& folder)
{
    QStringList names;
    for (int pc = 0; pc < n; ++pc)
        names.append(QStringLiteral("%1/pc%2.hrf").arg(folder).arg(pc, 4, 10, QLatin1Char('0')));
    qsizetype programs = 0, history = 0;
    QElapsedTimer timer;
    timer.start();
    if (mode == QLatin1String("open")) {
        for (const QString& name : names) {
            FileHRF hrf;
            if (!hrf.openWithFileName(name, true))
                return 1;
            programs += qsizetype(hrf.m_pSWList.getCount());
        }
    } else if (mode == QLatin1String("before")) {
        for (const QString& name : names) {
            FileHRF hrf;
            if (!openAsBefore(name, hrf))
                return 1;
            programs += qsizetype(hrf.m_pSWList.getCount());
        }
    } else if (mode == QLatin1String("merge")) {
        FileTLS tls;
        if (!tls.addHRF(names, true, nullptr) || !tls.skippedFiles().isEmpty())
            return 1;
        programs = qsizetype(tls.m_pSWList.getCount());
        history = qsizetype(tls.m_pPCHistory.getCount());
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%.3f %.1f %lld %lld\n", ms, benchhrf::peakMiB(), (long long)programs, (long long)history);
    return 0;
}

struct Figures {
    double ms = 1e300;
    double peak = 0;
    long long programs = 0;
    long long history = 0;
};

bool measure(const QString& mode, int n, const QString& folder, Figures& best)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), mode, QString::number(n), folder});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return false;
    const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    if (f.size() != 4)
        return false;
    best.ms = std::min(best.ms, f.at(0).toDouble());
    best.peak = std::max(best.peak, f.at(1).toDouble());
    best.programs = f.at(2).toLongLong();
    best.history = f.at(3).toLongLong();
    return true;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        qInstallMessageHandler(quiet);
        return child(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
    }

    // A private home, so the settings and folders the data layer touches are the bench's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    // Every open is logged in both measurements; leave the terminal out of the timing.
    qInstallMessageHandler(quiet);

    const std::vector<Product> products = benchhrf::pool();
    std::mt19937 random(20240501);
    const QString folder = home.path() + QStringLiteral("/hrf");
    QDir().mkpath(folder);
    for (int pc = 0; pc < 1000; ++pc) {
        const QString path = QStringLiteral("%1/pc%2.hrf").arg(folder).arg(pc, 4, 10, QLatin1Char('0'));
        if (!benchhrf::writeHrf(path, pc, products, random)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    // Repeats interleaved over N, best time of each, so a busy moment hits all alike.
    const int sizes[] = {250, 500, 1000};
    Figures before[3], open[3], merge[3], idle;
    for (int r = 0; r < kRepeats; ++r) {
        for (int i = 0; i < 3; ++i) {
            if (!measure(QStringLiteral("before"), sizes[i], folder, before[i]) ||
                !measure(QStringLiteral("open"), sizes[i], folder, open[i]) ||
                !measure(QStringLiteral("merge"), sizes[i], folder, merge[i])) {
                std::fprintf(stderr, "measurement failed\n");
                return 1;
            }
        }
    }
    measure(QStringLiteral("idle"), 0, folder, idle);

    std::printf("merge of N per-PC results (%d rows each, pool of %d products), best of %d runs,\n"
                "each in its own process (peak memory of that process; an idle one peaks at %.1f MiB)\n",
                kRowsPerPc, kPool, kRepeats, idle.peak);
    std::printf("%6s %11s %9s %8s %10s %7s %12s %10s %10s %9s %9s\n", "N", "before ms", "open ms", "faster",
                "merge ms", "ratio", "merge ms/PC", "open MiB", "merge MiB", "programs", "history");
    for (int i = 0; i < 3; ++i) {
        if (before[i].programs != open[i].programs) {
            std::fprintf(stderr, "the two readers disagree\n");
            return 1;
        }
        std::printf("%6d %11.1f %9.1f %7.2fx %10.1f %7.2f %12.3f %10.1f %10.1f %9lld %9lld\n", sizes[i], before[i].ms,
                    open[i].ms, before[i].ms / open[i].ms, merge[i].ms, merge[i].ms / open[i].ms, merge[i].ms / sizes[i],
                    open[i].peak, merge[i].peak, merge[i].programs, merge[i].history);
    }
    std::printf("goals at N = 1000: open at least 4x faster than before (%.2fx), merge under 1500 ms (%.1f ms)\n",
                before[2].ms / open[2].ms, merge[2].ms);
    std::printf("merge time scaling: 500/250 = %.2f (linear 2.00), 1000/250 = %.2f (linear 4.00)\n",
                merge[1].ms / merge[0].ms, merge[2].ms / merge[0].ms);
    std::printf("open time scaling:  500/250 = %.2f, 1000/250 = %.2f\n", open[1].ms / open[0].ms,
                open[2].ms / open[0].ms);
    return 0;
}
