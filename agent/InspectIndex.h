#pragma once
// The matching rules of the inspection, with lookups built once per run so that an
// application costs a few hash look-ups instead of a pass over every database record.
// Every lookup answers the matching record indexes in record order, which is the order
// in which a pass over the records would have met them.
#include "data/Table.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace inspect {

// The first version part: the text before its first ".", the whole text without one.
// Absent stays absent: an absent version never matches.
std::optional<QString> firstVersionPart(const std::optional<QString>& version);

// The name without its extension: the last component loses its last ".xxx" (a name
// that only starts with a dot keeps it); trailing "/" are dropped first.
QString deletingPathExtension(const QString& name);

// Software type "0" or "상용" is commercial.
bool isCommercial(const QString& swType);

// Column positions of a table, found by name once.
struct Columns {
    explicit Columns(const TableMulti& table) : m_table(table) {}
    int operator()(const QString& name) const;

private:
    const TableMulti& m_table;
};

// The filter list ("#SWLIST": VERSION, ORIGINAL_FILE): an application is left out when
// its executable name, lower-cased, equals ORIGINAL_FILE lower-cased with every ".app"
// removed, and the first version parts of VERSION and of its short version match.
class FilterIndex {
public:
    FilterIndex() = default;
    explicit FilterIndex(const TableMulti& filter);
    bool excludes(const std::optional<QString>& executable, const std::optional<QString>& shortVersion) const;

private:
    QSet<QString> m_keys; // "<name>\n<first version part>"
};

// Main checklist: the records whose EXE_FILE ends in ".app" (its first ".app" is its
// end) and whose EXE_FILE without extension equals the executable name, both
// lower-cased.
class MainCheckListIndex {
public:
    MainCheckListIndex() = default;
    explicit MainCheckListIndex(const TableMulti& checkList);
    const QList<int>& recordsFor(const std::optional<QString>& executable) const;

private:
    QHash<QString, QList<int>> m_byName;
};

// User checklist: a record matches when the executable name equals its EXE_FILE without
// extension (both lower-cased), or else, with hash matching on, when its SHA1 equals
// the executable's digest exactly. The digest is asked for only when some record could
// match by it, and at most once.
class UserCheckListIndex {
public:
    UserCheckListIndex() = default;
    explicit UserCheckListIndex(const TableMulti& checkList);
    QList<int> recordsFor(const std::optional<QString>& executable, bool useHashCode,
                          const std::function<std::optional<QString>()>& digest) const;
    bool hasDigests() const { return !m_bySha1.isEmpty(); }

private:
    QHash<QString, QList<int>> m_byName;
    QHash<QString, QList<int>> m_bySha1;
};

// Font checklist: the key of a record is its EXE_FILE with every "(OSX)" removed,
// trimmed and lower-cased; a file matches when its lower-cased name contains the key.
// An empty key matches nothing.
class FontCheckListIndex {
public:
    FontCheckListIndex() = default;
    explicit FontCheckListIndex(const TableMulti& fontList);
    QList<int> recordsFor(const QString& fileName) const;
    static QString keyOf(const QString& exeFile);

private:
    QHash<QString, QList<int>> m_byKey;
    qsizetype m_longestKey = 0;
};

} // namespace inspect
