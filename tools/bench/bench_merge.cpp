// Merging per-PC results into a merged list and saving it: N generated .hrf files of
// 300 software rows each, drawn from a shared pool of 5,000 products so that rows
// repeat across PCs, for N = 1,000 and 10,000. The project merges with
// addHRF:isFullPath:FileFramework: and saves with saveAsFileName:isFullPath:. The
// baseline, written here, is a straight program doing the same work: it reads each
// file whole, unscrambles and decodes it, applies the merged list's rules with a hash
// index of the programs, builds the whole text, encodes and scrambles it and writes it
// with one write. Both files must be equal byte for byte. Every measurement runs in a
// process of its own, so its peak resident memory is its own.
//
// Goals: merge and save 1,000 results within 2x of the baseline; 10,000 results under
// 1 GiB peak; time per result at 10,000 within 1.2x of that at 1,000.
//
// Usage: bench_merge [repeats] [largest N]; SCRUTOR_BENCH_HRF_DIR names a folder that
// keeps the generated files between runs (generated when missing).
#include "data/FileHRF.h"
#include "data/FileTLS.h"

#include "BenchDataFile.h"
#include "BenchHrfPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace {

using benchfile::Figures;

QStringList namesOf(const QString& folder, int n)
{
    QStringList names;
    for (int pc = 0; pc < n; ++pc)
        names.append(QStringLiteral("%1/pc%2.hrf").arg(folder).arg(pc, 5, 10, QLatin1Char('0')));
    return names;
}

// ---- the baseline: the merged list's rules over the raw records ------------------------

// Appends the values joined by TAB, then CR LF.
void appendLine(QString& out, std::initializer_list<QStringView> values)
{
    bool first = true;
    for (const QStringView v : values) {
        if (!first)
            out += u'\t';
        out += v;
        first = false;
    }
    out += QLatin1String("\r\n");
}

struct Program {
    std::vector<QString> values; // the twelve columns; INSTALL_CNT is `count`
    qint64 count = 1;
};

bool baselineMerge(const QStringList& names, const QString& out, double& mergeMs, double& saveMs)
{
    QElapsedTimer t;
    t.start();
    std::vector<Program> programs;
    QHash<QString, qsizetype> index; // GUBUN, DISP_COMPANY and DISP_PRODUCT -> program
    QString users, history, keys;
    std::vector<QStringView> v;
    qint64 userId = 0;
    QString key;
    for (const QString& name : names) {
        const std::optional<QByteArray> plain = benchfile::readPlain(name);
        if (!plain)
            return false;
        const std::optional<QString> text = platform::decodeKoreanMac(*plain);
        if (!text)
            return false;
        const std::vector<QStringView> lines = benchfile::lines(*text);
        auto section = [&](QStringView tag, qsizetype& from, qsizetype& to) {
            from = to = -1;
            for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
                if (lines[i].startsWith(tag) && lines[i] == tag.toString() + QStringLiteral("_START"))
                    from = i;
                else if (lines[i].startsWith(tag) && lines[i] == tag.toString() + QStringLiteral("_END"))
                    to = i;
            }
            return from >= 0 && from < to;
        };
        qsizetype uFrom, uTo, sFrom, sTo;
        if (!section(u"#USERINFO", uFrom, uTo) || !section(u"#SWLIST", sFrom, sTo) || uTo - uFrom < 2)
            return false;
        const QString id = QString::number(userId++);
        appendLine(users, {id, lines[std::size_t(uTo - 1)]});
        for (qsizetype i = sFrom + 1; i < sTo; ++i) {
            benchfile::split(lines[std::size_t(i)], v);
            if (v.size() != 22)
                continue;
            // GUBUN 0, DB_ID 1, COMPANY 2, PRODUCT 3, VERSION 4, ORIGINAL_FILE 5, EXE_FILE 6,
            // DISP_COMPANY 7, DISP_PRODUCT 8, PRICE 9, PATH 10, CREATE_DATE 11, SERIAL_NO 12,
            // SW_TYPE 13, ..., INSTALL_DATE 18
            key.truncate(0);
            key.append(v[0]).append(u'\x1f').append(v[7]).append(u'\x1f').append(v[8]);
            qsizetype p = index.value(key, -1);
            if (p >= 0) {
                ++programs[std::size_t(p)].count;
            } else {
                p = qsizetype(programs.size());
                index.insert(key, p);
                programs.push_back({{QString::number(p), v[0].toString(), v[1].toString(), v[7].toString(),
                                     v[8].toString(), v[9].toString(), QString(), v[2].toString(), v[13].toString(),
                                     v[3].toString(), v[5].toString(), v[4].toString()},
                                    1});
                if (v[0] == u"2")
                    appendLine(keys, {v[2], v[3], v[4], v[5], v[6]});
            }
            appendLine(history, {id, programs[std::size_t(p)].values[0], v[6], v[10], v[11], v[12], v[18]});
        }
    }
    mergeMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    // The whole file encoded into one buffer, section by section, then scrambled and
    // written with one write.
    QByteArray bytes;
    bytes.reserve(2 * (users.size() + history.size() + keys.size() + qsizetype(programs.size()) * 80) + 256);
    // Encoded a slice at a time (slices end at line ends), so no temporary is large.
    auto encode = [&](QStringView text) {
        while (!text.isEmpty()) {
            qsizetype cut = text.size() <= (1 << 20) ? text.size() : text.indexOf(u'\n', 1 << 20) + 1;
            if (cut <= 0)
                cut = text.size();
            bytes += platform::encodeKoreanMac(QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), cut));
            text = text.mid(cut);
        }
    };
    encode(u"#HEADER_START\r\n#HEADER_END\r\n#USERINFO_START\r\n");
    encode(users);
    encode(u"#USERINFO_END\r\n#SWLIST_START\r\n");
    QString line;
    for (Program& p : programs) {
        p.values[6] = QString::number(p.count);
        line.truncate(0);
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            if (i > 0)
                line += u'\t';
            line += p.values[i];
        }
        line += QLatin1String("\r\n");
        encode(line);
    }
    encode(u"#SWLIST_END\r\n#PCHISTORY_START\r\n");
    encode(history);
    encode(u"#PCHISTORY_END\r\n#KEYLIST_START\r\n");
    encode(keys);
    encode(u"#KEYLIST_END\r\n");
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size()));
    QFile f(out);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    saveMs = double(t.nsecsElapsed()) / 1e6;
    return ok;
}

