#pragma once
// The software picker of the users-of-selected-software page: one row per program of the
// investigation result, each with a tick; accepting hands the delegate the programs left
// unticked.
#include <QList>
#include <QString>
#include <QWidget>

class QTableView;
class Table;

namespace platform::ui {
template <typename Row>
class ListTableModel;
}

// Receives the picker's choice.
class SelectSWDelegate {
public:
    virtual ~SelectSWDelegate() = default;
    // `unticked`: record positions in "#SWLIST" (from 0) of the programs left unticked.
    virtual void selectSW(const QList<int>& unticked) = 0;
};

class PXSelectSWWindowController : public QWidget {
    Q_OBJECT
public:
    // One program as the picker lists it.
    struct Item {
        int record = 0;      // position in "#SWLIST"
        bool check0 = false; // ticked
        QString check1;      // GUBUN
        QString check2;      // SW_TYPE
        QString check3;      // COMPANY
        QString check4;      // PRODUCT
        QString check5;      // INSTALL_CNT
        QString check6;      // ETC
    };

    explicit PXSelectSWWindowController(QWidget* parent = nullptr);
    ~PXSelectSWWindowController() override;

    // The rows to offer, one per "#SWLIST" record in file order, none ticked.
    static QList<Item> itemsOf(const Table& software);
    void setSelectedArr(const QList<Item>& items);
    void setDelegate(SelectSWDelegate* delegate) { m_delegate = delegate; }

    // Hands the delegate the unticked programs, then ends the modal run and closes.
    void pressAccept();

    QTableView* listView() const { return m_listView; }
    platform::ui::ListTableModel<Item>* model() const { return m_items; }

private:
    QTableView* m_listView;
    platform::ui::ListTableModel<Item>* m_items;
    SelectSWDelegate* m_delegate = nullptr;
};
