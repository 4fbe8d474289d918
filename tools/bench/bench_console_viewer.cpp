// The checklist viewer's suggestions while names are typed, over a main checklist of
// 20,000 records with distinct names (2,000 companies, 20,000 products). The typed texts
// are what a Hangul input method shows keystroke by keystroke (한 comes as ㅎ, 하, 한)
// for 40 names of the checklist, plus the initials of the Hangul ones.
// Figures, each part in its own process:
//  - matching: the viewer's suggestions for every keystroke against a plain substring scan
//    of the same names in the same process (goal: within 3x);
//  - window: the real viewer offscreen (or under Xvfb), one keystroke every 2 ms into its
//    fields, with the longest time one keystroke took and the longest stall of the GUI
//    thread's 1 ms heartbeat (goal: no stall above 100 ms), and the process's peak memory.
#include "BenchChecklist.h"
#include "BenchChild.h"
#include "BenchHeartbeat.h"
#include "BenchHrfPool.h"
#include "console/ChecklistViewerData.h"
#include "console/HangulSearch.h"
#include "console/windows/PXCheckListWindowController.h"
#include "data/PXUserDefaults.h"
#include "platform/KoreanMacCodec.h"
#include "platform/SettingsDomain.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 20000;
constexpr int kRounds = 5;

struct Keystroke {
    bool company;
    QString text;
};

// Hangul syllable -> what the input method shows on the way to it.
QStringList composing(QChar syllable)
{
    const int k = syllable.unicode() - 0xAC00;
    if (k < 0 || k >= 11172)
        return {QString(syllable)};
    QStringList steps{hangulsearch::initials(QString(syllable))};
    if (k % 28 != 0)
        steps << QString(QChar(char16_t(0xAC00 + k - k % 28)));
    steps << QString(syllable);
    return steps;
}

