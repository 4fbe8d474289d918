#pragma once
// Small lookups shared by the reference-database classes: maps from a text key to a
// row index, filled while a file is read or built on first use.
#include "data/Table.h"
#include "data/TextKeyMap.h"

#include <QString>
#include <QVarLengthArray>
#include <cstdint>

namespace rowlookup {

// QString::toLower, without its cost for the usual keys: ASCII letters are lowered
// here and characters without case kept; any other text goes to Qt as it is.
inline QString lowered(QString text)
{
    auto* d = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                d[i] = char16_t(c + (u'a' - u'A'));
        } else if (!TextKeyMap::hasNoCase(c)) {
            return std::move(text).toLower();
        }
    }
    return text;
}

// The values of `count` neighbouring columns of a row from `first` on, joined by TAB:
// a view of the record's own line when it is held as one, else built in `scratch`.
// A column the record lacks counts as empty.
inline QStringView joinedColumns(const TableMulti& table, qint64 row, qsizetype first, qsizetype count,
                                 QString& scratch)
{
    QVarLengthArray<QStringView, 32> values(first + count);
    const qsizetype got = table.firstValues(row, values.data(), first + count);
    if (got == first + count && table.lineView(row)) {
        const QStringView a = values[first];
        const QStringView b = values[first + count - 1];
        return QStringView(a.data(), b.data() + b.size() - a.data());
    }
    scratch.truncate(0);
    for (qsizetype i = first; i < first + count; ++i) {
        if (i > first)
            scratch.append(u'\t');
        if (i < got)
            scratch.append(values[i]);
    }
    return scratch;
}

// Maps every row's value of `column` to its index (later rows win), but only when
// the map is still empty and the table is not: the map is built once.
inline void buildOnce(TextKeyMap& map, const TableMulti& table, const QString& column)
{
    if (!map.isEmpty() || table.getCount() == 0)
        return;
    const qsizetype c = table.getFieldIndex(column);
    const qsizetype count = table.size();
    map.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        map.insert(table.valueView(i, c, Table::kOutOfBounds), int32_t(i));
}

} // namespace rowlookup
