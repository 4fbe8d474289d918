#pragma once
// The copyright-holder picker: two tick lists (holders available, holders chosen), a
// filter over the available ones, and a confirm that hands the chosen names to its
// delegate once the window has closed.
#include "agent/windows/PXSelectSearchModel.h"
#include "agent/windows/ToolWindows.h"

#include <QWidget>

class QLineEdit;
class QTableView;

namespace platform::ui {
class CheckListModel;
}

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
    void reload(PXSelectSearchModel::Side side);

    PXSelectSearchModel m_lists;
    platform::ui::CheckListModel* m_available = nullptr;
    platform::ui::CheckListModel* m_chosen = nullptr;
    QTableView* m_companySearchView = nullptr;
    QTableView* m_selectedCompanySearchView = nullptr;
    QLineEdit* m_companySearchField = nullptr;
    PXSelectSearchWindowControllerDelegate* m_delegate = nullptr;
};
