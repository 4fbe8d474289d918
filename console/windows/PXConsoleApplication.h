#pragma once
// What the forms, the dialogs and the checklist viewer ask of the console's application
// delegate, and the document tabs as they see them. PXAppDelegate and
// PXResultTabViewController implement these; tests install fakes.
#include <QString>

#include <memory>

class FileRST;
class QWidget;
class PXCheckListWindowController;
class PXFormViewController;

class PXDocumentTabs {
public:
    virtual ~PXDocumentTabs() = default;
    // Opens a document file in a tab, or brings its tab forward; any thread (the work
    // is done on the GUI thread).
    virtual void addResultViewWithFilePath(const QString& path) = 0;
    // A new investigation result "새 RST 문서%ld", holding `result` (or the empty one
    // the form makes when given none).
    virtual void addRSTViewWithFileRST(std::unique_ptr<FileRST> result) = 0;
    // A new per-PC result "새 HRF 문서%ld" with these values.
    virtual void addNewHRFViewWithComputerName(const QString& computerName, const QString& companyName,
                                               const QString& userName, const QString& pcType) = 0;
    // The form of the selected tab; null when none.
    virtual PXFormViewController* currentViewController() const = 0;
};

class PXConsoleApplication {
public:
    virtual ~PXConsoleApplication() = default;
    // A merge runs.
    virtual bool isMerging() const = 0;
    // The main window: parent of the sheets.
    virtual QWidget* window() const = 0;
    virtual PXDocumentTabs* resultTabViewController() const = 0;
    // Shows the kept checklist viewer, made first when there is none (modeless).
    virtual void runCheckList() = 0;
    // The kept viewer; null when none was made yet.
    virtual PXCheckListWindowController* checWinController() const = 0;
    // Puts `viewer` into the slot (an earlier viewer is let go first).
    virtual void setChecWinController(std::unique_ptr<PXCheckListWindowController> viewer) = 0;
    // The save command of the toolbar and the file menu, run for `sender`'s document.
    virtual void saveDocument(PXFormViewController* sender) { (void)sender; }
};

// The running console's application delegate; null until one is set.
PXConsoleApplication* consoleApplication();
void setConsoleApplication(PXConsoleApplication* app);
