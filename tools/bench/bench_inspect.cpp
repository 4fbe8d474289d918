// Measures the inspection engine on a generated volume and reference databases, each
// figure against a baseline measured in the same run:
//   - the engine's whole run (walk, Info.plist reads, matching, digests, result file,
//     executable export) against a walk of the same tree that parses the same
//     Info.plist files;
//   - the matching pass alone (given the walk's items);
//   - the matching rules alone (index lookups for every application) against a
//     straightforward scan of every record, timed on a sample and scaled.
//
//   bench_inspect [bundles=10000] [fonts=2000] [scan sample=200]
//
// Goals: the whole run within 2x the baseline; matching 10,000 applications against
// 20,000 main-checklist records under one second.
#include "BenchRun.h"
#include "support/PrivateHome.h"
#include "agent/InspectIndex.h"
#include "agent/PXInspectController.h"
#include "data/FileCheckList.h"
#include "data/FileFilter.h"
#include "data/FileFontList.h"
#include "data/PXUserDefaults.h"
#include "platform/MetadataQuery.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using platform::MetadataItem;
using platform::MetadataPredicate;
using benchvolume::appName;
using benchvolume::appVersion;
using benchvolume::ms;

namespace {

using benchdatabases::kFilterRecords;
using benchdatabases::kFontRecords;
using benchdatabases::kMainRecords;
using benchdatabases::kUserRecords;

using benchrun::QuietDelegate;
using benchrun::QuietProgress;

// An engine wired to the quiet fakes.
struct QuietEngine {
    QuietEngine()
    {
        engine.setDelegate(&delegate);
        engine.setProcessWindowController(&progress);
    }
    QuietDelegate delegate;
    QuietProgress progress;
    PXInspectController engine;
};

// One whole run on its own thread, the main loop turning; answers its milliseconds.
double wholeRun(QuietEngine& e)
{
    QElapsedTimer t;
    t.start();
    e.engine.prepareRun();
    std::thread run([&] { e.engine.startInspect(QString()); });
    while (!e.delegate.done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.join();
    return ms(t);
}

struct Facts {
    std::optional<QString> exe, version;
};

} // namespace

int main(int argc, char** argv)
{
    // A private home: the settings, the data folder and the result folder live there.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    testsupport::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    PXUserDefaults* settings = benchrun::quietSettings();

    const int bundles = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int fontCount = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir volumeDir;
    QStringList digests;
    if (!volumeDir.isValid() || !benchrun::generateVolumeAndDatabases(volumeDir.path(), bundles, fontCount, &digests))
        return 1;
    const QString root = volumeDir.path();
    std::printf("volume: %d bundles (half with binary Info.plist, executables 16-64 KiB), %d font files\n", bundles, fontCount);
    std::printf("databases: main checklist %d (5%% naming an application), filter %d, user checklist %d (with SHA-1), "
                "font checklist %d\n\n",
                kMainRecords, kFilterRecords, kUserRecords, kFontRecords);

    benchrun::selectRun(root, QStringLiteral("bench_mac.hrf"));
    settings->setUseHashCode(true);

    QList<MetadataPredicate> predicates{MetadataPredicate::applicationBundles()};
    for (const char* ext : {"otf", "ttf", "ttc", "fon", "hft", "fnt", "mcf", "ps", "atm"})
        predicates << MetadataPredicate::extension(QString::fromLatin1(ext));

    // Baseline: the same walk, parsing every Info.plist found. Best of three.
    qsizetype parsed = 0;
    const double baseline = benchvolume::best([&] {
        const QList<MetadataItem> items = *platform::MetadataQuery::gather({root}, predicates);
        qsizetype bundleInfos = 0;
        for (const MetadataItem& item : items)
            if (item.predicate == 0)
                bundleInfos += platform::BundleInfo::read(item.path).hasInfo() ? 1 : 0;
        return bundleInfos;
    }, &parsed);
    std::printf("baseline: walk + parse every Info.plist      %9.1f ms  (%lld bundles)\n", baseline, (long long)parsed);

    // The engine's whole run. Best of three.
    double whole = 1e300;
    qsizetype rows = 0;
    for (int round = 0; round < 3; ++round) {
        QuietEngine e;
        whole = std::min(whole, wholeRun(e));
        rows = e.delegate.rows;
        if (!e.delegate.saved) {
            std::fprintf(stderr, "the run saved no result file\n");
            return 1;
        }
    }
    std::printf("engine: whole run                            %9.1f ms  (%lld rows; %.2fx baseline, goal <= 2x)\n", whole,
                (long long)rows, whole / baseline);

    // The matching pass alone, given the walk's items.
    const QList<MetadataItem> items = *platform::MetadataQuery::gather({root}, predicates);
    QList<MetadataItem> apps, fonts;
    for (const MetadataItem& item : items)
        (item.predicate == 0 ? apps : fonts).append(item);
    double pass = 1e300;
    for (int round = 0; round < 3; ++round) {
        QuietEngine e;
        QElapsedTimer t;
        t.start();
        e.engine.createHrfFile(apps, fonts);
        pass = std::min(pass, ms(t));
        QCoreApplication::processEvents();
    }
    std::printf("engine: matching pass (reads, digests, rows, files) %6.1f ms\n", pass);

    // The matching rules alone: what every application asks of the three checklists.
    QList<Facts> facts;
    for (const MetadataItem& item : apps) {
        const platform::BundleInfo info = platform::BundleInfo::read(item.path);
        facts.append({info.executableName(), info.shortVersion()});
    }
    FileCheckList main;
    FileFilter filter;
    FileUserCheckList user;
    main.openWithFileName(settings->checkListFilePath(), true);
    filter.openWithFileName(settings->filterFilePath(), true);
    user.openWithFileName(settings->userCheckListFilePath(), true);
    QElapsedTimer t;
    t.start();
    const inspect::FilterIndex filterIndex(filter.m_pSWList);
    const inspect::MainCheckListIndex mainIndex(main.m_pCheckList);
    const inspect::UserCheckListIndex userIndex(user.m_pCheckList);
    qsizetype hits = 0;
    for (int i = 0; i < facts.size(); ++i) {
        const Facts& f = facts.at(i);
        if (filterIndex.excludes(f.exe, f.version))
            continue;
        hits += mainIndex.recordsFor(f.exe).size();
        hits += userIndex.recordsFor(f.exe, true, [&] { return std::optional<QString>(digests.value(i)); }).size();
    }
    const double indexed = ms(t);
    std::printf("engine: matching rules, %lld applications x %d records (indexes built once) %6.1f ms  (%lld candidate records)\n",
                (long long)facts.size(), kMainRecords, indexed, (long long)hits);

    // A straightforward scan of every record per application, on a sample, scaled.
    const int sample = std::min<int>(argc > 3 ? std::atoi(argv[3]) : 200, int(facts.size()));
    const TableMulti& table = main.m_pCheckList;
    const int exeColumn = int(table.m_arrField().indexOf(QStringLiteral("EXE_FILE")));
    t.restart();
    qsizetype scanned = 0;
    for (int i = 0; i < sample; ++i) {
        const Facts& f = facts.at(i);
        for (const QStringList& r : table.m_arrData()) {
            const QString e = r.at(exeColumn).toLower();
            const qsizetype at = e.indexOf(QStringLiteral(".app"));
            if (at >= 0 && at == e.size() - 4 && f.exe && f.exe->toLower() == inspect::deletingPathExtension(r.at(exeColumn)).toLower())
                ++scanned;
        }
    }
    const double scan = ms(t) * double(facts.size()) / double(std::max(sample, 1));
    std::printf("baseline: straightforward scan of every record, scaled from %d applications %9.1f ms\n", sample, scan);
    return 0;
}
