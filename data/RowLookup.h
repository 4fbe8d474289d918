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

// Characters without case: Hangul, kana, CJK ideographs and their punctuation.
inline bool hasNoCase(char16_t c)
{
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x30FF)
        || (c >= 0x3130 && c <= 0x318F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF);
}

// QString::toLower, without its cost for the usual keys: ASCII letters are lowered in
// place and characters without case are kept; any other text goes to Qt as it is.
inline QString lowered(QString text)
{
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype firstUpper = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            if (firstUpper < 0 && c >= u'A' && c <= u'Z')
                firstUpper = i;
        } else if (!hasNoCase(c)) {
            return std::move(text).toLower();
        }
    }
    if (firstUpper < 0)
        return text;
    char16_t* d = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = firstUpper; i < n; ++i)
        if (d[i] >= u'A' && d[i] <= u'Z')
            d[i] = char16_t(d[i] + (u'a' - u'A'));
    return text;
}

// "a\tb\tc\td" of four columns of a row, lower-cased: the property key.
inline QString propertyKey(const TableMulti& table, qint64 row, qsizetype company, qsizetype product,
                           qsizetype version, qsizetype originalFile)
{
    const QStringList& r = table.m_arrData().at(row);
    const QString& a = r.at(company);
    const QString& b = r.at(product);
    const QString& c = r.at(version);
    const QString& d = r.at(originalFile);
    QString key;
    key.reserve(a.size() + b.size() + c.size() + d.size() + 3);
    key.append(a).append(u'\t').append(b).append(u'\t').append(c).append(u'\t').append(d);
    return lowered(std::move(key));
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
