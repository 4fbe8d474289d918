#pragma once
// The one way every window shows an alert, a sheet, an open or save panel or runs a
// whole window application-modal. The applications install the Qt-backed service;
// tests install a ScriptedDialogService (platform/ui/ScriptedDialogService.h) that
// answers from a queue and records every text shown.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform::ui {

// Alert answers, numbered as the Parts number them: the first button answers 1000,
// the second 1001, and so on.
constexpr int kAlertFirstButtonReturn = 1000;
constexpr int kAlertSecondButtonReturn = 1001;
constexpr int kAlertThirdButtonReturn = 1002;

// Answers of a whole window run application-modal.
constexpr int kModalResponseOK = 1;
constexpr int kModalResponseCancel = 0;
constexpr int kModalResponseStop = -1000;
constexpr int kModalResponseAbort = -1001;

enum class AlertStyle { Warning, Informational, Critical };
enum class Modality { Application, Sheet };

struct Alert {
    QString message;         // the bold first line
    QString informativeText; // may be empty
    AlertStyle style = AlertStyle::Warning;
    QStringList buttons;     // in order; empty means one "확인"
};

struct OpenPanel {
    QString title;
    QString directory;       // start folder; empty: the service's choice
    QStringList fileTypes;   // extensions without dot ("hrf"); empty: any file
    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
};

struct SavePanel {
    QString title;
    QString directory;
    QString fileName;        // proposed name
    QStringList fileTypes;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // Application-modal alert; answers kAlertFirstButtonReturn + index of the button.
    virtual int runAlert(const Alert& alert, QWidget* parent = nullptr) = 0;
    // Window-modal alert ("sheet") on `parent`; returns at once, `completion` runs on
    // the GUI thread with the answer once the sheet is answered.
    virtual void beginSheet(const Alert& alert, QWidget* parent, std::function<void(int)> completion) = 0;
    // Full paths chosen, never percent-decoded; empty when cancelled.
    virtual QStringList runOpenPanel(const OpenPanel& panel, QWidget* parent = nullptr) = 0;
    // The chosen full path; empty when cancelled.
    virtual QString runSavePanel(const SavePanel& panel, QWidget* parent = nullptr) = 0;
    // Shows `window` application-modal and runs a nested event loop until stopModal()
    // names it or it closes (close button, Esc, its own close command): closing without
    // stopModal() answers `closeAnswer`. Returns the answer.
    virtual int runModalWindow(QWidget* window, int closeAnswer = kModalResponseCancel) = 0;
    // Ends the modal run of `window` with `answer` (the window is hidden).
    virtual void stopModal(QWidget* window, int answer) = 0;
};

// The process's service: the Qt-backed one unless a test installed another.
DialogService& dialogs();
// Installs `service` (not owned; nullptr: the Qt-backed one again).
void setDialogService(DialogService* service);

} // namespace platform::ui
