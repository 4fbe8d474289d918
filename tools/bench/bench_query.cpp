// Measures the metadata query and the bundle reader on a generated volume of
// application bundles and font files, each against a plain baseline measured in the
// same run: a std::filesystem walk (and the same walk reading every Info.plist).
//
//   bench_query [bundles=10000] [fonts=2000]
#include "BenchVolume.h"
#include "platform/FileDigest.h"
#include "platform/MetadataQuery.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <plist/plist.h>

namespace fs = std::filesystem;
using platform::MetadataPredicate;
using platform::MetadataQuery;
using benchvolume::best;

namespace {

// The baseline: the standard library's walk, not following links, finding the same bundles.
std::vector<fs::path> baselineBundles(const QString& root)
{
    // The walk also goes down into the bundles it finds, so an application nested inside another
    // is counted as well. A root that cannot be opened gives an empty list.
    std::vector<fs::path> out;
    std::error_code ec;
    // The loop advances with increment(ec) because ++ would throw on an error. A successful
    // increment clears ec, so an error left by the checks on one entry does not end the walk at
    // the next.
    for (auto it = fs::recursive_directory_iterator(root.toStdString(), fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& p = it->path();
        // is_directory() follows links, so the is_symlink() test is what keeps a linked bundle
        // out. symlink_status() does the same for Info.plist: a link in its place is not a regular
        // file. The extension is compared case-sensitively.
        if (it->is_directory(ec) && !it->is_symlink(ec) && p.extension() == ".app"
            && fs::is_regular_file(fs::symlink_status(p / "Contents" / "Info.plist", ec)))
            out.push_back(p);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int bundles = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int fonts = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir dir;
    if (!dir.isValid() || !benchvolume::generate(dir.path(), bundles, fonts)) {
        std::fprintf(stderr, "could not generate the volume\n");
        return 1;
    }
    const QString root = dir.path();
    std::printf("volume: %d bundles (half with binary Info.plist), %d font files\n", bundles, fonts);

    const QList<MetadataPredicate> fontPredicates{
        MetadataPredicate::extension("otf"), MetadataPredicate::extension("ttf"), MetadataPredicate::extension("ttc"),
        MetadataPredicate::extension("fon"), MetadataPredicate::extension("hft"), MetadataPredicate::extension("fnt"),
        MetadataPredicate::extension("mcf"), MetadataPredicate::extension("ps"), MetadataPredicate::extension("atm")};
    // Ten predicates go into one gather call. Set against the query for bundles alone, its time
    // shows what the nine font patterns add.
    QList<MetadataPredicate> everything{MetadataPredicate::applicationBundles()};
    everything += fontPredicates;

    // The measurements below share n for their counts, so each printf has to come before the next
    // call of best().
    qsizetype n = 0;
    const double walk = best([&] { return qsizetype(baselineBundles(root).size()); }, &n);
    std::printf("baseline walk (std::filesystem):              %8.1f ms  %lld bundles\n", walk, (long long)n);
    const double query = best([&] { return MetadataQuery::gather({root}, {MetadataPredicate::applicationBundles()})->size(); }, &n);
    // The factor is this time over the baseline's: 30 ms against a walk of 60 ms prints 0.50x, so
    // below 1 is faster than the baseline.
    std::printf("query, bundles:                               %8.1f ms  %lld bundles  (%.2fx baseline)\n", query, (long long)n, query / walk);
    const double all = best([&] { return MetadataQuery::gather({root}, everything)->size(); }, &n);
    std::printf("query, bundles and nine font patterns at once:%8.1f ms  %lld items    (%.2fx baseline)\n", all, (long long)n, all / walk);

    // The walk is repeated inside the timed part, because the bundle reader's figure below
    // includes its query too.
    const double walkParse = best([&] {
        qsizetype parsed = 0;
        for (const fs::path& p : baselineBundles(root)) {
            QFile f(QString::fromStdString((p / "Contents" / "Info.plist").string()));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
            // libplist takes XML and binary lists through the same call. Starting from null lets
            // the test below tell a parsed list, which has to be freed, from one that failed and
            // is not counted.
            plist_t node = nullptr;
            plist_from_memory(data.constData(), uint32_t(data.size()), &node);
            if (node) {
                ++parsed;
                plist_free(node);
            }
        }
        return parsed;
    }, &n);
    std::printf("baseline walk + parse every Info.plist:       %8.1f ms  %lld parsed\n", walkParse, (long long)n);
    const double queryParse = best([&] {
        qsizetype parsed = 0;
        // The list is copied into a local so that it outlives the temporary result of gather()
        // while the loop runs.
        const QList<platform::MetadataItem> items = *MetadataQuery::gather({root}, {MetadataPredicate::applicationBundles()});
        for (const platform::MetadataItem& item : items)
            parsed += platform::BundleInfo::read(item.path).hasInfo() ? 1 : 0;
        return parsed;
    }, &n);
    std::printf("query + bundle reader:                        %8.1f ms  %lld read     (%.2fx baseline)\n", queryParse, (long long)n, queryParse / walkParse);

    // Collected once, outside the timing: both digest measurements cover the same bundles and
    // neither includes a walk.
    const std::vector<fs::path> found = baselineBundles(root);
    const double plainDigest = best([&] {
        qsizetype done = 0;
        for (const fs::path& p : found) {
            const QString bundle = QString::fromStdString(p.string());
            // The executable is expected to carry the bundle's name without its extension: Foo.app
            // gives Foo.app/Contents/MacOS/Foo. A file that cannot be opened adds nothing to the
            // count.
            QFile f(bundle + "/Contents/MacOS/" + QString::fromStdString(p.stem().string()));
            if (f.open(QIODevice::ReadOnly))
                done += QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).size() > 0;
        }
        return done;
    }, &n);
    std::printf("baseline SHA-1 of every executable (QFile):   %8.1f ms  %lld digests\n", plainDigest, (long long)n);
    const double ourDigest = best([&] {
        qsizetype done = 0;
        for (const fs::path& p : found) {
            const QString bundle = QString::fromStdString(p.string());
            // The path below the bundle is handed over as separate components, not as one joined
            // string. An empty result counts as 0, so the two digest counts can be compared.
            done += platform::fileDigestBelow(bundle, {"Contents", "MacOS", QString::fromStdString(p.stem().string())},
                                              QCryptographicHash::Sha1).has_value();
        }
        return done;
    }, &n);
    std::printf("SHA-1 without links, streamed:                %8.1f ms  %lld digests  (%.2fx baseline)\n", ourDigest, (long long)n, ourDigest / plainDigest);
    return 0;
}
