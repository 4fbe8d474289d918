#pragma once
// The dialog service of the applications: Qt message boxes and file dialogs, a
// window-modal box for sheets and a nested event loop per modal window.
#include "platform/ui/DialogService.h"

namespace platform::ui {

class QtDialogService : public DialogService {
public:
    int runAlert(const Alert& alert, QWidget* parent = nullptr) override;
    void beginSheet(const Alert& alert, QWidget* parent, std::function<void(int)> completion) override;
    QStringList runOpenPanel(const OpenPanel& panel, QWidget* parent = nullptr) override;
    QString runSavePanel(const SavePanel& panel, QWidget* parent = nullptr) override;
    void beginOpenPanel(const OpenPanel& panel, QWidget* parent,
                        std::function<void(const QStringList&)> completion) override;
    void beginSavePanel(const SavePanel& panel, QWidget* parent,
                        std::function<void(const QString&)> completion) override;
    int runModalWindow(QWidget* window, int closeAnswer = kModalResponseCancel) override;
    void stopModal(QWidget* window, int answer) override;
    // Qt's print dialog, which also offers printing to a PDF file.
    bool runPrintPanel(const PrintPanel& panel, QPrinter* printer, QWidget* parent = nullptr) override;
    QString defaultPrinterName() override;
};

// "확인" when the alert names no button.
QStringList alertButtons(const Alert& alert);
// The index of the button Esc answers (see Alert); -1 when there is none.
int alertCancelButton(const Alert& alert);
// A file dialog name filter for extensions without dot ("hrf" -> "(*.hrf)"); empty: any.
QString nameFilterFor(const QStringList& fileTypes);

} // namespace platform::ui
