#pragma once
// Small lookups shared by the reference-database classes: maps from a text key to a
// row index, filled while a file is read or built on first use.
#include "data/Table.h"
#include "data/TextKeyMap.h"

#include <QString>
#include <cstdint>

namespace rowlookup {

// Characters without case: Hangul, kana, CJK ideographs and their punctuation.
inline bool hasNoCase(char16_t c)
{
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x30FF)
        || (c >= 0x3130 && c <= 0x318F) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF);
}

// QString::toLower of `text` in place, without its cost for the usual keys: ASCII
// letters are lowered here and characters without case kept; any other text goes to
// Qt as it is.
inline void lowerInPlace(QString& text)
{
    auto* d = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                d[i] = char16_t(c + (u'a' - u'A'));
        } else if (!hasNoCase(c)) {
            text = std::move(text).toLower();
            return;
        }
    }
}

inline QString lowered(QString text)
{
    lowerInPlace(text);
    return text;
}

// The values of `columns` of a row joined by TAB and lower-cased, into `key` (its
// storage is reused from key to key).
template <std::size_t N>
void loweredKey(const TableMulti& table, qint64 row, const qsizetype (&columns)[N], QString& key)
{
    key.truncate(0);
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            key.append(u'\t');
        key.append(table.valueView(row, columns[i]));
    }
    lowerInPlace(key);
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
