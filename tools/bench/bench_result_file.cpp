// Opening and saving one very large per-PC result: a generated .hrf of 888,000
// software rows (about 200 MB), as a PC full of files gives. The peak resident memory
// of the process, above that of an idle one, is set against the file's size; the
// baseline reads the file whole, unscrambles it, decodes it as one text and cuts it
// into lines and values. Every figure runs in its own process. The saved file must
// equal the file read, byte for byte.
//
// Goal: open and save with a peak, above an idle process, under four times the file.
//
// Usage: bench_result_file [rows]
#include "data/FileHRF.h"

#include "BenchDataFile.h"
#include "BenchHrfPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using benchfile::Figures;

// Builds the file in memory: rows are collected as text, encoded in pieces, and the joined bytes
// are scrambled once and written. The caller's process holds all of it, which does not touch the
// figures because those come from child processes.
bool generate(const QString& path, int rows)
{
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    // The fixed seed makes repeated runs with the same row count draw the same products, so their
    // figures can be compared.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> pick(0, benchhrf::kPool - 1);
    QByteArray bytes;
    QString text = QStringLiteral("#HEADER_START\r\nScrutor2018.5\t20240601_101010\t20240401000000\r\n#HEADER_END\r\n"
                                  "#USERINFO_START\r\n부서\tMAC-BIG\t사용자\tIntel\tmacOS 14\t0\t10.0.0.1\ti7\r\n"
                                  "#USERINFO_END\r\n#SWLIST_START\r\n");
    for (int r = 0; r < rows; ++r) {
        const benchhrf::Product& p = products[std::size_t(pick(random))];
        // A row has 22 values. The three-argument arg() fills its places in one pass, so a percent
        // sign in a product's name is not taken for a place marker. The day stays within 01 to 28:
        // row 30 gives 1 + 30 % 28 = 3, written "03".
        const QStringList row{p.gubun, p.dbId, p.company, p.product, p.version, p.originalFile, p.exeFile,
                              p.dispCompany, p.dispProduct, p.price,
                              QStringLiteral("/Users/사용자/Library/Application Support/%1/Versions/%2/%3")
                                  .arg(p.company, p.version, p.originalFile),
                              QStringLiteral("2024-01-%1 10:00:00").arg(1 + r % 28, 2, 10, QLatin1Char('0')),
                              QStringLiteral("SN-%1").arg(r), p.swType, QStringLiteral("-"), QStringLiteral("-"),
                              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("2024-02-01"),
                              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")};
        text += row.join(u'\t');
        text += QStringLiteral("\r\n");
        // Flushing past 1,048,576 UTF-16 units keeps the text near 2 MiB while the encoded bytes
        // grow. The test comes after a whole row, so no character is cut between two pieces.
        // truncate(0) empties the text but keeps its buffer for the next rows.
        if (text.size() > (1 << 20)) {
            bytes += platform::encodeKoreanMac(text);
            text.truncate(0);
        }
    }
    text += QStringLiteral("#SWLIST_END\r\n");
    bytes += platform::encodeKoreanMac(text);
    // Scrambling waits until the closing marker is in, since it reverses the whole buffer. The
    // length is passed as 32 bits, so the file has to stay below 4 GiB.
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size()));
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs one mode and prints its figures; a nonzero result means that a step failed and no figures
// were printed. "idle" matches neither branch, so it reports the bare process that the other peaks
// are set against.
int child(const QString& mode, const QString& source, const QString& target, int rows)
{
    Figures f;
    QElapsedTimer t;
    t.start();
    if (mode == QLatin1String("baseline")) {
        qsizetype values = 0;
        {
            // The inner block frees the bytes, the text and the values before the total is taken,
            // as the end of hrf's scope does in the other branch.
            const std::optional<QByteArray> plain = benchfile::readPlain(source);
            if (!plain)
                return 1;
            const std::optional<QString> text = platform::decodeKoreanMac(*plain);
            if (!text)
                return 1;
            // The views point into text, which must stay alive and unchanged while they are used.
            // One vector serves all lines, so it need not be allocated anew for each.
            std::vector<QStringView> v;
            for (const QStringView line : benchfile::lines(*text)) {
                benchfile::split(line, v);
                values += qsizetype(v.size());
            }
        }
        f.insert(QStringLiteral("values"), double(values));
    } else if (mode == QLatin1String("open") || mode == QLatin1String("opensave")) {
        FileHRF hrf;
        // The row count is checked as well, so a file that opens with rows missing fails instead
        // of giving a flattering figure.
        if (!hrf.openWithFileName(source, true) || int(hrf.m_pSWList.getCount()) != rows)
            return 1;
        f.insert(QStringLiteral("open"), double(t.nsecsElapsed()) / 1e6);
        if (mode == QLatin1String("opensave")) {
            // A second timer keeps the opening out of the save figure. The total still covers
            // opening, saving and freeing, so it is more than the sum of the two.
            QElapsedTimer s;
            s.start();
            if (!hrf.saveAsFileName(target, true))
                return 1;
            f.insert(QStringLiteral("save"), double(s.nsecsElapsed()) / 1e6);
        }
    }
    f.insert(QStringLiteral("total"), double(t.nsecsElapsed()) / 1e6); // freeing included
    f.insert(QStringLiteral("peak"), benchfile::peakMiB());
    benchfile::printFigures(f);
    return 0;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    // The child form needs exactly four values after "--child": mode, source, target and row
    // count. A mode that writes nothing still gets a target.
    if (argc == 6 && std::string(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                     std::atoi(argv[5]));
    // An argument that is not a number reads as 0 and is raised to one row.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 888000;

    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QString source = dir.filePath(QStringLiteral("big.hrf"));
    const QString saved = dir.filePath(QStringLiteral("saved.hrf"));
    if (!generate(source, rows))
        return 1;
    const double fileMiB = double(QFileInfo(source).size()) / (1024.0 * 1024.0);

    const QString n = QString::number(rows);
    const std::optional<Figures> idle = benchfile::runChild({QStringLiteral("idle"), source, saved, n});
    const std::optional<Figures> baseline = benchfile::runChild({QStringLiteral("baseline"), source, saved, n});
    const std::optional<Figures> open = benchfile::runChild({QStringLiteral("open"), source, saved, n});
    // This is the mode that writes the saved file, so it must have finished before the two files
    // are compared below.
    const std::optional<Figures> openSave = benchfile::runChild({QStringLiteral("opensave"), source, saved, n});
    if (!idle || !baseline || !open || !openSave)
        return 1;
    const bool same = benchfile::bytesOf(saved) == benchfile::bytesOf(source);
    const double idlePeak = idle->value("peak");
    auto line = [&](const char* what, const Figures& f) {
        // With an idle peak of 20 MiB, a peak of 700 MiB and a file of 190.7 MiB, 680 MiB lie
        // above idle, printed as 3.57x.
        const double above = f.value("peak") - idlePeak;
        std::printf("%-44s %10.1f %10.1f %10.1f %8.2fx\n", what, f.value("total"), f.value("peak"), above,
                    above / fileMiB);
    };
    std::printf("per-PC result of %d rows, %.1f MiB; each figure in its own process; an idle one peaks at %.1f MiB\n\n",
                rows, fileMiB, idlePeak);
    std::printf("%-44s %10s %10s %10s %9s\n", "", "total ms", "peak MiB", "above idle", "x file");
    line("baseline: read + unscramble + decode + split", *baseline);
    line("open (freeing included)", *open);
    line("open and save (freeing included)", *openSave);
    std::printf("  of which open %.1f ms, save %.1f ms\n", openSave->value("open"), openSave->value("save"));
    std::printf("saved bytes equal the bytes read: %s\n", same ? "yes" : "NO");
    std::printf("goal: open and save with a peak above idle under 4x the file: %.2fx\n",
                (openSave->value("peak") - idlePeak) / fileMiB);
    std::printf("for comparison, the issue measured before this work: a peak of 2.4 GB (twelve times the file)\n");
    // The exit status depends on the byte comparison; a missed memory goal is only visible in the
    // printed factor.
    return same ? 0 : 1;
}
