#pragma once
// The widget-free half of the application-list test window: the scopes of a listing,
// the record of one bundle, the listing itself (run on a worker) and the table's text.
#include "platform/MetadataQuery.h"
#include "platform/PropertyList.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// One listed bundle.
struct PXAppScrutorResult {
    QString extensionFile; // extension of the bundle's name ("app")
    QString exeFile;       // the bundle's name, "-" without one
    QString fileSize;
    QString company;       // copyright text, else the get-info text, else "-"
    QString versions;
    QString product;       // bundle name, else the file name without its extension
    QString originalFile;  // CFBundleExecutable
    QString Hash;          // MD5 of the executable; empty without one
    QString filePath;      // "-" without one
    bool operator==(const PXAppScrutorResult&) const = default;
};

namespace agent::applist {

// The ticked volumes' paths, each joined with "Applications" unless whole volumes are
// searched.
QStringList listingScopes(const QStringList& volumes, bool wholeVolumes);

// The MD5 of "<bundle>/Contents/MacOS/<CFBundleExecutable>": a single-component
// executable name, a regular file reached through no link, read streamed. Empty when
// there is none.
QString getMD5(const QString& bundlePath, const platform::BundleInfo& bundle);

// "1023B", "1.0KB", "1.0MB", "1.0GB": the engine's size text.
QString getFileSize(double size);

// The record of one bundle the query found.
PXAppScrutorResult getFileInfo(const platform::MetadataItem& item);

// The result table's text of a column position: 0 the row number from 1 as "%03d",
// 1 the extension of exeFile, 2 exeFile, 3 fileSize, ... 9 filePath; nothing for a
// position beyond; no position (negative) counts as 0.
QString columnValue(const PXAppScrutorResult& result, qsizetype row, int column);

// Runs the bundle query over `scopes` and hands each record to `sink` in the query's
// order; polls `stop` during the walk and before every bundle. True when it ran to
// its end.
bool runListing(const QStringList& scopes, const std::atomic<bool>& stop,
                const std::function<void(const PXAppScrutorResult&)>& sink);

} // namespace agent::applist
