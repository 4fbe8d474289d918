#pragma once
// One section of a data file in memory: a tag, the line positions of its start and
// end tags, named text columns and the records. `TableMulti` holds many records,
// `TableSingle` exactly one. Operations never fail loudly: an unknown column or a
// missing record gives -1, false, no record, the empty text or kOutOfBounds.
//
// A many-record table keeps its records compactly: each record is one line of text
// (its values joined by TAB) in a shared block, so a file's records are the file's
// decoded text itself and cost no string of their own. A record becomes a list of
// separate strings only when one of its values is changed or holds a TAB. Values
// handed out (`select`, `getAt`, the records of `m_arrData`) are copies: they stay
// valid whatever becomes of the table. Copies of a table share its storage until one
// of them changes, so a copy is cheap.
#include "data/TextChunk.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The separator of the values of a record line.
inline const QString kFieldTab = QStringLiteral("\t");

class Table {
public:
    // What `select(n, field)` gives for an unknown column or a missing record.
    static inline const QString kOutOfBounds = QStringLiteral("ERROR : Out of Bounds Index");

    Table() = default;
    virtual ~Table();

    void setTag(const QString& tag) { m_tag = tag; }
    QString getTag() const { return m_tag; }
    void setStartPosition(int32_t position) { m_startPos = position; }
    void setEndPosition(int32_t position) { m_endPos = position; }
    int32_t getStartPosition() const { return m_startPos; }
    int32_t getEndPosition() const { return m_endPos; }

    void setFieldWithRecord(const QString& line, const QString& separator) { initWithRecord(line, separator); }
    std::size_t getDataCount() const { return getCount(); }
    qint64 insertRecord(const QString& line, const QString& separator) { return add(line, separator); }
    bool deleteRecord(int32_t n) { return remove(n); }
    std::optional<QStringList> select(int32_t n) const { return getAt(n); }
    virtual QString select(int32_t n, const QString& field) const;
    virtual QString selectToStr(int32_t n) const;

    virtual bool remove(qint64 n);
    virtual bool setValue(int32_t n, const QString& field, const QString& value);
    virtual qint64 getFieldIndex(const QString& field) const;
    virtual void close();
    virtual void initWithRecord(const QString& line, const QString& separator);
    virtual std::size_t getCount() const;
    virtual qint64 add(const QString& line, const QString& separator);
    virtual qint64 add(const QStringList& record);
    virtual std::optional<QStringList> getAt(int32_t n) const;
    virtual QStringList getFields() const;
    virtual bool replaceAtIndex(int32_t n, const QString& line);

protected:
    Table(const Table&) = default;
    Table& operator=(const Table&) = default;

private:
    QString m_tag;
    int32_t m_startPos = -1;
    int32_t m_endPos = -1;
};

// The values of one record of a many-record table as views, split once. The views
// stay valid until the table is changed; take copies to keep them longer.
class RecordValues {
public:
    qsizetype size() const { return m_values.size(); }
    QStringView at(qsizetype column) const { return m_values[column]; }
    // The value, or `missing` when the record is shorter (a record put in unchecked).
    QStringView value(qsizetype column, QStringView missing = {}) const
    {
        return column >= 0 && column < m_values.size() ? m_values[column] : missing;
    }
    QStringList toStringList() const;

private:
    friend class TableMulti;
    QVarLengthArray<QStringView, 32> m_values;
};

class TableMulti;
class TableRecordRef;

// The live records of a many-record table, as `m_arrData` hands them out: reading a
// record gives a copy of its values; changing, adding or removing records here
// changes the table.
class ConstTableRecords {
public:
    explicit ConstTableRecords(const TableMulti& table) : m_table(&table) {}

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QStringList;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = QStringList;

