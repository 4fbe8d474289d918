#pragma once
// The user checklist as the editor holds it: entries of eight typed values, read from and
// written back to "userchecklist.dat", sorted, renumbered at each save, built from
// application bundles and exported as a spreadsheet page. No widgets.
#include "data/HtmlExport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <optional>

struct UserCheckListEntry {
    // The keys of the eight typed values, in table-column order.
    static const QStringList& keys();
    // The header cells of the export, in the same order.
    static const QStringList& labels();

    QString value(const QString& key) const;
    // Stores a typed value; control characters become spaces.
    void setValue(const QString& key, const QString& value);

    std::array<QString, 8> values;
    // SW_TYPE, GRP_ID, GRP_NAME, GRP_SEQ, REG_PATH, FILE_SIZE and SHA1 of an entry read
    // from the file, written back unchanged; absent for a new entry (written as "-").
    std::optional<QStringList> kept;

    bool operator==(const UserCheckListEntry&) const = default;
};

class UserCheckListModel {
public:
    enum class LoadResult { Loaded, Missing, Unreadable };

    // Reads the file; a missing one leaves the list empty, so does one that does not open.
    LoadResult load(const QString& path);
    // Writes every entry (DB_ID 4000000 + position) atomically; false leaves the old file.
    bool save(const QString& path) const;

    const QList<UserCheckListEntry>& entries() const { return m_entries; }
    QList<UserCheckListEntry>& entries() { return m_entries; }
    int count() const { return int(m_entries.size()); }

    // The entry of an application bundle, from its Info.plist.
    static UserCheckListEntry entryFromBundle(const QString& bundlePath);
    // What the application panel takes: a folder whose name ends in ".app" (an
    // Info.plist is not needed); not a plain folder, a file, or a name ending in "/".
    static bool isApplicationBundle(const QString& path);
    // The bundles of a drop, in order: a path ending in ".app" is taken itself, "/"
    // ends the drop, anything else is walked (see findBundles). Stops early when `stop`
    // is set.
    static QStringList bundlesForDrop(const QStringList& paths, const std::atomic<bool>& stop);
    // Folders named "*.app" below `folder`: hidden entries skipped, symbolic links never
    // followed, packages never entered, and no other mounted volume entered.
    static QStringList findBundles(const QString& folder, const std::atomic<bool>& stop);

    // The spreadsheet export of the entries, in list order.
    HtmlExport exportSheet() const;
    static QString exportTitle();

private:
    QList<UserCheckListEntry> m_entries;
};
