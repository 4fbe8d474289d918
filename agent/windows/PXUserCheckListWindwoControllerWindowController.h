#pragma once
// The user-checklist editor: the entries of "userchecklist.dat" in an editable,
// sortable table; entries added through the entry form, from chosen application
// bundles or from a drop (folders walked on a worker); deletion, saving the whole file
// (DB_ID from the current order) and the spreadsheet export. The entry form
// PXUserDefineWindowController builds one typed entry.
//
//     PXUserCheckListWindwoControllerWindowController editor(parentWindow);
//     editor.runModal(); // returns when the window closes
#include "agent/windows/UserCheckListModel.h"
#include "platform/Worker.h"
#include "platform/ui/ListTableModel.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QDialog;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

class PXUserDefineWindwoDelegate {
public:
    virtual ~PXUserDefineWindwoDelegate() = default;
    virtual void userInputValue(const UserCheckListEntry& entry, bool changed) = 0;
};

class PXUserDefineWindowController : public QObject {
    Q_OBJECT
public:
    // Fields by object name: "representativeCopyRightField", "representativeProgramField",
    // "companyField", "productNameField", "productVersionField", "originalFileNameField",
    // "exeFileNameField", "priceField"; buttons "confirmButton", "cancelButton".
    explicit PXUserDefineWindowController(PXUserDefineWindwoDelegate* delegate, QWidget* parent = nullptr);
    ~PXUserDefineWindowController() override;

    int runModal();
    QWidget* window() const;
    const UserCheckListEntry& userDefineDic() const { return m_entry; }
    bool isChanged() const { return m_isChanged; }

    void confirmButton();
    void cancelButton();

private:
    PXUserDefineWindwoDelegate* m_delegate;
    UserCheckListEntry m_entry;
    bool m_isChanged = false;
    QPointer<QDialog> m_window;
    QList<QLineEdit*> m_fields; // in key order
};

class PXUserCheckListWindwoControllerWindowController : public QObject, public PXUserDefineWindwoDelegate {
    Q_OBJECT
public:
    using TableModel = platform::ui::ListTableModel<UserCheckListEntry>;

    // Loads the user checklist when it exists; one that exists but does not open is
    // reported and left alone until a save is confirmed over it.
    explicit PXUserCheckListWindwoControllerWindowController(QWidget* parent = nullptr);
    // Asks a running drop walk to stop and joins it.
    ~PXUserCheckListWindwoControllerWindowController() override;

    int runModal();
    // Buttons by object name: "addButton", "fileSelectButton", "removeButton",
    // "saveButton", "excelSaveButton", "closeButton"; the table "table".
    QWidget* window() const;
    QTableView* table() const { return m_table; }
    TableModel* resultArray() const { return m_model; }
    QPushButton* saveButtonWidget() const { return m_saveButton; }

    void getCheckListInfo();
    void addButton();
    void fileSelectButton();
    void removeButton();
    void saveButton();
    void excelSaveButton();
    void closeBtn();
    void selectAll();
    void deselect();
    // A drop of file paths onto the table (a drop without file names changes nothing).
    void acceptDrop(const QStringList& paths);
    void addAppInfo(const QString& bundlePath);
    // A drop walk is going on.
    bool isWalking() const { return m_walking; }

    void userInputValue(const UserCheckListEntry& entry, bool changed) override;

    static QString incodingForSpecialCharacter(const QString& text);

private:
    void buildWindow(QWidget* parent);
    void windowWillClose();
    void setChanged(bool changed);
    void startNextDrop();
    void alert(const QString& message, bool critical);

    TableModel* m_model = nullptr;
    QPointer<QDialog> m_window;
    QTableView* m_table = nullptr;
    QPushButton* m_saveButton = nullptr;
    std::unique_ptr<PXUserDefineWindowController> m_userDefineWindowController;
    bool m_unreadableFile = false; // the file exists but did not open
    QList<QStringList> m_pendingDrops;
    bool m_walking = false; // a walk's entries have not reached the table yet
    std::unique_ptr<QObject> m_context; // posts of the walk reach the window through it
    platform::Worker m_walker;
};