// ---- one measurement in a fresh process ----------------------------------------------

int child(const QString& mode, int n, const QString& folder, const QString& out)
{
    const QStringList names = namesOf(folder, n);
    Figures f;
    QElapsedTimer t;
    t.start();
    if (mode == QLatin1String("merge")) {
        double mergeMs = 0, saveMs = 0;
        {
            FileTLS tls;
            if (!tls.addHRF(names, true, nullptr) || !tls.skippedFiles().isEmpty())
                return 1;
            mergeMs = double(t.nsecsElapsed()) / 1e6;
            f.insert(QStringLiteral("programs"), double(tls.m_pSWList.getCount()));
            f.insert(QStringLiteral("history"), double(tls.m_pPCHistory.getCount()));
            QElapsedTimer s;
            s.start();
            if (!tls.saveAsFileName(out, true))
                return 1;
            saveMs = double(s.nsecsElapsed()) / 1e6;
        }
        f.insert(QStringLiteral("merge"), mergeMs);
        f.insert(QStringLiteral("save"), saveMs);
    } else if (mode == QLatin1String("baseline")) {
        double mergeMs = 0, saveMs = 0;
        if (!baselineMerge(names, out, mergeMs, saveMs))
            return 1;
        f.insert(QStringLiteral("merge"), mergeMs);
        f.insert(QStringLiteral("save"), saveMs);
    } else if (mode == QLatin1String("open")) {
        qsizetype rows = 0;
        for (const QString& name : names) {
            FileHRF hrf;
            if (!hrf.openWithFileName(name, true))
                return 1;
            rows += qsizetype(hrf.m_pSWList.getCount());
        }
        f.insert(QStringLiteral("rows"), double(rows));
    }
    f.insert(QStringLiteral("total"), double(t.nsecsElapsed()) / 1e6); // freeing included
    f.insert(QStringLiteral("peak"), benchfile::peakMiB());
    benchfile::printFigures(f);
    return 0;
}

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

