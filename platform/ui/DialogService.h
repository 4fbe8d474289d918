#pragma once
// The one way every window shows an alert, a sheet, an open, save or print panel or
// runs a whole window application-modal. The applications install the Qt-backed service;
// tests install a ScriptedDialogService (platform/ui/ScriptedDialogService.h) that
// answers from a queue and records every text shown.
#include <QString>
#include <QStringList>

#include <functional>

class QPrinter;
class QWidget;

namespace platform::ui {

// runAlert/runOpenPanel/runSavePanel/runPrintPanel/runModalWindow return with the answer; the
// sheet calls (beginSheet, beginOpenPanel, beginSavePanel) return at once and answer
// through their completion.

// Alert answers: the first button answers 1000, the second 1001, and so on.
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

// Return answers the first button. Esc (and the window's close button) answers the
// cancel button: the only button, or the one labelled "취소" or "...(취소)"; an alert
// without one ("예"/"아니오") ends only through a button.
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
    bool canCreateDirectories = false;
    QString prompt;          // the confirm button's text; empty: the service's own
};

struct SavePanel {
    QString title;
    QString directory;
    QString fileName;        // proposed name
    QStringList fileTypes;   // the first one is appended to a name typed without it
    QString prompt;
};

struct PrintPanel {
    QString title;
    bool showsPageSetup = false; // the paper size and margins can be changed too
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // Application-modal alert; answers kAlertFirstButtonReturn + index of the button.
    virtual int runAlert(const Alert& alert, QWidget* parent = nullptr) = 0;
    // Window-modal alert ("sheet") on `parent`; returns at once, `completion` runs on
    // the GUI thread with the answer once the sheet is answered.
    virtual void beginSheet(const Alert& alert, QWidget* parent, std::function<void(int)> completion) = 0;
    // Full paths chosen, never percent-decoded; empty when cancelled. A folder whose
    // extension is one of the file types counts as a file (an application bundle).
    virtual QStringList runOpenPanel(const OpenPanel& panel, QWidget* parent = nullptr) = 0;
    // The chosen full path; empty when cancelled.
    virtual QString runSavePanel(const SavePanel& panel, QWidget* parent = nullptr) = 0;
    // The same panels as sheets on `parent`: they return at once and `completion` runs
    // later on the GUI thread (never when `parent` is destroyed first). The default runs
    // the application-modal panel and posts its answer.
    virtual void beginOpenPanel(const OpenPanel& panel, QWidget* parent,
                                std::function<void(const QStringList&)> completion);
    virtual void beginSavePanel(const SavePanel& panel, QWidget* parent,
                                std::function<void(const QString&)> completion);
    // Shows `window` application-modal and runs a nested event loop until stopModal()
    // names it or it closes (close button, Esc, its own close command, hide(), deletion):
    // closing without stopModal() answers `closeAnswer`. The first way out wins. Esc
    // asks the window to close (a window that refuses its close event stays open);
    // Return that no child took clicks the focused push button, else the window's
    // default button. A QDialog handles both keys itself. Runs nest. Returns the
    // answer. GUI thread only.
    virtual int runModalWindow(QWidget* window, int closeAnswer = kModalResponseCancel) = 0;
    // Ends the modal run of `window` with `answer` (the window is hidden); nullptr: the
    // innermost run. Nothing happens when `window` is not running modally.
    virtual void stopModal(QWidget* window, int answer) = 0;
    // The print panel, application-modal, over `printer`: the person picks the printer
    // (or a PDF file), the pages and, as the panel offers, the paper and margins, all of
    // which end up in `printer`. True when they confirmed. The default answers false.
    virtual bool runPrintPanel(const PrintPanel& panel, QPrinter* printer, QWidget* parent = nullptr);
    // The name of the system's default printer; empty when there is none (and in the
    // default implementation), so printing without a panel goes to PDF files instead.
    virtual QString defaultPrinterName();
};

// The replace question "<name>\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?" ("예", "아니오(취소)"),
// for a file name: "예" (kAlertFirstButtonReturn) replaces, anything else does not.
Alert replaceQuestion(const QString& fileName);

// The completion of a save panel, asking first where the chosen name is a symbolic link
// that leads nowhere (a panel takes it for a free name): the replace question
// "<name>\n\n파일이 이미 존재합니다.\n덮어쓰시겠습니까?" ("예", "아니오(취소)") runs as a sheet on
// `parent`; any answer but "예" answers as a cancelled panel (an empty path). The
// writers replace the link itself, never what it leads to.
std::function<void(const QString&)> askingAtLinks(QWidget* parent, std::function<void(const QString&)> completion);

// The process's service: the Qt-backed one unless a test installed another.
DialogService& dialogs();
// Installs `service` (not owned; nullptr: the Qt-backed one again).
void setDialogService(DialogService* service);
// The service a caller installed; nullptr while the Qt-backed one serves.
DialogService* installedDialogService();

} // namespace platform::ui
