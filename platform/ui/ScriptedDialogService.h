#pragma once
// The dialog service of the tests: answers alerts, sheets, panels and modal windows
// from a queue of expectations and records every text shown, in order. It installs
// itself for its lifetime. Anything unexpected fails the running test (and is answered
// with the first button, a cancelled panel or the window's close answer); expectations
// left unanswered fail the test when the service goes away.
//
//     ScriptedDialogService script;
//     script.expectModalWindow("PXUserDefineWindowController", [](QWidget* w) {
//               clickChild(w, "confirmButton");  // the form's alert comes next
//               return kModalResponseCancel;     // unless the form stopped itself
//           })
//         .expectAlert("'실행파일명'은 반드시 입력해야합니다.");
//     editor.addButton();
//     script.settle();                           // sheet completions, if any
#include "platform/ui/DialogService.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace platform::ui {

// What the service was shown, in order.
struct ShownDialog {
    enum class Kind { Alert, OpenPanel, SavePanel, ModalWindow, PrintPanel };
    Kind kind = Kind::Alert;
    Modality modality = Modality::Application;
    // Alerts.
    QString message;
    QString informativeText;
    QStringList buttons;     // as shown: "확인" when the alert named none
    AlertStyle style = AlertStyle::Warning;
    // Panels.
    QString title;
    QString directory;
    QString fileName;        // save panels: the proposed name
    QStringList fileTypes;
    bool allowsMultipleSelection = false;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool showsPageSetup = false; // print panels
    // Modal windows: the window's objectName, else its class name.
    QString windowName;
};

struct ExpectedAlert {
    QString message;
    int answer = kAlertFirstButtonReturn;
    Modality modality = Modality::Application;
    std::optional<QString> informativeText; // checked when set
    std::optional<QStringList> buttons;     // checked when set, as shown ("확인" for none)
    std::optional<AlertStyle> style;        // checked when set
};

class ScriptedDialogService : public DialogService {
public:
    ScriptedDialogService();  // installs itself
    ~ScriptedDialogService() override; // puts the previous service back; fails on leftovers
    ScriptedDialogService(const ScriptedDialogService&) = delete;
    ScriptedDialogService& operator=(const ScriptedDialogService&) = delete;

    // Queue of expectations, answered in order.
    ScriptedDialogService& expectAlert(ExpectedAlert expected);
    ScriptedDialogService& expectAlert(const QString& message, int answer = kAlertFirstButtonReturn,
                                       Modality modality = Modality::Application);
    ScriptedDialogService& expectSheet(const QString& message, int answer = kAlertFirstButtonReturn);
    // Empty `paths`: the panel is cancelled.
    ScriptedDialogService& expectOpenPanel(const QStringList& paths, Modality modality = Modality::Application);
    ScriptedDialogService& expectSavePanel(const QString& path, Modality modality = Modality::Application);
    // `nameOrClass`: the window's objectName or a class it inherits. `act` runs on the
    // shown window (fill fields, click buttons); when it leaves the window running, its
    // return value is the answer.
    ScriptedDialogService& expectModalWindow(const QString& nameOrClass, std::function<int(QWidget*)> act);
    // A print panel: `answer` gets the printer as the panel would leave it (set a PDF file,
    // margins, ...) and says whether the person confirmed.
    ScriptedDialogService& expectPrintPanel(std::function<bool(QPrinter*)> answer);
    // A print panel the person cancels.
    ScriptedDialogService& expectPrintPanelCancelled();

    const QList<ShownDialog>& shown() const { return m_shown; }
    // The messages of the alerts and sheets shown, in order.
    QStringList shownMessages() const;
    int pendingExpectations() const { return int(m_expected.size()); }
    // Runs the event loop until every sheet or panel completion posted so far has run
    // (or its parent is gone), at most `timeoutMs`. Completions still queued when the
    // service goes away are dropped.
    void settle(int timeoutMs = 5000);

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
    bool runPrintPanel(const PrintPanel& panel, QPrinter* printer, QWidget* parent = nullptr) override;
    // Always none: nothing a test does reaches a real printer.
    QString defaultPrinterName() override { return {}; }

private:
    struct Expected {
        ShownDialog::Kind kind;
        ExpectedAlert alert;
        QStringList paths;
        Modality modality = Modality::Application;
        QString windowName;
        std::function<int(QWidget*)> act;
        std::function<bool(QPrinter*)> print;
    };
    int answerAlert(const Alert& alert, Modality modality);
    QStringList answerPanel(ShownDialog shown);
    // The head of the queue when it matches what was just shown; fails the test otherwise.
    std::optional<Expected> take(const std::function<bool(const Expected&)>& matches);
    void post(QWidget* parent, std::function<void()> call);

    DialogService* m_previous;
    std::deque<Expected> m_expected;
    QList<ShownDialog> m_shown;
    QList<std::pair<QPointer<QObject>, std::shared_ptr<bool>>> m_posted;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The child of `root` with this objectName and type; nullptr when there is none.
template <typename T = QWidget>
T* findChildNamed(QWidget* root, const QString& objectName)
{
    return root ? root->findChild<T*>(objectName) : nullptr;
}
// Clicks the button named `objectName` below `root`; fails the test and answers false
// when there is none or it is disabled.
bool clickChild(QWidget* root, const QString& objectName);

} // namespace platform::ui