bool generate(const QString& folder, int n)
{
    QDir().mkpath(folder);
    if (QFileInfo::exists(namesOf(folder, n).constLast()))
        return true;
    std::printf("generating %d per-PC results in %s ...\n", n, qPrintable(folder));
    std::fflush(stdout);
    const std::vector<benchhrf::Product> products = benchhrf::pool();
    std::mt19937 random(20240501);
    const QStringList names = namesOf(folder, n);
    for (int pc = 0; pc < n; ++pc) {
        if (!benchhrf::writeHrf(names.at(pc), pc, products, random)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(names.at(pc)));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        qInstallMessageHandler(quiet);
        return child(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]),
                     QString::fromLocal8Bit(argv[5]));
    }
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int largest = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 10000;

    // A private home, so the settings and folders the data layer touches are the bench's own.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8().constData(), 1);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    const QByteArray kept = qgetenv("SCRUTOR_BENCH_HRF_DIR");
    const QString folder = kept.isEmpty() ? home.path() + QStringLiteral("/hrf") : QString::fromLocal8Bit(kept);
    if (!generate(folder, largest))
        return 1;

    const int sizes[] = {1000, largest};
    Figures project[2], baseline[2], open[2];
    bool same[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const int n = sizes[i];
        const int runs = n > 1000 ? 1 : repeats;
        const QString projectOut = home.path() + QStringLiteral("/project-%1.tls").arg(n);
        const QString baselineOut = home.path() + QStringLiteral("/baseline-%1.tls").arg(n);
        for (int r = 0; r < runs; ++r) {
            // Interleaved, best total of each, so a busy moment hits all alike.
            for (const char* mode : {"baseline", "merge", "open"}) {
                const QString out = QLatin1String(mode) == QLatin1String("baseline") ? baselineOut : projectOut;
                const std::optional<Figures> f =
                    benchfile::runChild({QLatin1String(mode), QString::number(n), folder, out});
                if (!f)
                    return 1;
                Figures& best = QLatin1String(mode) == QLatin1String("baseline") ? baseline[i]
                    : QLatin1String(mode) == QLatin1String("merge")              ? project[i]
                                                                                 : open[i];
                if (best.isEmpty() || f->value(QStringLiteral("total")) < best.value(QStringLiteral("total")))
                    best = *f;
            }
        }
        same[i] = benchfile::bytesOf(projectOut) == benchfile::bytesOf(baselineOut);
        QFile::remove(projectOut);
        QFile::remove(baselineOut);
    }
    const std::optional<Figures> idle = benchfile::runChild({QStringLiteral("idle"), QStringLiteral("0"), folder, QString()});

    std::printf("\nmerge and save of N per-PC results (%d rows each, pool of %d products); best of %d runs at "
                "1,000, one at %d;\neach figure in its own process (peak resident memory of that process; an "
                "idle one peaks at %.1f MiB)\n\n",
                benchhrf::kRowsPerPc, benchhrf::kPool, repeats, largest, idle ? idle->value("peak") : 0.0);
    std::printf("%7s | %9s %9s %9s %8s %9s | %9s %9s %9s %9s | %6s | %5s | %9s %9s\n", "N", "merge ms", "save ms",
                "total ms", "ms/PC", "peak MiB", "base mrg", "base sav", "base tot", "base MiB", "ratio", "equal",
                "open ms", "open MiB");
    for (int i = 0; i < 2; ++i) {
        const Figures& p = project[i];
        const Figures& b = baseline[i];
        const double total = p.value("total");
        std::printf("%7d | %9.1f %9.1f %9.1f %8.3f %9.1f | %9.1f %9.1f %9.1f %9.1f | %5.2fx | %5s | %9.1f %9.1f\n",
                    sizes[i], p.value("merge"), p.value("save"), total, total / sizes[i], p.value("peak"),
                    b.value("merge"), b.value("save"), b.value("total"), b.value("peak"), total / b.value("total"),
                    same[i] ? "yes" : "NO", open[i].value("total"), open[i].value("peak"));
    }
    const double perPc1k = project[0].value("total") / sizes[0];
    const double perPcMax = project[1].value("total") / sizes[1];
    std::printf("\ngoals: 1,000 merged and saved within 2x of the baseline: %.2fx; %d under 1024 MiB peak: %.1f MiB;\n"
                "       time per result at %d within 1.2x of that at 1,000: %.2fx\n",
                project[0].value("total") / baseline[0].value("total"), largest, project[1].value("peak"), largest,
                perPcMax / perPc1k);
    std::printf("for comparison, the figures the issue measured before this work (another machine):\n"
                "  1,000: 2.98 s wall (merge 1.76 s, save 0.74 s), 254 MiB; a plain program 0.63 s, 87 MiB\n"
                "  10,000: 30.4 s wall (save about 7 s), 2.31 GiB; a plain program 6.5 s, 0.80 GiB\n");
    return same[0] && same[1] ? 0 : 1;
}
