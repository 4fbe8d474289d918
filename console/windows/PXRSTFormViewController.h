#pragma once
// The document view of an investigation result (".rst") inside the document tabs: the
// base information of the investigated organisation above (its controls are the
// source of the "#BASEINFO" record), the software and PC tables below in two views,
// and the commands that correct, extend, export and anonymise the result.
//
// A result opened from a file is read on a worker; until it has been read, and for
// good when it cannot be read, the form holds no tables: nothing can be added,
// deleted, exported or saved over the file.
#include "console/BackgroundSort.h"
#include "console/RstBaseInfo.h"
#include "console/RstTables.h"
#include "console/windows/PXDelPrivacyWindowController.h"
#include "console/windows/PXFormViewController.h"
#include "console/windows/PXInputSoftwareWindowController.h"
#include "console/windows/PXInputUserWindowController.h"
#include "console/windows/PXSelectPCWindowController.h"
#include "platform/Worker.h"

#include <QString>

#include <memory>
#include <optional>

class FileRST;
class QAction;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;

class PXRSTFormViewController : public PXFormViewController,
                                public PXDelPrivacyWindowControllerDelegate,
                                public PXInputUserWindowControllerDelegate,
                                public PXInputSoftwareWindowControllerDelegate,
                                public selectPCDelegate {
    Q_OBJECT
public:
    // A form on the investigation result at `filePath` (read on a worker); none: a new,
    // empty result that starts from the settings' enforcement defaults.
    explicit PXRSTFormViewController(const std::optional<QString>& filePath, QWidget* parent = nullptr);
    ~PXRSTFormViewController() override;

    // A new document's investigation result (from a merged list); null keeps the empty
    // one the form made. It is put in the form's order on a worker: until then the
    // form holds no result (isLoading), then documentLoaded reports it.
    void setRSTFile(std::unique_ptr<FileRST> result);
    // The text of the company-name field (for the default file name).
    QString companyName() const;
    // The base-information check: the first missing value is named in an alert and its
    // control takes the focus. Unsaved changes and merges do not matter here. A form
    // that holds no result answers NO.
    bool canSave() const override;
    // Rebuilds the record from the controls and writes the result to `path`; on success
    // `path` becomes the form's path.
    bool saveCurrentFileWithFilePath(const QString& path) override;

    // The document; null while it is being read or when it could not be read.
    FileRST* rst() const { return m_rst.get(); }
    bool isLoading() const { return m_loading; }
    RstTables& tables() { return m_tables; }
    QTableView* BaseTableView() const { return m_baseTable; }
    QTableView* optionalTableView() const { return m_optionalTable; }
    // A header click's sort is running (off the GUI thread: the history can hold
    // hundreds of thousands of rows).
    bool isSorting() const { return m_sorter.isSorting(); }

    // ---- commands -------------------------------------------------------------------
    void saveItem();
    void saveAnotherNameItem();
    // The form's own "저장": the application's save command, so both take one road.
    void RSTSave();
    void selectTableType(int column);
    void openGroupInfoView();
    void openOptionalView();
    void openDelPrivacyWindow();
    void allChange();
    void upAction();
    void downAction();
    // Deletes the chosen rows of the table that carries `menu` (the rows clicked when it
    // opened, see menuWillOpen).
    void deleteSelectedRow(QMenu* menu);
    void exportExels();

    bool isHiddenOptionalView() const { return m_hiddenOptionalView; }
    void setHiddenOptionalView(bool hidden);
    bool isHiddengroupInfoView() const { return m_hiddenGroupInfoView; }
    void setHiddengroupInfoView(bool hidden);

    // ---- context menus ----------------------------------------------------------------
    // The menus of the software and the PC tables.
    QMenu* SWMenu() const { return m_swMenu; }
    QMenu* PCMenu() const { return m_pcMenu; }
    // Prepares the menu of `table` for a click on `clickedRow` (-1: none): remembers the
    // row and enables the items by the rules of the view.
    void menuWillOpen(QTableView* table, int clickedRow);

    // ---- adding software and PCs ---------------------------------------------------------
    // Merges a per-PC result or another investigation result chosen in an open panel.
    void mergeHRF();
    void mergeRST();
    // By PC: a new PC typed in the user-input dialog. By software: the PCs without the
    // selected software, offered in the PC picker.
    void addItem();
    // Shows the application's checklist viewer (the one it keeps, made when none).
    void searchItem();
    // Software typed by hand in the software-input dialog (kept for the form's life).
    void inputItem();
    // Attaches entries to PCs: at once to the selected PC in the by-PC view; through
    // the PC picker in the by-software view.
    void openSelectPCWindowSelector(const ChecklistRecords& entries);
    // Asks for the operating system of the PC just added, then shows the viewer.
    void selectOSSelector();
    // The PC picker's answers: the chosen PCs (user ID texts) get the selected
    // software; or each entry becomes a new program installed on the chosen PCs.
    void selectPC(const QStringList& userIds) override;
    void selectPC(const QStringList& userIds, const ChecklistRecords& entries) override;
    // The software-input dialog's confirmation (and the variant it never sends).
    void inputSoftwareWindowController(PXInputSoftwareWindowController* dialog, const QString& company,
                                       const QString& product, const QString& appFile, const QString& version) override;
    void inputSoftwareWindowController(PXInputSoftwareWindowController* dialog, const QString& company,
                                       const QString& product, const QString& price, const QString& appFile,
                                       const QString& filePath) override;
    // The end of the "복사하시겠습니까?" sheet of a drop or of the viewer's copy.
    void checklistCopyDidEnd(int returnCode, const ChecklistRecords& entries) override;
    PXInputSoftwareWindowController* inputSoftwareWindowController() const { return m_inputSoftware.get(); }
    // The user-input dialog's confirmation.
    void InputUserWindowController(PXInputUserWindowController* dialog, const QString& computerName,
                                   const QString& companyName, const QString& userName, const QString& pcType,
                                   bool changed) override;

    // ---- the privacy dialog's answer ----------------------------------------------------
    void delPrivacyWindowController(PXDelPrivacyWindowController* dialog, int mask) override;

    // Waits for the export and the reading worker (before the application quits).
    void joinWorkers();

signals:
    // The result given by the path was read (or could not be), or the one handed over
    // is in place.
    void documentLoaded(bool ok);
    // An export ended; `saved` false when the file could not be written.
    void exportEnded(bool saved);
    // A merge ended; `merged` false when the chosen file could not be read.
    void mergeEnded(bool merged);
    // PCs were attached to a software row after its executable was looked up.
    void usersAttached(int count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    QWidget* buildTopView();
    QWidget* buildGroupInfoView();
    QSplitter* buildBottomView();
    void buildMenus();
    void setUpControls();
    void fillFromSettings();
    void fillFromRecord();
    void documentRead(std::unique_ptr<FileRST> rst, RstTables::HistoryKeys keys);
    void resultPrepared(std::unique_ptr<FileRST> result, RstTables::HistoryKeys keys);
    void takeDocument(std::unique_ptr<FileRST> rst, std::optional<RstTables::HistoryKeys> keys = std::nullopt);
    // The controls of a view the tables have set up: the choice, the lower table, the
    // column widths, the commands.
    void showTableType(rsttables::View view);
    void updateCommands();

    // The record rebuilt from the controls; marks the document changed.
    void changeBaseInfo();
    // The record rebuilt from the controls, without marking a change.
    void rebuildRecord();
    // A key typed into a base-information field.
    void fieldTyped();
    rstbase::BaseInfo controlValues() const;
    void memoSelectionChanged();
    void phoneEdited();
    // A table command's end: both tables show the document again, the upper selection
    // is kept where it was and the document is marked changed.
    void refresh();
    void selectUpperRow(int row);
    void upperSelectionChanged();
    void showPCCount();
    bool holdsResult() const;
    // Tells the investigator that the result cannot be used.
    void alertUnreadable() const;
    QWidget* sheetParent() const;
    QTableView* tableOf(QMenu* menu) const;
    rsttables::Side sideOf(const QTableView* table) const;
    void writeExport(const QString& path, bool byPC);
    void chooseMergeFile(bool isResult);
    void readForMerge(const QString& path, bool isResult);

    std::unique_ptr<FileRST> m_rst;
    bool m_loading = false;
    RstTables m_tables;
    bool m_memoChanged = false;
    std::pair<int, int> m_memoRange{-1, -1};
    bool m_hiddenOptionalView = false;
    bool m_hiddenGroupInfoView = false;
    bool m_filling = false;
    int m_clickedRow = -1;
    QTableView* m_clickedTable = nullptr;
    bool m_exporting = false;
    bool m_mergeReading = false;
    std::unique_ptr<PXInputSoftwareWindowController> m_inputSoftware;

    // Areas.
    QWidget* m_topView = nullptr;
    QWidget* m_groupInfoView = nullptr;
    QSplitter* m_bottomView = nullptr;
    QWidget* m_baseView = nullptr;
    QWidget* m_optionalView = nullptr;
    QTableView* m_baseTable = nullptr;
    QTableView* m_optionalTable = nullptr;
    QMenu* m_swMenu = nullptr;
    QMenu* m_pcMenu = nullptr;

    // Base-information controls.
    QButtonGroup* m_tableTypeMatrix = nullptr;
    QButtonGroup* m_regulationFormMatrix = nullptr;
    QComboBox* m_localeComboBax = nullptr;
    QComboBox* m_leadAgencyComboBox = nullptr;
    QComboBox* m_sectorComboBox = nullptr;
    QComboBox* m_classfiedComboBox = nullptr;
    QLineEdit* m_scrutorField = nullptr;
    QDateEdit* m_inspectDatePicker = nullptr;
    QLineEdit* m_employeeCountField = nullptr;
    QLineEdit* m_companyNameField = nullptr;
    QLineEdit* m_checkUserNameField = nullptr;
    QLineEdit* m_checkMemberField = nullptr;
    QLineEdit* m_checkTitleField = nullptr;
    QLineEdit* m_PCCountField = nullptr;
    QLineEdit* m_phoneNumberField = nullptr;
    QLineEdit* m_emailField = nullptr;
    QLineEdit* m_addressField = nullptr;
    QPlainTextEdit* m_memoView = nullptr;

    // Commands that need a result, or a view.
    QList<QPushButton*> m_resultButtons;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QPushButton* m_exportButton = nullptr;

    // Last, so they are joined before anything they report to goes.
    platform::Worker m_reader{this};
    platform::Worker m_lookup{this};
    platform::Worker m_exporter{this};
    BackgroundSort m_sorter{this};
};
