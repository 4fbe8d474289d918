#pragma once
// The two tables of the merged-list form: the software rows with a tick each, and the
// PCs on which the selected software was found. Both show the document's own tables
// through lists of rows; sorting sorts those tables, so saving writes the order shown.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>

class TlsDocument;

class TlsSoftwareModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TlsSoftwareModel(QObject* parent = nullptr);

    // "Order", "GUBUN", "SW_TYPE", "COMPANY", "PRODUCT", "INSTALL_CNT", "ETC".
    static const QStringList& identifiers();
    // What the SW_TYPE column shows: "-", "상용" and "폰트" as stored, otherwise "상용"
    // for the integer value 0 and "-" for anything else.
    static QString swTypeText(const QString& swType);

    // The document shown (not owned); null: none.
    void setDocument(TlsDocument* document);
    TlsDocument* document() const { return m_doc; }
    // For each visible row (every row but kind "99"), its record index.
    const QList<int>& showArray() const { return m_showArray; }
    void reload();
    // A click on a column header: the tick column toggles every row that has a state.
    void headerClicked(int section);
    // When set, a sort asks for it here (column identifier, ascending) instead of sorting
    // at once: the window sorts a large list off the GUI thread.
    std::function<void(const QString& field, bool ascending)> onSortRequested;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void rebuild();

    TlsDocument* m_doc = nullptr;
    QList<int> m_showArray;
};

class TlsPcListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TlsPcListModel(QObject* parent = nullptr);

    // "Order", "GROUP_NAME", "USER_NAME", "PC_NAME", "PC_IP", "EXE_FILE", "PATH",
    // "INSTALL_DATE", "CREATE_DATE", "SERIAL_NO", "PC_KINDS".
    static const QStringList& identifiers();

    void setDocument(TlsDocument* document);
    // The PCs of software record `record` (-1: none selected).
    void setSoftwareRecord(int record);
    int softwareRecord() const { return m_record; }
    // The history rows shown, in table order.
    const QList<int>& optionalTableIndexes() const { return m_rows; }
    // Recomputes the list for the same software row (after the tables were sorted).
    void reloadOptionalTableIndex();
    // When set, a sort asks for it here (column identifier, ascending) instead of sorting
    // at once: the window sorts the large history off the GUI thread.
    std::function<void(const QString& field, bool ascending)> onSortRequested;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    TlsDocument* m_doc = nullptr;
    int m_record = -1;
    QList<int> m_rows;
};
