/*
 * Asks which kind of document to create and then creates it for the running console. The modal
 * chooser leaves its answer in m_chosen, where a negative number means cancelled, and run() reads
 * it once the modal loop has ended. Row 1 opens an empty result tab directly, while row 0 goes
 * through a second dialog whose delegate passes the typed values to addNewPerPcDocument.
 */
#include "console/windows/PXNewFileWindowController.h"

#include "console/windows/PXConsoleApplication.h"
#include "console/windows/PXInputUserWindowController.h"
#include "data/FileRST.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using platform::ui::dialogs;

namespace {

// The application delegate's answer to the user-input dialog of a new per-PC document.
class NewDocumentAnswer : public PXInputUserWindowControllerDelegate {
public:
    explicit NewDocumentAnswer(PXConsoleApplication& app) : m_app(app) {}
    void InputUserWindowController(PXInputUserWindowController* dialog, const QString& computerName,
                                   const QString& companyName, const QString& userName, const QString& pcType,
                                   bool changed) override
    {
        (void)dialog;
        (void)changed; // a new document takes the values whether or not they changed
        addNewPerPcDocument(m_app, computerName, companyName, userName, pcType);
    }

private:
    // Held by reference, so this object must not outlive the application delegate; run() keeps it
    // on its stack.
    PXConsoleApplication& m_app;
};

} // namespace

// The callback handed to ClosingDialog lets a closed window end the modal loop, so run() is not
// left waiting.
PXNewFileWindowController::PXNewFileWindowController(QWidget* parent)
    : ClosingDialog(parent, [this] { windowWillClose(); })
{
    setObjectName(QStringLiteral("PXNewFileWindowController"));
    setWindowTitle(QStringLiteral("새 문서"));
    m_fileTypeMatrix = new QButtonGroup(this);
    auto* hrf = new QRadioButton(QStringLiteral("PC별 점검 결과 (HRF)"), this);
    hrf->setObjectName(QStringLiteral("fileType0"));
    auto* rst = new QRadioButton(QStringLiteral("조사 결과 (RST)"), this);
    rst->setObjectName(QStringLiteral("fileType1"));
    // The ids are the row numbers that run() compares with m_chosen, so they must change together.
    m_fileTypeMatrix->addButton(hrf, 0);
    m_fileTypeMatrix->addButton(rst, 1);
    hrf->setChecked(true);

    auto* ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Cancel from taking the default role from OK when it receives the focus.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &PXNewFileWindowController::pressOK);
    connect(cancel, &QPushButton::clicked, this, &PXNewFileWindowController::pressCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("만들 문서의 종류를 선택하세요."), this));
    layout->addWidget(hrf);
    layout->addWidget(rst);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

PXNewFileWindowController::~PXNewFileWindowController() = default;

void PXNewFileWindowController::run()
{
    // Cleared on each run, because windowWillClose() does not touch it: a window closed without OK
    // must not repeat an earlier choice.
    m_chosen = -1;
    dialogs().runModalWindow(this);
    PXConsoleApplication* app = consoleApplication();
    if (m_chosen < 0 || !app)
        return;
    if (m_chosen == 1) {
        if (PXDocumentTabs* tabs = app->resultTabViewController())
            tabs->addRSTViewWithFileRST(nullptr);
        return;
    }
    // The chooser has closed; the user-input dialog runs on its own.
    NewDocumentAnswer answer(*app);
    // Declared after the answer, so it is destroyed first and its delegate stays valid for its
    // whole life.
    PXInputUserWindowController dialog(app->window());
    dialog.setDelegate(&answer);
    dialog.run();
}

void PXNewFileWindowController::pressOK()
{
    // checkedId() gives -1 when no button is checked, which run() would take for a cancel; qMax
    // turns that into 0, the per-PC row.
    m_chosen = qMax(0, m_fileTypeMatrix->checkedId());
    qCInfo(lcConsole).noquote() << QString::number(m_chosen);
    dialogs().stopModal(this, platform::ui::kModalResponseOK);
    hide();
}

void PXNewFileWindowController::pressCancel()
{
    // Only records the cancel; close() leads to windowWillClose(), which ends the modal loop.
    m_chosen = -1;
    close();
}

void PXNewFileWindowController::windowWillClose()
{
    dialogs().stopModal(this, platform::ui::kModalResponseCancel);
}

void addNewPerPcDocument(PXConsoleApplication& app, const QString& computerName, const QString& companyName,
                         const QString& userName, const QString& pcType)
{
    platform::ui::Alert noOSAlert;
    noOSAlert.message = QStringLiteral("OS를 추가해 주십시요.");
    noOSAlert.buttons = {QStringLiteral("확인")};
    // The sheet's callback runs after this function may have returned, so it keeps a pointer to
    // the application, which must still exist then.
    PXConsoleApplication* target = &app;
    dialogs().beginSheet(noOSAlert, app.window(), [target](int) { target->runCheckList(); });
    // At once, without waiting for the sheet.
    if (PXDocumentTabs* tabs = app.resultTabViewController())
        tabs->addNewHRFViewWithComputerName(computerName, companyName, userName, pcType);
}
