/*
 * Finds application bundles within given scopes and turns each into a record of display texts.
 * runListing drives the work: it gathers the matching items, reads each bundle through getFileInfo
 * and hands the record to the caller's sink. columnValue later picks the text for a table cell
 * from such a record.
 */
#include "agent/windows/PXAppScrutorModel.h"

#include "agent/PXInspectController.h"
#include "platform/FileDigest.h"

#include <QFileInfo>

namespace agent::applist {

// Whole volumes pass unchanged; otherwise each gets its application folder. The slash test avoids
// a doubled one: "/" gives "/Applications" and "/Volumes/Data" gives "/Volumes/Data/Applications".
QStringList listingScopes(const QStringList& volumes, bool wholeVolumes)
{
    if (wholeVolumes)
        return volumes;
    QStringList out;
    for (const QString& v : volumes)
        out << (v.endsWith(QLatin1Char('/')) ? v : v + QLatin1Char('/')) + QStringLiteral("Applications");
    return out;
}

// An empty text means that the bundle names no executable or that no digest could be had for it.
QString getMD5(const QString& bundlePath, const platform::BundleInfo& bundle)
{
    const std::optional<QString> exe = bundle.executableName();
    if (!exe)
        return QString();
    return platform::fileDigestBelow(bundlePath, {QStringLiteral("Contents"), QStringLiteral("MacOS"), *exe},
                                     QCryptographicHash::Md5)
        .value_or(QString());
}

QString getFileSize(double size)
{
    return PXInspectController::getFileSize(size);
}

PXAppScrutorResult getFileInfo(const platform::MetadataItem& item)
{
    const platform::BundleInfo bundle = platform::BundleInfo::read(item.path);
    // The key is looked up afresh on each call and may be absent, hence the fallbacks below.
    const auto value = [&](const char* key) { return bundle.value(QLatin1String(key)); };
    const auto oneLine = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); };

    PXAppScrutorResult r;
    // The field names mislead: exeFile takes the item's name, such as "Foo.app", while
    // originalFile below takes the executable named in the bundle.
    r.exeFile = item.name.isEmpty() ? QStringLiteral("-") : item.name;
    r.extensionFile = QFileInfo(item.name).suffix();
    // Tests whether a size is known, not its value, so a size of 0 is still formatted.
    r.fileSize = item.size ? getFileSize(double(*item.size)) : QString();
    if (const auto copyright = value("NSHumanReadableCopyright"))
        r.company = oneLine(*copyright);
    else if (const auto info = value("CFBundleGetInfoString"))
        r.company = oneLine(*info);
    else
        r.company = QStringLiteral("-");
    r.versions = bundle.shortVersion().value_or(QString());
    // Without a bundle name, the item's name minus its last suffix serves: "My.Tool.app" gives
    // "My.Tool".
    r.product = value("CFBundleName").value_or(QFileInfo(item.name).completeBaseName());
    r.originalFile = bundle.value(QStringLiteral("CFBundleExecutable")).value_or(QString());
    r.Hash = getMD5(item.path, bundle);
    r.filePath = item.path.isEmpty() ? QStringLiteral("-") : item.path;
    return r;
}

QString columnValue(const PXAppScrutorResult& r, qsizetype row, int column)
{
    // A column the table does not hold (no position) shows what position 0 shows.
    switch (column < 0 ? 0 : column) {
    // Pads to at least three digits: row 0 gives "001", row 999 gives "1000".
    case 0: return QString::asprintf("%03lld", static_cast<long long>(row + 1));
    case 1: return QFileInfo(r.exeFile).suffix();
    case 2: return r.exeFile;
    case 3: return r.fileSize;
    case 4: return r.company;
    case 5: return r.versions;
    case 6: return r.product;
    case 7: return r.originalFile;
    case 8: return r.Hash;
    case 9: return r.filePath;
    default: return QString();
    }
}

// Returns true only if the loop got through all items, which includes an empty list. The flag is
// checked before each item, so a bundle being read is still delivered, and a stop raised during
// the last one still returns true.
bool runListing(const QStringList& scopes, const std::atomic<bool>& stop,
                const std::function<void(const PXAppScrutorResult&)>& sink)
{
    const std::optional<QList<platform::MetadataItem>> items =
        platform::MetadataQuery::gather(scopes, {platform::MetadataPredicate::applicationBundles()}, &stop);
    if (!items)
        return false;
    for (const platform::MetadataItem& item : *items) {
        if (stop.load())
            return false;
        sink(getFileInfo(item));
    }
    return true;
}

} // namespace agent::applist
