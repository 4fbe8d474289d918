#pragma once
// The PC picker: the PCs of an investigation result with a tick each; the ticked PCs'
// IDs go to the delegate, with the entries handed in when the picker serves checklist
// entries. Made for one modal run by its caller, which keeps the table and the entries.
#include "console/ChecklistRecord.h"
#include "platform/ui/ClosingDialog.h"
#include "platform/ui/ListTableModel.h"

#include <QStringList>

class QCheckBox;
class QTableView;
class TableMulti;

class selectPCDelegate {
public:
    virtual ~selectPCDelegate() = default;
    // The IDs of the ticked PCs, in list order. Both answers are optional.
    virtual void selectPC(const QStringList& ids) { (void)ids; }
    virtual void selectPC(const QStringList& ids, const ChecklistRecords& selectedArr)
    {
        (void)ids;
        (void)selectedArr;
    }
};

class PXSelectPCWindowController : public ClosingDialog {
    Q_OBJECT
public:
    // One row of the list: what it shows of its user row, and its tick.
    struct Item {
        int position = 0; // counted from 1
        QString groupName, userName, pcName, pcKinds;
        bool check0 = false;
    };

    explicit PXSelectPCWindowController(QWidget* parent = nullptr);
    ~PXSelectPCWindowController() override;

    // The PCs to offer: a table with the nine user columns of an investigation result.
    void setUserInfo(const TableMulti* userInfo) { m_userInfo = userInfo; }
    const TableMulti* userInfo() const { return m_userInfo; }
    // Entries handed back with the chosen PCs when `isChecckList` is set.
    void setPasteArr(const ChecklistRecords& entries) { m_pasteArr = entries; }
    const ChecklistRecords& pasteArr() const { return m_pasteArr; }
    void setIsChecckList(bool isCheckList) { m_isChecckList = isCheckList; }
    bool isChecckList() const { return m_isChecckList; }
    selectPCDelegate* delegate() const { return m_delegate; }
    void setDelegate(selectPCDelegate* delegate) { m_delegate = delegate; }

    // Builds the list from the user table; `run` does it first.
    void windowDidLoad();
    // Runs the picker application-modal through the dialog service.
    void run();

    // The select button, the cancel button and the select-all check box.
    void pressSelect();
    void pressCancel();
    void pressSelectAll();

    QTableView* listView() const { return m_listView; }
    QCheckBox* selectAllBtn() const { return m_selectAllBtn; }
    platform::ui::ListTableModel<Item>* items() const { return m_items; }

private:
    void tickChanged(int row);
    void windowWillClose();

    const TableMulti* m_userInfo = nullptr;
    ChecklistRecords m_pasteArr;
    bool m_isChecckList = false;
    selectPCDelegate* m_delegate = nullptr;
    QTableView* m_listView = nullptr;
    QCheckBox* m_selectAllBtn = nullptr;
    platform::ui::ListTableModel<Item>* m_items = nullptr;
};
