#include "data/ResultRows.h"

#include <algorithm>
#include <limits>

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
    constexpr int64_t limit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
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

qsizetype appendRecord(TableMulti& table, QStringList values)
{
    const bool plain = std::none_of(values.cbegin(), values.cend(),
                                    [](const QString& v) { return v.contains(QLatin1Char('\t')); });
    if (!plain)
        return qsizetype(table.add(values.join(QLatin1Char('\t')), QStringLiteral("\t")));
    if (values.size() != table.m_arrField().size())
        return -1;
    table.m_arrData().append(std::move(values));
    return table.m_arrData().size() - 1;
}

qsizetype regroupHistory(TableMulti& history, const QString& keyField, const TableMulti& owners)
{
    const qsizetype keyColumn = history.getFieldIndex(keyField);
    QList<QStringList>& records = history.m_arrData();
    const qsizetype before = records.size();
    QHash<QString, QList<QStringList>> groups;
    for (QStringList& record : records)
        groups[valueAt(record, keyColumn)].append(std::move(record));
    records.clear();
    const qsizetype idColumn = owners.getFieldIndex(QStringLiteral("ID"));
    for (const QStringList& owner : owners.m_arrData()) {
        // An ID that two owners share takes its rows once, with the first of them.
        auto it = groups.find(valueAt(owner, idColumn));
        if (it == groups.end())
            continue;
        records.append(std::move(it.value()));
        groups.erase(it);
    }
    return before - records.size();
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
    for (const QStringList& record : table->m_arrData())
        highest = std::max(highest, intValue(valueAt(record, column)));
    m_next = highest == std::numeric_limits<int32_t>::max() ? -1 : highest + 1;
}

void NextId::take(int32_t id)
{
    if (m_next < 0)
        return;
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
    const QList<QStringList>& records = swList.m_arrData();
    m_first.reserve(records.size());
    for (qsizetype row = 0; row < records.size(); ++row)
        insertFirst(keyOf(records.at(row)), row);
}

SoftwareRowIndex::Key SoftwareRowIndex::keyOf(const QStringList& record) const
{
    return {valueAt(record, m_gubun), valueAt(record, m_company), valueAt(record, m_product)};
}

void SoftwareRowIndex::insertFirst(Key&& key, qsizetype row)
{
    auto it = m_first.find(key);
    if (it == m_first.end())
        m_first.insert(std::move(key), row);
}

qsizetype SoftwareRowIndex::find(const QString& gubun, const QString& company, const QString& product) const
{
    return m_first.value(Key{gubun, company, product}, -1);
}

void SoftwareRowIndex::noteAppended(const TableMulti& swList, qsizetype row)
{
    insertFirst(keyOf(swList.m_arrData().at(row)), row);
}

} // namespace resultrows
