// Accent folding over a reference database of 20,000 records (mostly ASCII and
// Hangul, a few accented names), against a straightforward baseline that normalises
// each text and runs every rule as a case-insensitive replace.
#include "data/CommonLib.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

QStringList records()
{
    const QStringList pool = {
        QStringLiteral("Adobe Systems\tPhotoshop CC 2019\t20.0.1\tAdobe Photoshop CC 2019.app"),
        QStringLiteral("한글과컴퓨터\t한컴오피스 2020\t11.0\tHancom Office HWP.app"),
        QStringLiteral("Microsoft\tMicrosoft Word\t16.78\tMicrosoft Word.app\t0\t149000"),
        QStringLiteral("Société Générale\tCrème Brûlée Studio\t1.2\tCreme.app"),
        QStringLiteral("Apple\tFinal Cut Pro\t10.6.5\tFinal Cut Pro.app\t1\t369000"),
        QStringLiteral("Native Instruments\tKontakt 7\t7.1.3\tKontakt 7.app"),
        QStringLiteral("윤디자인\t윤고딕 130\t1.00\tYoonGothic130.otf"),
        QStringLiteral("Łódź Software\tŽluťoučký kůň\t2.0\tKun.app"),
    };
    QStringList out;
    out.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        out.append(pool.at(i % pool.size()) + QStringLiteral("\t%1").arg(i));
    return out;
}

// What a direct port does: every rule as one replace over the whole text.
QString baseline(const QString& text, const QStringList& finds, const QStringList& repls)
{
    QString s = text.normalized(QString::NormalizationForm_C);
    for (qsizetype i = 0; i < finds.size(); ++i)
        s.replace(finds.at(i), repls.at(i), Qt::CaseInsensitive);
    return s;
}

} // namespace

int main()
{
    const QStringList input = records();
    // Every Latin-1 and Latin Extended-A letter stands in for the 209 rules.
    QStringList finds, repls;
    for (char16_t c = 0xC0; finds.size() < 209; ++c) {
        finds.append(QString(QChar(c)));
        repls.append(QStringLiteral("x"));
    }

    CommonLib::encodingForSpecialCharacter(QStringLiteral("é")); // build the tables first
    CommonLib::incodingForSpecialCharacter(QStringLiteral("é"));

    QElapsedTimer t;
    qsizetype sink = 0;
    t.start();
    for (const QString& r : input)
        sink += baseline(r, finds, repls).size();
    const double base = t.nsecsElapsed() / 1e6;

    t.restart();
    for (const QString& r : input)
        sink += CommonLib::encodingForSpecialCharacter(r).size();
    const double caseless = t.nsecsElapsed() / 1e6;

    t.restart();
    for (const QString& r : input)
        sink += CommonLib::incodingForSpecialCharacter(r).size();
    const double exact = t.nsecsElapsed() / 1e6;

    std::printf("records: %lld\n", static_cast<long long>(input.size()));
    std::printf("baseline (normalise + 209 replaces): %8.2f ms\n", base);
    std::printf("caseless folding:                    %8.2f ms\n", caseless);
    std::printf("exact-case folding:                  %8.2f ms\n", exact);
    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