        const_iterator() = default;
        const_iterator(const TableMulti* table, qsizetype row) : m_table(table), m_row(row) {}
        QStringList operator*() const;
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_row;
            return was;
        }
        bool operator==(const const_iterator& other) const { return m_row == other.m_row; }

    private:
        const TableMulti* m_table = nullptr;
        qsizetype m_row = 0;
    };
    using iterator = const_iterator;
    using value_type = QStringList;
    using size_type = qsizetype;

    qsizetype size() const;
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    QStringList at(qsizetype i) const;
    QStringList operator[](qsizetype i) const { return at(i); }
    QStringList value(qsizetype i) const;
    QStringList first() const { return at(0); }
    QStringList last() const { return at(size() - 1); }
    const_iterator begin() const { return {m_table, 0}; }
    const_iterator end() const { return {m_table, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Every record, copied out.
    QList<QStringList> toList() const;
    operator QList<QStringList>() const { return toList(); }

    friend bool operator==(const ConstTableRecords& a, const QList<QStringList>& b);
    friend bool operator==(const ConstTableRecords& a, const ConstTableRecords& b);

protected:
    const TableMulti* m_table;
};

class TableRecords : public ConstTableRecords {
public:
    explicit TableRecords(TableMulti& table) : ConstTableRecords(table) {}

    using ConstTableRecords::operator[];
    // The live record: assigning to it or to one of its values changes the table.
    TableRecordRef operator[](qsizetype i);

    // Records go in as they are, whatever their length (as `addArrayItems`).
    void append(const QStringList& record);
    void append(const QList<QStringList>& records);
    void insert(qsizetype i, const QStringList& record);
    void removeAt(qsizetype i);
    void removeFirst() { removeAt(0); }
    void removeLast() { removeAt(size() - 1); }
    void clear();
    void reserve(qsizetype n);
    void swapItemsAt(qsizetype i, qsizetype j);
    // Removes every record the predicate holds for (it sees a copy of the record).
    qsizetype removeIf(const std::function<bool(const QStringList&)>& predicate);
    TableRecords& operator=(const QList<QStringList>& records);

private:
    TableMulti& table() const { return *const_cast<TableMulti*>(m_table); }
};

// One value of a live record.
class TableValueRef {
public:
    TableValueRef(TableMulti& table, qsizetype row, qsizetype column) : m_table(&table), m_row(row), m_column(column) {}
    operator QString() const;
    QString toString() const { return *this; }
    // Sets the value; a column past the record's end changes nothing.
    TableValueRef& operator=(const QString& value);
    TableValueRef& operator=(const TableValueRef& other) { return *this = other.toString(); }
    friend bool operator==(const TableValueRef& a, const QString& b) { return a.toString() == b; }

private:
    TableMulti* m_table;
    qsizetype m_row;
    qsizetype m_column;
};

// One live record.
class TableRecordRef {
public:
    TableRecordRef(TableMulti& table, qsizetype row) : m_table(&table), m_row(row) {}
    qsizetype size() const;
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    QString at(qsizetype column) const;
    QString value(qsizetype column, const QString& missing = QString()) const;
    TableValueRef operator[](qsizetype column) { return {*m_table, m_row, column}; }
    QStringList toStringList() const;
    operator QStringList() const { return toStringList(); }
    QString join(QChar separator) const { return toStringList().join(separator); }
    // Replaces the record, as it is (its length unchecked).
    TableRecordRef& operator=(const QStringList& record);
    TableRecordRef& operator=(const TableRecordRef& other) { return *this = other.toStringList(); }
    friend bool operator==(const TableRecordRef& a, const QStringList& b) { return a.toStringList() == b; }

private:
    TableMulti* m_table;
    qsizetype m_row;
};

class TableMulti : public Table {
public:
    TableMulti();
    ~TableMulti() override;
    TableMulti(const TableMulti& other);
    TableMulti& operator=(const TableMulti& other);

    // The column names: editing the list edits the table.
    QStringList& m_arrField() { return m_fields; }
    const QStringList& m_arrField() const { return m_fields; }
    void setM_arrField(const QStringList& fields) { m_fields = fields; }
    // The live records (see TableRecords).
    TableRecords m_arrData() { return TableRecords(*this); }
    ConstTableRecords m_arrData() const { return ConstTableRecords(*this); }
    void setM_arrData(const QList<QStringList>& records);

    using Table::select;
    QString select(int32_t n, const QString& field) const override;
    QString selectToStr(int32_t n) const override;
    bool remove(qint64 n) override;
    bool setValue(int32_t n, const QString& field, const QString& value) override;
    qint64 getFieldIndex(const QString& field) const override;
    void close() override;
    void initWithRecord(const QString& line, const QString& separator) override;
    std::size_t getCount() const override;
    qint64 add(const QString& line, const QString& separator) override;
    qint64 add(const QStringList& record) override;
    std::optional<QStringList> getAt(int32_t n) const override;
    QStringList getFields() const override;
    bool replaceAtIndex(int32_t n, const QString& line) override;

    // Appends the records as they are; their lengths are the caller's business.
    void addArrayItems(const QList<QStringList>& records);
    // The same for all records of another table, sharing its storage.
    void addArrayItems(const TableMulti& other);
    bool removeAt(qint64 n);
    bool removeAll();
    bool swapNum1(int32_t n1, int32_t n2);
    bool sortByKey(int key, bool ascending);
    void sortByFieldName(const QString& name, const QString& subName, bool ascending);
    void sortByFieldName(const QString& name, bool ascending);
    std::unique_ptr<TableMulti> copyWithZone() const;

    // ---- fast paths by column position (from getFieldIndex) -------------------------
    qsizetype size() const;
    // Number of values of record `row` (0 <= row < size()).
    qsizetype valueCount(qsizetype row) const;
    // A value as a view (valid until the table changes), or `missing` when the record
    // has no such column.
    QStringView valueView(qsizetype row, qsizetype column, QStringView missing = {}) const;
    // The values of record `row`, split once.
    void values(qsizetype row, RecordValues& out) const;
    // The first `count` values of record `row` into `out`, split in one pass; answers
    // how many the record has of them (fewer when it is shorter).
    qsizetype firstValues(qsizetype row, QStringView* out, qsizetype count) const;
    // The record as one line (its values joined by TAB, none holding a TAB) when it is
    // held so; none when its values are held as separate strings.
    std::optional<QStringView> lineView(qsizetype row) const;
    // Sets one value; false when the record has no such column.
    bool setValueAt(qsizetype row, qsizetype column, const QString& value);
    // Appends the values joined by TAB exactly as `add(line, "\t")` would take that
    // line (a value holding a TAB splits, and the record is refused unless the count
    // then equals the column count). Answers the new record's index or -1.
    qsizetype appendJoined(std::span<const QStringView> values);
    // Appends a line of a file read into `chunk`, at [offset, offset + length), when its
    // value count equals the column count; `tabs` is how many TABs it holds when the
    // reader counted them (else -1). Answers the new index or -1.
    qsizetype appendLine(const TextChunkPtr& chunk, qsizetype offset, qsizetype length, qsizetype tabs = -1);
    // Removes every record for which the predicate (given the record's index in the
    // table as it was) holds; answers how many went.
    qsizetype removeRecordsIf(const std::function<bool(qsizetype row)>& predicate);
    // Keeps the records listed, in the order listed; the others go.
    void keepRecords(const std::vector<qsizetype>& order);
    // Inserts a copy of the record before `row` (at the end when row >= size()).
    void insertRecordAt(qsizetype row, const QStringList& record);
    void reserveRecords(qsizetype n);

private:
    friend class ConstTableRecords;
    friend class TableRecords;
    friend class TableRecordRef;
    friend class TableValueRef;

    struct Row {
        qsizetype offset;   // in the chunk, or the list slot
        uint32_t length;    // of the line, in UTF-16 units
        uint32_t chunk;     // chunk index, or kListRow
    };
    static constexpr uint32_t kListRow = std::numeric_limits<uint32_t>::max();
    // The record descriptors in order. They are plain bytes, grown with realloc: a large
    // table grows where it lies (the system moves its pages) instead of being copied.
    class RowArray {
    public:
        RowArray() = default;
        ~RowArray() { std::free(m_data); }
        RowArray(const RowArray& other);
        RowArray& operator=(const RowArray& other);
        RowArray(RowArray&& other) noexcept
            : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
              m_capacity(std::exchange(other.m_capacity, 0))
        {
        }
        RowArray& operator=(RowArray&& other) noexcept
        {
            std::swap(m_data, other.m_data);
            std::swap(m_size, other.m_size);
            std::swap(m_capacity, other.m_capacity);
            return *this;
        }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        Row& operator[](std::size_t i) { return m_data[i]; }
        const Row& operator[](std::size_t i) const { return m_data[i]; }
        Row* begin() { return m_data; }
        Row* end() { return m_data + m_size; }
        const Row* begin() const { return m_data; }
        const Row* end() const { return m_data + m_size; }
        void reserve(std::size_t n);
        void push_back(const Row& row)
        {
            if (m_size == m_capacity)
                reserve(m_capacity < 16 ? 16 : m_capacity + m_capacity / 2);
            m_data[m_size++] = row;
        }
        void insert(Row* at, const Row& row);
        void erase(Row* at);

    private:
        Row* m_data = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };
    struct Store;

    Store& store();
    QStringView lineOf(const Row& row) const;
    QStringList recordAt(qsizetype row) const;
    // Record `row` as separate strings, so one value can change.
    QStringList& listOf(qsizetype row);
    Row makeRow(const QStringList& record);
    Row makeLine(QStringView line);
    // Room for a line of n units at the end of the table's text; `row` describes it.
    char16_t* claimLine(qsizetype n, Row& row);
    // Stable sort by one column, then by a second one unless it is -1.
    void sortByColumns(qsizetype first, qsizetype second, bool ascending);
    void setRecord(qsizetype row, const QStringList& record);
    void releaseRow(const Row& row);
    void resetIfEmpty();
    qsizetype newListSlot(QStringList record);

    QStringList m_fields;
    QExplicitlySharedDataPointer<Store> d;
};

// The storage of a many-record table, shared by its copies until one of them changes.
struct TableMulti::Store : QSharedData {
    RowArray rows;
    std::vector<TextChunkPtr> chunks;
    std::vector<QStringList> lists;      // records kept as separate strings
    std::vector<qsizetype> freeLists;    // slots of `lists` no record uses
    uint32_t tail = kListRow;            // chunk that records added in code go to
    qsizetype tailCapacity = 0;          // size of the last such chunk made
};

inline qsizetype TableMulti::size() const
{
    return qsizetype(d->rows.size());
}

inline QStringView TableMulti::lineOf(const Row& row) const
{
    return QStringView(d->chunks[row.chunk]->data.get() + row.offset, qsizetype(row.length));
}

class TableSingle : public Table {
public:
    TableSingle() = default;
    TableSingle(const TableSingle&) = default;
    TableSingle& operator=(const TableSingle&) = default;

    // Not-found answer of `getFieldIndex`: never a valid index.
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

    QStringList& m_arrField() { return m_fields; }
    const QStringList& m_arrField() const { return m_fields; }
    void setM_arrField(const QStringList& fields) { m_fields = fields; }
    QStringList& m_arrData() { return m_record; }
    const QStringList& m_arrData() const { return m_record; }
    void setM_arrData(const QStringList& record) { m_record = record; }

    bool remove(qint64 n) override;
    qint64 getFieldIndex(const QString& field) const override;
    void close() override;
    void initWithRecord(const QString& line, const QString& separator) override;
    std::size_t getCount() const override;
    qint64 add(const QString& line, const QString& separator) override;
    qint64 add(const QStringList& record) override;
    std::optional<QStringList> getAt(int32_t n) const override;
    QStringList getFields() const override;

private:
    void fit();

    QStringList m_fields;
    QStringList m_record;
};
