#pragma once
// The copyright-holder picker: two tick lists (holders available, holders chosen), a
// filter over the available ones, and a confirm that hands the chosen names to its
// delegate once the window has closed.
#include "agent/windows/PXSelectSearchModel.h"
#include "agent/windows/ToolWindows.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLineEdit;
class QTableView;

// One side of the picker shown as a table: the tick ("CHECK") and the name.
class PXSelectSearchTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    PXSelectSearchTableModel(PXSelectSearchModel& lists, PXSelectSearchModel::Side side, QObject* parent = nullptr);

    // The lists changed: show them again.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PXSelectSearchModel& m_lists;
    const PXSelectSearchModel::Side m_side;
};

class PXSelectSearchWindowController : public QWidget {
    Q_OBJECT
public:
    // `checkListPath`: the main checklist; the settings' one when empty.
    explicit PXSelectSearchWindowController(const QString& checkListPath = QString(), QWidget* parent = nullptr);

    void setDelegate(PXSelectSearchWindowControllerDelegate* delegate) { m_delegate = delegate; }
    PXSelectSearchWindowControllerDelegate* delegate() const { return m_delegate; }

    void addCompany();
    void removeCompany();
    void copyrightSearch();
    void search();
    void cancel();

    PXSelectSearchModel& lists() { return m_lists; }

private:
    void reloadTables();

    PXSelectSearchModel m_lists;
    PXSelectSearchTableModel* m_available = nullptr;
    PXSelectSearchTableModel* m_chosen = nullptr;
    QTableView* m_companySearchView = nullptr;
    QTableView* m_selectedCompanySearchView = nullptr;
    QLineEdit* m_companySearchField = nullptr;
    PXSelectSearchWindowControllerDelegate* m_delegate = nullptr;
};
