// Measures the metadata query and the bundle reader on a generated volume of
// application bundles and font files, each against a plain baseline measured in the
// same run: a std::filesystem walk (and the same walk reading every Info.plist).
//
//   bench_query [bundles=10000] [fonts=2000]
#include "platform/FileDigest.h"
#include "platform/MetadataQuery.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <plist/plist.h>
#include <random>

namespace fs = std::filesystem;
using platform::MetadataPredicate;
using platform::MetadataQuery;

namespace {

bool writeBytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray infoPlist(int i, bool binary)
{
    plist_t dict = plist_new_dict();
    const QByteArray name = QStringLiteral("App%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
    const QByteArray version = QStringLiteral("%1.%2.%3").arg(i % 17).arg(i % 5).arg(i % 3).toUtf8();
    plist_dict_set_item(dict, "CFBundleExecutable", plist_new_string(name.constData()));
    plist_dict_set_item(dict, "CFBundleName", plist_new_string(name.constData()));
    plist_dict_set_item(dict, "CFBundleShortVersionString", plist_new_string(version.constData()));
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(("com.example." + name).constData()));
    plist_dict_set_item(dict, "NSHumanReadableCopyright", plist_new_string("Copyright \xC2\xA9 2024 Example"));
    plist_dict_set_item(dict, "CFBundleVersion", plist_new_uint(uint64_t(i)));
    char* out = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(dict, &out, &length);
    else
        plist_to_xml(dict, &out, &length);
    QByteArray data(out, qsizetype(length));
    if (binary)
        plist_to_bin_free(out);
    else
        plist_to_xml_free(out);
    plist_free(dict);
    return data;
}

bool generate(const QString& root, int bundles, int fonts)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> exeSize(16 * 1024, 64 * 1024);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = char(rng());
    for (int i = 0; i < bundles; ++i) {
        const QString name = QStringLiteral("App%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString bundle = QStringLiteral("%1/Applications/Group%2/Sub%3/%4.app")
                                   .arg(root).arg(i % 50, 2, 10, QLatin1Char('0')).arg((i / 50) % 4).arg(name);
        if (!writeBytes(bundle + "/Contents/Info.plist", infoPlist(i, i % 2 == 1))
            || !writeBytes(bundle + "/Contents/MacOS/" + name, noise.left(exeSize(rng)))
            || !writeBytes(bundle + "/Contents/Resources/AppIcon.icns", noise.left(1024))
            || !writeBytes(bundle + "/Contents/PkgInfo", "APPL????"))
            return false;
    }
    const char* extensions[] = {"ttf", "otf", "ttc", "fon"};
    for (int i = 0; i < fonts; ++i) {
        const QString path = QStringLiteral("%1/Library/Fonts/Family%2/Font%3.%4")
                                 .arg(root).arg(i % 20).arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1String(extensions[i % 4]));
        if (!writeBytes(path, noise.left(4096)))
            return false;
    }
    return true;
}

// Best of three runs, in milliseconds.
double best(const std::function<qsizetype()>& run, qsizetype* found)
{
    double fastest = 1e300;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        *found = run();
        fastest = std::min(fastest, double(t.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

// The baseline: the standard library's walk, not following links, finding the same bundles.
std::vector<fs::path> baselineBundles(const QString& root)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root.toStdString(), fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& p = it->path();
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
    if (!dir.isValid() || !generate(dir.path(), bundles, fonts)) {
        std::fprintf(stderr, "could not generate the volume\n");
        return 1;
    }
    const QString root = dir.path();
    std::printf("volume: %d bundles (half with binary Info.plist), %d font files\n", bundles, fonts);

    const QList<MetadataPredicate> fontPredicates{
        MetadataPredicate::extension("otf"), MetadataPredicate::extension("ttf"), MetadataPredicate::extension("ttc"),
        MetadataPredicate::extension("fon"), MetadataPredicate::extension("hft"), MetadataPredicate::extension("fnt"),
        MetadataPredicate::extension("mcf"), MetadataPredicate::extension("ps"), MetadataPredicate::extension("atm")};
    QList<MetadataPredicate> everything{MetadataPredicate::applicationBundles()};
    everything += fontPredicates;

    qsizetype n = 0;
    const double walk = best([&] { return qsizetype(baselineBundles(root).size()); }, &n);
    std::printf("baseline walk (std::filesystem):              %8.1f ms  %lld bundles\n", walk, (long long)n);
    const double query = best([&] { return MetadataQuery::gather({root}, {MetadataPredicate::applicationBundles()})->size(); }, &n);
    std::printf("query, bundles:                               %8.1f ms  %lld bundles  (%.2fx baseline)\n", query, (long long)n, query / walk);
    const double all = best([&] { return MetadataQuery::gather({root}, everything)->size(); }, &n);
    std::printf("query, bundles and nine font patterns at once:%8.1f ms  %lld items    (%.2fx baseline)\n", all, (long long)n, all / walk);

    const double walkParse = best([&] {
        qsizetype parsed = 0;
        for (const fs::path& p : baselineBundles(root)) {
            QFile f(QString::fromStdString((p / "Contents" / "Info.plist").string()));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray data = f.readAll();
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
        const QList<platform::MetadataItem> items = *MetadataQuery::gather({root}, {MetadataPredicate::applicationBundles()});
        for (const platform::MetadataItem& item : items)
            parsed += platform::BundleInfo::read(item.path).hasInfo() ? 1 : 0;
        return parsed;
    }, &n);
    std::printf("query + bundle reader:                        %8.1f ms  %lld read     (%.2fx baseline)\n", queryParse, (long long)n, queryParse / walkParse);

    const std::vector<fs::path> found = baselineBundles(root);
    const double plainDigest = best([&] {
        qsizetype done = 0;
        for (const fs::path& p : found) {
            const QString bundle = QString::fromStdString(p.string());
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
            done += platform::fileDigestBelow(bundle, {"Contents", "MacOS", QString::fromStdString(p.stem().string())},
                                              QCryptographicHash::Sha1).has_value();
        }
        return done;
    }, &n);
    std::printf("SHA-1 without links, streamed:                %8.1f ms  %lld digests  (%.2fx baseline)\n", ourDigest, (long long)n, ourDigest / plainDigest);
    return 0;
}
