#pragma once
// Small lookups shared by the reference-database classes: maps from a text key to a
// row index, filled while a file is read or built on first use.
#include "data/Table.h"

#include <QHash>
#include <QString>
#include <cstdint>

namespace rowlookup {

inline int32_t find(const QHash<QString, int32_t>& map, const QString& key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() ? -1 : it.value();
}

// The value of one column of a freshly added row; the row has one value per column.
inline const QString& value(const TableMulti& table, qint64 row, qsizetype column)
{
    return table.m_arrData().at(row).at(column);
}

// "a\tb\tc\td" of four columns of a row, lower-cased: the property key.
inline QString propertyKey(const TableMulti& table, qint64 row, qsizetype company, qsizetype product,
                           qsizetype version, qsizetype originalFile)
{
    const QStringList& r = table.m_arrData().at(row);
    return QStringLiteral("%1\t%2\t%3\t%4")
        .arg(r.at(company), r.at(product), r.at(version), r.at(originalFile))
        .toLower();
}

// Maps every row's value of `column` to its index (later rows win), but only when
// the map is still empty and the table is not: the map is built once.
inline void buildOnce(QHash<QString, int32_t>& map, const TableMulti& table, const QString& column)
{
    if (!map.isEmpty() || table.getCount() == 0)
        return;
    const std::size_t count = table.getCount();
    map.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        map.insert(table.select(int32_t(i), column), int32_t(i));
}

} // namespace rowlookup
