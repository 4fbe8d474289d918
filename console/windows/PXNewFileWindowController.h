#pragma once
// The new-document chooser: a new per-PC result (row 0) or a new investigation result
// (row 1). The new-document command makes one and runs it; what follows the choice (a
// new tab at once, or the user-input dialog and then the new per-PC document) happens
// before `run` returns, except the sheet and the viewer of the new per-PC document,
// which follow when the sheet is answered.
#include "platform/ui/ClosingDialog.h"

#include <QString>

class PXConsoleApplication;
class QButtonGroup;

class PXNewFileWindowController : public ClosingDialog {
    Q_OBJECT
public:
    explicit PXNewFileWindowController(QWidget* parent = nullptr);
    ~PXNewFileWindowController() override;

    // Runs the chooser application-modal through the dialog service, then acts on the
    // choice for the running console (`consoleApplication()`).
    void run();

    // The OK and cancel buttons.
    void pressOK();
    void pressCancel();

    // Rows: 0 a new per-PC result, 1 a new investigation result.
    QButtonGroup* fileTypeMatrix() const { return m_fileTypeMatrix; }

private:
    void windowWillClose();

    QButtonGroup* m_fileTypeMatrix = nullptr;
    int m_chosen = -1;
};

// A new per-PC document once the user-input dialog confirmed: the sheet
// "OS를 추가해 주십시요." on the main window, the new tab at once with the four values,
// and the checklist viewer when the sheet ends (whatever its answer).
void addNewPerPcDocument(PXConsoleApplication& app, const QString& computerName, const QString& companyName,
                         const QString& userName, const QString& pcType);
