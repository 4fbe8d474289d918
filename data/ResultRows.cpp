/*
 * Reads and writes the counts and IDs of result tables and keeps the state that spares repeated
 * scans. `NextId` and `SoftwareRowIndex` read their table once when built; afterwards they know
 * only what `take` and `noteAppended` tell them, so an append without those calls leaves them
 * behind. `regroupHistory` puts a history table in the order of its owners.
 */
#include "data/ResultRows.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <vector>

namespace resultrows {

int32_t intValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int64_t value = 0;
    // One above the 32-bit maximum, because the negative side reaches -2147483648. A positive
    // value that hits this limit is answered as 2147483647.
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Clamping at each digit keeps the next multiplication within 64 bits, however long the
        // run of digits.
        if (value > limit)
            value = limit;
    }
    if (negative)
        return int32_t(-value);
    return value >= limit ? std::numeric_limits<int32_t>::max() : int32_t(value);
}

bool isNumericZero(QStringView text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == u'+' || text.at(0) == u'-'))
        ++i;
    // Empty text or a lone sign has no digit, so it does not count as zero.
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text.at(i) != u'0')
            return false;
    }
    return true;
}

QString countText(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        value = std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        value = std::numeric_limits<int32_t>::min();
    return QString::number(value);
}

qsizetype appendRecord(TableMulti& table, std::initializer_list<QStringView> values)
{
    return table.appendJoined(std::span<const QStringView>(values.begin(), values.size()));
}

qsizetype appendRecord(TableMulti& table, const QStringList& values)
{
    QVarLengthArray<QStringView, 32> views;
    for (const QString& v : values)
        views.append(v);
    return table.appendJoined(std::span<const QStringView>(views.data(), std::size_t(views.size())));
}

qsizetype regroupHistory(TableMulti& history, const QString& keyField, const TableMulti& owners)
{
    const qsizetype keyColumn = history.getFieldIndex(keyField);
    const qsizetype before = history.size();
    // Each owner's rows in table order, by key; the rows themselves stay where they are.
    QHash<QStringView, std::vector<qsizetype>> groups;
    // The keys are views into the history table's own text, so the table must not change while the
    // groups are in use.
    for (qsizetype r = 0; r < before; ++r)
        groups[valueAt(history, r, keyColumn)].push_back(r);
    std::vector<qsizetype> order;
    order.reserve(std::size_t(before));
    const qsizetype idColumn = owners.getFieldIndex(QStringLiteral("ID"));
    for (qsizetype o = 0; o < owners.size(); ++o) {
        // An ID that two owners share takes its rows once, with the first of them.
        auto it = groups.find(valueAt(owners, o, idColumn));
        if (it == groups.end())
            continue;
        order.insert(order.end(), it.value().begin(), it.value().end());
        groups.erase(it);
    }
    // Rows that no owner claimed are missing from `order` and so are dropped. History keys 2, 1,
    // 2, 9 with owners 1, 2 give the order 1, 0, 2 and the answer 1.
    history.keepRecords(order);
    return before - history.size();
}

NextId::NextId(const TableMulti* table)
{
    if (!table)
        return;
    if (table->getCount() == 0) {
        m_next = 0;
        return;
    }
    const qsizetype column = table->getFieldIndex(QStringLiteral("ID"));
    int32_t highest = std::numeric_limits<int32_t>::min();
    for (qsizetype r = 0; r < table->size(); ++r)
        highest = std::max(highest, intValue(valueAt(*table, r, column)));
    // IDs 3, 7 and 5 give 8. At the 32-bit maximum the sum would overflow, so -1 says that no ID
    // is left.
    m_next = highest == std::numeric_limits<int32_t>::max() ? -1 : highest + 1;
}

void NextId::take(int32_t id)
{
    if (m_next < 0)
        return;
    // The next ID only moves forward: with 8 next, taking 5 changes nothing and taking 10 gives
    // 11.
    if (id == std::numeric_limits<int32_t>::max())
        m_next = -1;
    else if (id >= m_next)
        m_next = id + 1;
}

SoftwareRowIndex::SoftwareRowIndex(const TableMulti& swList)
    : m_gubun(swList.getFieldIndex(QStringLiteral("GUBUN")))
    , m_company(swList.getFieldIndex(QStringLiteral("COMPANY")))
    , m_product(swList.getFieldIndex(QStringLiteral("PRODUCT")))
{
    m_first.reserve(swList.size());
    for (qsizetype row = 0; row < swList.size(); ++row)
        insertFirst(swList, row);
}

// The answer is a view of the shared `m_key`, good only until the next call, which overwrites it.
// Even the const `find` writes there, so one index must not be searched from two threads at once.
QStringView SoftwareRowIndex::keyOf(QStringView gubun, QStringView company, QStringView product) const
{
    m_key.truncate(0);
    for (const QStringView v : {gubun, company, product}) {
        // The length goes in as three 16-bit units, lowest first. It keeps "ab", "c" apart from
        // "a", "bc", whose joined text is the same.
        const quint64 n = quint64(v.size());
        m_key.append(QChar(char16_t(n & 0xFFFF))).append(QChar(char16_t((n >> 16) & 0xFFFF)));
        m_key.append(QChar(char16_t((n >> 32) & 0xFFFF))).append(v);
    }
    return m_key;
}

void SoftwareRowIndex::insertFirst(const TableMulti& swList, qsizetype row)
{
    // A key already present keeps its earlier row, so of two equal rows the upper one is found.
    m_first.insertIfAbsent(keyOf(valueAt(swList, row, m_gubun), valueAt(swList, row, m_company),
                                 valueAt(swList, row, m_product)),
                           int32_t(row));
}

qsizetype SoftwareRowIndex::find(QStringView gubun, QStringView company, QStringView product) const
{
    return m_first.value(keyOf(gubun, company, product), -1);
}

void SoftwareRowIndex::noteAppended(const TableMulti& swList, qsizetype row)
{
    insertFirst(swList, row);
}

} // namespace resultrows
