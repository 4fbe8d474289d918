#pragma once
// Helpers shared by the merged list and the investigation result: reading counts and
// IDs, handing out new IDs, and finding a program's row without scanning the table.
#include "data/Table.h"
#include "data/TextKeyMap.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace resultrows {

// A value read as a decimal integer from its leading digits, as counts and IDs are
// read: leading white space and one sign are allowed, text without leading digits
// gives 0, values beyond the 32-bit range saturate.
int32_t intValue(QStringView text);

// True only when the whole value is a decimal integer equal to 0 ("0", "00", "-0");
// "-", the empty text and other text are not counts and never read as zero here.
bool isNumericZero(QStringView text);

// A count written back: decimal, clamped to the 32-bit range.
QString countText(int64_t value);

// The value of a record at a column, or the out-of-bounds text when the record is
// short or the column unknown, as a lookup by column name would answer.
inline const QString& valueAt(const QStringList& record, qsizetype column)
{
    return column >= 0 && column < record.size() ? record.at(column) : Table::kOutOfBounds;
}
inline QStringView valueAt(const RecordValues& record, qsizetype column)
{
    return record.value(column, Table::kOutOfBounds);
}
inline QStringView valueAt(const TableMulti& table, qsizetype row, qsizetype column)
{
    return table.valueView(row, column, Table::kOutOfBounds);
}

// Appends the values as one record, exactly as adding them joined by TAB would (a
// value holding a TAB splits and the record is refused); answers the new row or -1.
qsizetype appendRecord(TableMulti& table, std::initializer_list<QStringView> values);
qsizetype appendRecord(TableMulti& table, const QStringList& values);

// Puts the history rows of each owner (user or software row) together, in the owners'
// order, keeping their order within an owner; rows whose key names no owner go.
// Answers how many rows went.
qsizetype regroupHistory(TableMulti& history, const QString& keyField, const TableMulti& owners);

// Next ID of a table with an `ID` column: the largest ID + 1, 0 for an empty table,
// -1 without a table or when the next ID would leave the 32-bit range. `take` keeps
// it right while rows are appended, so a merge reads the table once.
class NextId {
public:
    explicit NextId(const TableMulti* table);
    int32_t peek() const { return m_next; }
    // Notes that `id` is now in the table.
    void take(int32_t id);

private:
    int32_t m_next = -1;
};

// The first software row, in table order, for each (GUBUN, COMPANY, PRODUCT): what a
// scan of the table from its top would find, kept while rows are appended.
class SoftwareRowIndex {
public:
    explicit SoftwareRowIndex(const TableMulti& swList);
    // Row index, or -1.
    qsizetype find(QStringView gubun, QStringView company, QStringView product) const;
    // Call after appending row `row` to the indexed table.
    void noteAppended(const TableMulti& swList, qsizetype row);

private:
    // The three values as one text, each after its length, so no value can run
    // into the next.
    QStringView keyOf(QStringView gubun, QStringView company, QStringView product) const;
    void insertFirst(const TableMulti& swList, qsizetype row);

    qsizetype m_gubun = -1, m_company = -1, m_product = -1;
    TextKeyMap m_first;
    mutable QString m_key;
};

} // namespace resultrows
