// Opening and saving a main checklist of 20,000 records, against a bare baseline over
// the same bytes: read the file, unscramble it, decode it to text in one piece and
// cut that into lines;
// and encode the same text, scramble it and write it with one plain write. A second
// open baseline leaves the decoding out (read and unscramble only). The open includes
// the checklist's lookups and freeing the object; every figure runs in its own process.
// Goals: open within 2x its baseline, save within 4x its baseline.
#include "BenchChecklist.h"
#include "data/CommonLib.h"
#include "data/FileCheckList.h"
#include "platform/KoreanMacCodec.h"

#include "BenchDataFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 20000;
constexpr int kRounds = 9;

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One figure in a process of its own: the median of the rounds and the peak resident
// memory. Every timed round ends with its objects freed.
int child(const QString& mode, const QString& source, const QString& target)
{
    std::vector<double> times;
    qsizetype sink = 0;
    QElapsedTimer t;
    std::optional<FileCheckList> kept;
    if (mode == QLatin1String("save")) {
        kept.emplace();
        if (!kept->openWithFileName(source, true))
            return 2;
    }
    const QString text = mode == QLatin1String("savebase") ? benchchecklist::checklistText(kRecords) : QString();
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        if (mode == QLatin1String("raw")) {
            const std::optional<QByteArray> bytes = benchfile::readPlain(source);
            if (!bytes)
                return 1;
            sink += bytes->size();
        } else if (mode == QLatin1String("decode")) {
            const std::optional<QByteArray> bytes = benchfile::readPlain(source);
            if (!bytes)
                return 1;
            const QString text = platform::decodeKoreanMac(*bytes).value_or(QString());
            sink += qsizetype(benchfile::lines(text).size());
        } else if (mode == QLatin1String("open")) {
            FileCheckList list;
            if (!list.openWithFileName(source, true) || list.m_pCheckList.getCount() != kRecords)
                return 2;
            // The lookups are there.
            sink += list.getIdByFileName(QStringLiteral("Photoshop CC 0.app"));
        } else if (mode == QLatin1String("save")) {
            if (!kept->saveAsFileName(target, true))
                return 3;
        } else if (mode == QLatin1String("savebase")) {
            if (!benchfile::writeScrambled(target, text))
                return 1;
        }
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    benchfile::Figures f;
    f.insert(QStringLiteral("ms"), benchfile::median(times));
    f.insert(QStringLiteral("peak"), benchfile::peakMiB());
    f.insert(QStringLiteral("sink"), double(sink % 1000));
    benchfile::printFigures(f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet); // one line per open
    if (argc == 5 && std::string(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString source = dir.filePath(QStringLiteral("macchecklist.dat"));
    const QString saved = dir.filePath(QStringLiteral("saved.dat"));
    const QString baseTarget = dir.filePath(QStringLiteral("baseline.dat"));
    if (!benchfile::writeScrambled(source, benchchecklist::checklistText(kRecords)))
        return 1;

    const char* modes[] = {"raw", "decode", "open", "savebase", "save", "idle"};
    benchfile::Figures f[6];
    for (int m = 0; m < 6; ++m) {
        const QString target = QLatin1String(modes[m]) == QLatin1String("save") ? saved : baseTarget;
        const std::optional<benchfile::Figures> got =
            benchfile::runChild({QLatin1String(modes[m]), source, target});
        if (!got)
            return 1;
        f[m] = *got;
    }
    const bool same = benchfile::bytesOf(saved) == benchfile::bytesOf(source);
    const double raw = f[0].value("ms"), decode = f[1].value("ms"), open = f[2].value("ms");
    const double saveBase = f[3].value("ms"), save = f[4].value("ms");
    std::printf("records: %d, file: %lld bytes, rounds: %d (medians), each figure in its own process\n", kRecords,
                static_cast<long long>(QFileInfo(source).size()), kRounds);
    std::printf("%-52s %9s %10s\n", "", "ms", "peak MiB");
    std::printf("%-52s %9.2f %10.1f\n", "open (lookups and freeing included)", open, f[2].value("peak"));
    std::printf("%-52s %9.2f %10.1f   open/this %.2fx (goal 2x)\n", "  baseline: read + unscramble + decode + split", decode,
                f[1].value("peak"), open / decode);
    std::printf("%-52s %9.2f %10.1f   open/this %.2fx\n", "  read + unscramble only", raw, f[0].value("peak"),
                open / raw);
    std::printf("%-52s %9.2f %10.1f\n", "save (folding, atomic replace)", save, f[4].value("peak"));
    std::printf("%-52s %9.2f %10.1f   save/this %.2fx (goal 4x)\n", "  baseline: encode + scramble + one write",
                saveBase, f[3].value("peak"), save / saveBase);
    std::printf("%-52s %9s %10.1f\n", "idle process", "", f[5].value("peak"));
    std::printf("saved bytes equal the bytes read: %s\n", same ? "yes" : "no");
    std::printf("for comparison, the issue measured before this work (another machine): open 65.5 ms plus as much "
                "again to free it;\n  read + unscramble + split 3.9 ms, with decoding 11.6 ms\n");
    return same ? 0 : 1;
}
