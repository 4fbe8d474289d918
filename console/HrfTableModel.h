#pragma once
// The software table of the per-PC result form: the document's own "#SWLIST" table
// shown through the list of visible rows (every row but kind "99"), sorted by the
// table's own sort so that saving writes the order shown. Takes checklist entries as
// drops. Without a table (a file not read, or still being read) it has no rows and
// takes no drop.
#include "console/ChecklistRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

class TableMulti;

class HrfTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HrfTableModel(QObject* parent = nullptr);

    // Column identifiers by position: "Order", "GUBUN", "SW_TYPE", "COMPANY",
    // "DISP_PRODUCT", "SERIAL_NO", "INSTALL_DATE", "CREATE_DATE", "EXE_FILE", "PATH", "ETC".
    static const QStringList& identifiers();

    // The table shown (not owned); null: none.
    void setTable(TableMulti* swlist);
    TableMulti* table() const { return m_table; }
    // For each visible row, the index of its record.
    const QList<int>& showArray() const { return m_showArray; }
    // Rebuilds the visible rows after the table changed.
    void reload();
    // Removes the records of the given visible rows, highest row first.
    void removeVisibleRows(QList<int> rows);

    // Called with the entries of an accepted drop; the drop counts as accepted at once.
    std::function<void(const ChecklistRecords&)> onEntriesDropped;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts every record (hidden ones too) by the column; "Order" does not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    // A drop lands above a visible row or just past the last one; never further down.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void rebuild();

    TableMulti* m_table = nullptr;
    QList<int> m_showArray;
    qint64 m_gubun = -1;
};
