#pragma once
// The font-search set-up window: one document or the documents directly inside one
// folder, the computer name, company (department), user name and a file-name part.
// Confirming asks before overwriting a result file, checks the mandatory names, records
// them in the settings and the inspection log, builds the document list and hands the
// info controller to the delegate, which owns it from then on. Every other way out
// (cancel button, close button, Esc) is the window's cancel.
//
//     PXFontSearchWindow w(delegate, parentWindow);
//     w.runModal(); // kModalResponseOK once handed over, kModalResponseCancel otherwise
#include "agent/PXInputUserInfoController.h"
#include "agent/windows/InfoFormWindow.h"
#include "agent/windows/ToolWindows.h"

#include <QString>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QLineEdit;
class QWidget;

namespace fontsearch {

// The documents of a run: for a folder, its regular files (one level, hidden ones too)
// whose names end in ".hwp" or ".pdf" exactly in that case, sorted by name; for a
// regular file, the file itself; nothing for anything else (a FIFO, a device) or a
// folder that cannot be listed.
QStringList documentList(const QString& path);

} // namespace fontsearch

class PXFontSearchWindow : public InfoFormWindow, public PXInputUserInfoControllerDelegate {
    Q_OBJECT
public:
    // `delegate` is not owned and must outlive the window.
    explicit PXFontSearchWindow(PXFontSearchWindowControllerDelegate* delegate, QWidget* parent = nullptr);
    PXFontSearchWindow(PXFontSearchWindowControllerDelegate* delegate,
                       std::unique_ptr<PXInputUserInfoController> infoController, QWidget* parent = nullptr);
    ~PXFontSearchWindow() override;

    // window(): fields by object name: "computerNameField", "companyNameField",
    // "userNameField", "fileNameField", "filePathField"; choice buttons
    // "fileOrDirectory0" (a document) and "fileOrDirectory1" (a folder); buttons
    // "openDocumentButton", "confirmButton", "cancelButton" (cancel()).
    // Null once handed to the delegate.
    PXInputUserInfoController* infoController() const { return m_infoController.get(); }
    PXFontSearchWindowControllerDelegate* delegate() const { return m_delegate; }

    void openDocument();
    void confirm() override;

    void didVolumeValueChanged() override {}

private:
    void buildWindow(QWidget* parent);
    void windowDidLoad();
    void tellCancelled() override;
    bool folderChosen() const;
    void alert(const QString& message);

    PXFontSearchWindowControllerDelegate* m_delegate = nullptr;
    QLineEdit* m_filePathField = nullptr;
    QButtonGroup* m_fileOrDirectory = nullptr;
};
