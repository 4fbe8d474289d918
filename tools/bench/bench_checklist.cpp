// Opening and saving a main checklist of 20,000 records, against a bare baseline over
// the same bytes: read the file, unscramble it and decode it to text in one piece;
// and encode the same text, scramble it and write it with one plain write. A second
// open baseline leaves the decoding out (read and unscramble only).
// Goals: open within 2x its baseline, save within 4x its baseline.
#include "BenchChecklist.h"
#include "data/CommonLib.h"
#include "data/FileCheckList.h"
#include "platform/KoreanMacCodec.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRecords = 20000;
constexpr int kRounds = 7;

// The key, recovered through the product's scrambler: a zero buffer scrambled is the
// key reversed. The baseline needs it to unscramble without splitting into lines.
QByteArray scramblerKey()
{
    QByteArray zeros(16, '\0');
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(zeros.data()), 16);
    std::reverse(zeros.begin(), zeros.end());
    return zeros;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    QLoggingCategory::setFilterRules(QStringLiteral("scrutor.data.info=false")); // one line per open
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString source = dir.filePath(QStringLiteral("macchecklist.dat"));
    const QString baseTarget = dir.filePath(QStringLiteral("baseline.dat"));
    const QByteArray key = scramblerKey();

    const QString text = benchchecklist::checklistText(kRecords);
    const QByteArray original = benchchecklist::writeScrambled(source, text);
    if (original.isEmpty())
        return 1;

    // The file read whole and unscrambled, as both baselines begin.
    const auto readUnscrambled = [&]() -> std::optional<QByteArray> {
        QFile f(source);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        QByteArray bytes = f.readAll();
        std::reverse(bytes.begin(), bytes.end());
        char* p = bytes.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            p[i] = char(p[i] ^ key[i % 16]);
        return bytes;
    };
    std::vector<double> openTimes, openBase, rawBase, saveTimes, saveBase;
    qsizetype sink = 0;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        // Bare reading: read and unscramble only.
        t.start();
        {
            const std::optional<QByteArray> bytes = readUnscrambled();
            if (!bytes)
                return 1;
            sink += bytes->size();
        }
        rawBase.push_back(t.nsecsElapsed() / 1e6);

        // Baseline open: read, unscramble, decode as one text.
        t.restart();
        {
            const std::optional<QByteArray> bytes = readUnscrambled();
            if (!bytes)
                return 1;
            sink += platform::decodeKoreanMac(*bytes).value_or(QString()).size();
        }
        openBase.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        FileCheckList list;
        if (!list.openWithFileName(source, true) || list.m_pCheckList.getCount() != kRecords)
            return 2;
        openTimes.push_back(t.nsecsElapsed() / 1e6);

        // Baseline save: encode, scramble, one plain write.
        t.restart();
        {
            QByteArray bytes = platform::encodeKoreanMac(text);
            CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(bytes.size()));
            QFile f(baseTarget);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
                return 1;
        }
        saveBase.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        if (!list.save()) // back over the file it read
            return 3;
        saveTimes.push_back(t.nsecsElapsed() / 1e6);
    }

    QFile saved(source);
    const bool same = saved.open(QIODevice::ReadOnly) && saved.readAll() == original;

    const double open = median(openTimes), openB = median(openBase), raw = median(rawBase);
    const double save = median(saveTimes), saveB = median(saveBase);
    std::printf("records: %d, file: %lld bytes, rounds: %d (medians)\n", kRecords,
                static_cast<long long>(QFileInfo(source).size()), kRounds);
    std::printf("open  (openWithFileName:isFullPath:): %8.2f ms\n", open);
    std::printf("  baseline read + unscramble + decode: %8.2f ms   ratio %.2fx (goal 2x)\n", openB, open / openB);
    std::printf("  read + unscramble only:              %8.2f ms   ratio %.2fx\n", raw, open / raw);
    std::printf("save  (save):                          %8.2f ms\n", save);
    std::printf("  baseline encode + scramble + write:  %8.2f ms   ratio %.2fx (goal 4x)\n", saveB, save / saveB);
    std::printf("saved bytes equal the bytes read: %s\n", same ? "yes" : "no");
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
