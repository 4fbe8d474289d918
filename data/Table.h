#pragma once
// One section of a data file in memory: a tag, the line positions of its start and
// end tags, named text columns and the records. `TableMulti` holds many records,
// `TableSingle` exactly one. Operations never fail loudly: an unknown column or a
// missing record gives -1, false, no record, the empty text or kOutOfBounds.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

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
    QString select(int32_t n, const QString& field) const;
    QString selectToStr(int32_t n) const;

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

class TableMulti : public Table {
public:
    TableMulti() = default;
    TableMulti(const TableMulti&) = default;
    TableMulti& operator=(const TableMulti&) = default;

    // The live lists: editing them edits the table.
    QStringList& m_arrField() { return m_fields; }
    const QStringList& m_arrField() const { return m_fields; }
    void setM_arrField(const QStringList& fields) { m_fields = fields; }
    QList<QStringList>& m_arrData() { return m_records; }
    const QList<QStringList>& m_arrData() const { return m_records; }
    void setM_arrData(const QList<QStringList>& records) { m_records = records; }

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
    bool removeAt(qint64 n);
    bool removeAll();
    bool swapNum1(int32_t n1, int32_t n2);
    bool sortByKey(int key, bool ascending);
    void sortByFieldName(const QString& name, const QString& subName, bool ascending);
    void sortByFieldName(const QString& name, bool ascending);
    std::unique_ptr<TableMulti> copyWithZone() const;

private:
    QStringList m_fields;
    QList<QStringList> m_records;
};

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
