#include "data/Table.h"

#include "data/SortCompare.h"
#include "platform/Log.h"

#include <algorithm>

namespace {

// QString::split with KeepEmptyParts, but the list is sized once: a record's list
// stays one small allocation instead of growing step by step.
QStringList splitLine(const QString& line, const QString& separator)
{
    if (separator.size() != 1)
        return line.split(separator, Qt::KeepEmptyParts);
    const QChar sep = separator.front();
    QStringList values;
    values.reserve(line.count(sep) + 1);
    const QStringView view(line);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = view.indexOf(sep, from);
        if (at < 0) {
            values.append(view.mid(from).toString());
            return values;
        }
        values.append(view.mid(from, at - from).toString());
        from = at + 1;
    }
}

inline QStringView valueAt(const QStringList& record, qsizetype column)
{
    return column < record.size() ? QStringView(record.at(column)) : QStringView();
}

} // namespace

// ---- Table --------------------------------------------------------------------

Table::~Table() = default;

QString Table::select(int32_t n, const QString& field) const
{
    const qint64 column = getFieldIndex(field);
    if (column == -1)
        return kOutOfBounds;
    const std::optional<QStringList> record = getAt(n);
    // Compared unsigned, so the one-record table's not-found value lands here too.
    if (!record || quint64(column) >= quint64(record->size()))
        return kOutOfBounds;
    return record->at(qsizetype(column));
}

QString Table::selectToStr(int32_t n) const
{
    const std::optional<QStringList> record = getAt(n);
    return record ? record->join(QLatin1Char('\t')) : QString();
}

bool Table::remove(qint64)
{
    return false;
}

bool Table::setValue(int32_t, const QString&, const QString&)
{
    return false;
}

qint64 Table::getFieldIndex(const QString&) const
{
    return -1;
}

void Table::close() {}

void Table::initWithRecord(const QString&, const QString&) {}

std::size_t Table::getCount() const
{
    return 0;
}

qint64 Table::add(const QString&, const QString&)
{
    return -1;
}

qint64 Table::add(const QStringList&)
{
    return -1;
}

std::optional<QStringList> Table::getAt(int32_t) const
{
    return std::nullopt;
}

QStringList Table::getFields() const
{
    return {};
}

bool Table::replaceAtIndex(int32_t, const QString&)
{
    return false;
}

// ---- TableMulti ---------------------------------------------------------------

bool TableMulti::remove(qint64 n)
{
    return removeAt(n);
}

bool TableMulti::setValue(int32_t n, const QString& field, const QString& value)
{
    if (n < 0 || n >= m_records.size())
        return false;
    const qsizetype column = m_fields.indexOf(field);
    // A record put in unchecked may be short; never write past its end.
    if (column < 0 || column >= m_records[n].size())
        return false;
    m_records[n][column] = value;
    return true;
}

qint64 TableMulti::getFieldIndex(const QString& field) const
{
    return m_fields.indexOf(field);
}

void TableMulti::close()
{
    m_fields.clear();
    m_records.clear();
}

void TableMulti::initWithRecord(const QString& line, const QString& separator)
{
    m_fields = splitLine(line, separator);
}

std::size_t TableMulti::getCount() const
{
    return std::size_t(m_records.size());
}

qint64 TableMulti::add(const QString& line, const QString& separator)
{
    QStringList record = splitLine(line, separator);
    if (record.size() != m_fields.size())
        return -1;
    m_records.append(std::move(record));
    return m_records.size() - 1;
}

qint64 TableMulti::add(const QStringList& record)
{
    if (record.size() != m_fields.size()) {
        qCWarning(lcData).noquote() << QStringLiteral("ERROR : ");
        return -1;
    }
    m_records.append(record);
    return 0;
}

std::optional<QStringList> TableMulti::getAt(int32_t n) const
{
    if (n < 0 || n >= m_records.size())
        return std::nullopt;
    return m_records.at(n);
}

QStringList TableMulti::getFields() const
{
    return m_fields;
}

bool TableMulti::replaceAtIndex(int32_t n, const QString& line)
{
    if (n < 0 || n >= m_records.size())
        return false;
    m_records[n] = splitLine(line, QStringLiteral("\t"));
    return true;
}

void TableMulti::addArrayItems(const QList<QStringList>& records)
{
    m_records.append(records);
}

bool TableMulti::removeAt(qint64 n)
{
    if (n < 0 || n >= m_records.size())
        return false;
    m_records.removeAt(qsizetype(n));
    return true;
}

bool TableMulti::removeAll()
{
    m_records.clear();
    return true;
}

bool TableMulti::swapNum1(int32_t n1, int32_t n2)
{
    const qsizetype count = m_records.size();
    if (n1 < 0 || n2 < 0 || n1 >= count || n2 >= count || n1 == n2)
        return false;
    m_records.swapItemsAt(n1, n2);
    return true;
}

bool TableMulti::sortByKey(int, bool)
{
    return true;
}

void TableMulti::sortByFieldName(const QString& name, const QString& subName, bool ascending)
{
    const qsizetype first = m_fields.indexOf(name);
    const qsizetype second = m_fields.indexOf(subName);
    if (name.isNull() || subName.isNull() || first < 0 || second < 0)
        return;
    std::stable_sort(m_records.begin(), m_records.end(),
                     [first, second, ascending](const QStringList& l, const QStringList& r) {
                         std::weak_ordering order = compareSortValues(valueAt(l, first), valueAt(r, first));
                         if (order == 0)
                             order = compareSortValues(valueAt(l, second), valueAt(r, second));
                         return ascending ? order < 0 : order > 0;
                     });
}

void TableMulti::sortByFieldName(const QString& name, bool ascending)
{
    const qsizetype column = m_fields.indexOf(name);
    if (name.isNull() || column < 0)
        return;
    std::stable_sort(m_records.begin(), m_records.end(),
                     [column, ascending](const QStringList& l, const QStringList& r) {
                         const std::weak_ordering order = compareSortValues(valueAt(l, column), valueAt(r, column));
                         return ascending ? order < 0 : order > 0;
                     });
}

std::unique_ptr<TableMulti> TableMulti::copyWithZone() const
{
    return std::make_unique<TableMulti>(*this);
}

// ---- TableSingle --------------------------------------------------------------

bool TableSingle::remove(qint64 n)
{
    if (n < 0 || n >= m_record.size())
        return false;
    m_record.removeAt(qsizetype(n));
    return true;
}

qint64 TableSingle::getFieldIndex(const QString& field) const
{
    const qsizetype column = m_fields.indexOf(field);
    return column < 0 ? kNotFound : column;
}

void TableSingle::close()
{
    m_fields.clear();
    m_record.clear();
}

void TableSingle::initWithRecord(const QString& line, const QString& separator)
{
    m_fields = splitLine(line, separator);
}

std::size_t TableSingle::getCount() const
{
    return m_record.isEmpty() ? 0 : 1;
}

void TableSingle::fit()
{
    const qsizetype columns = m_fields.size();
    if (m_record.size() > columns)
        m_record.resize(columns);
    while (m_record.size() < columns)
        m_record.append(QStringLiteral("-"));
}

qint64 TableSingle::add(const QString& line, const QString& separator)
{
    m_record = splitLine(line, separator);
    fit();
    return 0;
}

qint64 TableSingle::add(const QStringList& record)
{
    m_record = record;
    fit();
    return 0;
}

std::optional<QStringList> TableSingle::getAt(int32_t) const
{
    return m_record;
}

QStringList TableSingle::getFields() const
{
    return m_fields;
}
