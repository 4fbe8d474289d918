#pragma once
// The per-PC result form: the software rows of one PC's result file in a table; rows
// are added from the checklist viewer (dragged or copied) or typed into the
// software-input dialog, deleted from the context menu; the PC and its user are
// corrected through the user-input dialog; the file is saved through the document tabs.
// A file is read on a worker; until it has been read, and when it cannot be read, the
// form holds no table: nothing can be added or deleted and nothing is saved over it.
#include "console/windows/PXFormViewController.h"
#include "console/windows/PXInputSoftwareWindowController.h"
#include "console/windows/PXInputUserWindowController.h"
#include "platform/Worker.h"

#include <memory>

class FileHRF;
class HrfTableModel;
class QMenu;
class QTableView;
class TableMulti;

class PXHRFFormViewController : public PXFormViewController,
                                public PXInputUserWindowControllerDelegate,
                                public PXInputSoftwareWindowControllerDelegate {
    Q_OBJECT
public:
    // A form on the per-PC result at `filePath`; reading starts at once.
    explicit PXHRFFormViewController(const QString& filePath, QWidget* parent = nullptr);
    // A new per-PC document with these values (PC type "0" brand, "1" assembled).
    PXHRFFormViewController(const QString& computerName, const QString& companyName, const QString& userName,
                            const QString& pcType, QWidget* parent = nullptr);
    ~PXHRFFormViewController() override;

    // The document's per-PC result (for the default file name); null while none is held.
    FileHRF* hrf() const;
    // Its "#SWLIST" table; null while none is held.
    TableMulti* swlist() const;
    // For each visible row, the index of its record in `swlist`.
    const QList<int>& showArray() const;
    // The file is being read.
    bool isLoading() const { return m_loading; }

    // Writes the per-PC result to `path`; on success `path` becomes the form's path.
    // Answers NO, changing nothing, when the form holds no document.
    bool saveCurrentFileWithFilePath(const QString& path) override;

    // Actions of the buttons and the context menu.
    void searchItem();
    void inputItem();
    void selectUserInfo();
    void deleteItem();
    void saveItem();
    void saveAnotherNameItem();
    // Before the context menu opens: delete needs a clicked row, save unsaved changes
    // and no merge.
    void menuWillOpen();
    // The row the context menu was opened on (-1: none).
    int clickedRow() const { return m_clickedRow; }
    void setClickedRow(int row) { m_clickedRow = row; }

    QTableView* hrfTableView() const { return m_hrfTableView; }
    HrfTableModel* tableModel() const { return m_model; }
    QMenu* rightClickMenu() const { return m_rightClickMenu; }
    // The software-input dialog, once made.
    PXInputSoftwareWindowController* inputSoftwareWindowController() const { return m_inputSoftware.get(); }

    // The user-input dialog's answer: with the changed flag set, the PC and its user are
    // replaced.
    void InputUserWindowController(PXInputUserWindowController* dialog, const QString& computerName,
                                   const QString& companyName, const QString& userName, const QString& pcType,
                                   bool changed) override;
    // The software-input dialog's answers: a row of kind "3".
    void inputSoftwareWindowController(PXInputSoftwareWindowController* dialog, const QString& company,
                                       const QString& product, const QString& appFile,
                                       const QString& version) override;
    void inputSoftwareWindowController(PXInputSoftwareWindowController* dialog, const QString& company,
                                       const QString& product, const QString& price, const QString& appFile,
                                       const QString& filePath) override;
    // On "예" the entries are appended at the end of the table.
    void checklistCopyDidEnd(int returnCode, const ChecklistRecords& entries) override;

signals:
    // The file was read (true) or could not be read (false).
    void loaded(bool ok);

private:
    void awakeFromNib();
    void loadFinished(std::unique_ptr<FileHRF> hrf);
    void appendRows(const QList<QStringList>& rows);

    std::unique_ptr<FileHRF> m_hrf;
    bool m_loading = false;
    HrfTableModel* m_model = nullptr;
    QTableView* m_hrfTableView = nullptr;
    QMenu* m_rightClickMenu = nullptr;
    int m_clickedRow = -1;
    std::unique_ptr<PXInputSoftwareWindowController> m_inputSoftware;
    platform::Worker m_loader{this};
};