std::vector<Keystroke> keystrokes(const ChecklistViewerData& data)
{
    std::vector<Keystroke> out;
    const auto typeName = [&](bool company, const QString& name) {
        QString done;
        for (QChar c : name) {
            for (const QString& step : composing(c))
                out.push_back({company, done + step});
            done += c;
        }
        const QString initials = hangulsearch::initials(name);
        if (initials != name) {
            for (qsizetype n = 1; n <= initials.size(); ++n)
                out.push_back({company, initials.left(n)});
        }
    };
    const QList<hangulsearch::Name>& companies = data.checkListCompanyArray();
    const QList<hangulsearch::Name>& products = data.checkListProductArray();
    for (int i = 0; i < 20; ++i) {
        typeName(true, companies.at((i * 97) % companies.size()).text);
        typeName(false, products.at((i * 977) % products.size()).text);
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int matchingChild(const QString& checkList, const QString& packages)
{
    // Made at start-up in the console, not by the viewer: the settings and the codec's tables.
    PXUserDefaults::standardUserDefaults();
    platform::decodeKoreanMac(platform::encodeKoreanMac(QStringLiteral("가")));
    ChecklistViewerData data;
    QElapsedTimer loadClock;
    loadClock.start();
    if (!data.load(checkList, packages))
        return 1;
    const double loadMs = double(loadClock.nsecsElapsed()) / 1e6;
    const std::vector<Keystroke> keys = keystrokes(data);
    QStringList companyNames, productNames;
    for (const hangulsearch::Name& n : data.checkListCompanyArray())
        companyNames << n.text;
    for (const hangulsearch::Name& n : data.checkListProductArray())
        productNames << n.text;

    std::vector<double> ours, plain;
    long long oursFound = 0, plainFound = 0;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        for (const Keystroke& k : keys) {
            const QStringList found = k.company ? data.companySuggestions(ChecklistChoice::All, k.text)
                                                : data.productSuggestions(ChecklistChoice::All, k.text);
            oursFound += found.size();
        }
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        for (const Keystroke& k : keys) {
            QStringList found;
            for (const QString& name : k.company ? companyNames : productNames) {
                if (name.contains(k.text))
                    found.append(name);
            }
            plainFound += found.size();
        }
        plain.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%zu %lld %lld %.3f %.3f %lld %lld %.1f %.1f\n", keys.size(), (long long)companyNames.size(),
                (long long)productNames.size(), median(ours), median(plain), oursFound / kRounds, plainFound / kRounds,
                benchhrf::peakMiB(), loadMs);
    return 0;
}

int windowChild(int argc, char** argv, const QString& checkList, const QString& packages)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
    PXUserDefaults::standardUserDefaults();
    platform::decodeKoreanMac(platform::encodeKoreanMac(QStringLiteral("가")));
    QWidget mainWindow; // the console's window is up before the viewer opens
    benchchild::showConsoleLikeWindow(mainWindow);
    QElapsedTimer loadClock;
    loadClock.start();
    PXCheckListWindowController viewer(checkList, packages);
    viewer.showWindow();
    const double shownMs = double(loadClock.nsecsElapsed()) / 1e6;
    benchgui::Heartbeat loading;
    loading.start();
    while (viewer.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    loading.stop();
    const double loadMs = double(loadClock.nsecsElapsed()) / 1e6;
    const std::vector<Keystroke> keys = keystrokes(viewer.data());

    benchgui::Heartbeat beat;
    beat.start();
    size_t next = 0;
    double longestKey = 0;
    qint64 shown = 0;
    QElapsedTimer total;
    total.start();
    QTimer typing;
    typing.setInterval(2);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (next == keys.size()) {
            typing.stop();
            app.quit();
            return;
        }
        const Keystroke& k = keys[next++];
        QLineEdit* field = k.company ? viewer.companySearchField() : viewer.productSearchField();
        QElapsedTimer one;
        one.start();
        // What a keystroke does to the field: its text changes by the user's hand.
        field->setText(k.text);
        emit field->textEdited(k.text);
        longestKey = std::max(longestKey, double(one.nsecsElapsed()) / 1e6);
        shown += (k.company ? viewer.companySearchArray() : viewer.productSearchArray()).size();
    });
    typing.start();
    app.exec();
    beat.stop();
    // A search of everything ("전체", both fields empty) while the heartbeat runs.
    viewer.companySearchField()->clear();
    viewer.productSearchField()->clear();
    benchgui::Heartbeat searching;
    searching.start();
    QElapsedTimer searchClock;
    searchClock.start();
    viewer.pressSearch();
    while (viewer.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double searchMs = double(searchClock.nsecsElapsed()) / 1e6;
    searching.stop();
    std::printf("%zu %.3f %.3f %.3f %.1f %lld %.1f %.1f %.3f %.1f %.3f %d\n", keys.size(),
                double(total.nsecsElapsed()) / 1e6, longestKey, beat.longestMs(), benchhrf::peakMiB(), (long long)shown,
                shownMs, loadMs, loading.longestMs(), searchMs, searching.longestMs(), viewer.resultModel()->rowCount());
    viewer.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::string(argv[1]) == "--child") {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString checkList = QString::fromLocal8Bit(argv[3]);
        const QString packages = QString::fromLocal8Bit(argv[4]);
        if (mode == QLatin1String("window"))
            return windowChild(argc, argv, checkList, packages);
        QCoreApplication app(argc, argv);
        QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false\n*.warning=false"));
        return matchingChild(checkList, packages);
    }

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    testsupport::usePrivateHome(home.path());
    // No external-address request from the bench's settings.
    platform::SettingsDomain(PXUserDefaults::domainName()).setValue(PXUserDefaults::addressEchoURLKey(), QString());
    QCoreApplication app(argc, argv);
    const QString checkList = home.filePath(QStringLiteral("macchecklist.dat"));
    const QString packages = home.filePath(QStringLiteral("macpcklist.dat")); // none: no package suggestions
    if (benchchecklist::writeScrambled(checkList, benchchecklist::checklistText(kRecords, true)).isEmpty())
        return 1;

    const QStringList m = benchchild::run({QStringLiteral("--child"), QStringLiteral("matching"), checkList, packages});
    const QStringList w = benchchild::run({QStringLiteral("--child"), QStringLiteral("window"), checkList, packages});
    if (m.size() != 9 || w.size() != 12) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    const double ours = m[3].toDouble(), plain = m[4].toDouble();
    std::printf("checklist viewer suggestions, %d records (%s company names, %s product names), platform %s\n",
                kRecords, qPrintable(m[1]), qPrintable(m[2]), qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("matching, %s keystrokes, median of %d rounds, own process (peak %s MiB, both lists read and the\n"
                "  suggestion sources built in %s ms):\n",
                qPrintable(m[0]), kRounds, qPrintable(m[7]), qPrintable(m[8]));
    std::printf("  viewer suggestions:        %9.2f ms  (%.3f ms per keystroke, %s names suggested)\n", ours,
                ours / m[0].toDouble(), qPrintable(m[5]));
    std::printf("  plain substring scan:      %9.2f ms  (%s names found)   ratio %.2fx (goal 3x)\n", plain,
                qPrintable(m[6]), ours / plain);
    std::printf("window, own process (peak %s MiB):\n", qPrintable(w[4]));
    std::printf("  made and shown in %s ms; lists read on the worker until %s ms, longest GUI stall meanwhile %s ms\n",
                qPrintable(w[6]), qPrintable(w[7]), qPrintable(w[8]));
    std::printf("  %s keystrokes one every 2 ms: total %s ms, longest keystroke %s ms, longest GUI stall %s ms "
                "(goal 100 ms)\n",
                qPrintable(w[0]), qPrintable(w[1]), qPrintable(w[2]), qPrintable(w[3]));
    std::printf("  search of everything (%s rows): %s ms, longest GUI stall %s ms\n", qPrintable(w[11]),
                qPrintable(w[9]), qPrintable(w[10]));
    return 0;
}
