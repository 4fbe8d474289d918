/*
 * Asks for an ID and password and checks them against an account file without blocking the GUI
 * thread. loginWindowOK locks the form and sends copies of the input to the worker; the posted
 * answer unlocks it and either ends the modal run or shows why the login failed. Result codes
 * travel through stopModal to runModal, and runLoginIfNeeded turns them into a LoginOutcome.
 * m_checking is changed on the GUI thread, not on the worker, so it needs no lock.
 */
#include "console/windows/PXLoginWindowController.h"

#include "console/idpwController.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FormLayout.h"

#include <QLineEdit>
#include <QPushButton>

// Qt::Window makes this a top-level window even when it has a parent.
PXLoginWindowController::PXLoginWindowController(QWidget* parent, const QString& accountFile)
    : QWidget(parent, Qt::Window),
      m_accountFile(accountFile.isEmpty() ? idpwController::accountFilePath() : accountFile)
{
    setObjectName(QStringLiteral("PXLoginWindowController"));
    setWindowTitle(QStringLiteral("로그인"));
    loginWindowIDField = new QLineEdit(this);
    loginWindowIDField->setObjectName(QStringLiteral("loginWindowIDField"));
    loginWindowPWField = new QLineEdit(this);
    loginWindowPWField->setObjectName(QStringLiteral("loginWindowPWField"));
    loginWindowPWField->setEchoMode(QLineEdit::Password);
    okButton = new QPushButton(QStringLiteral("확인"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("취소"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    platform::ui::layOutForm(this, {{QStringLiteral("아이디"), loginWindowIDField}, {QStringLiteral("패스워드"), loginWindowPWField}},
                             {cancelButton, okButton});
    setMinimumWidth(320);

    connect(okButton, &QPushButton::clicked, this, &PXLoginWindowController::loginWindowOK);
    connect(cancelButton, &QPushButton::clicked, this, &PXLoginWindowController::loginWindowCancel);
    // Return in either field reaches the default button through the modal run.
}

// Waits for a check still running (at most one password hash): it may be saving a
// rehashed entry, which must not be cut short.
PXLoginWindowController::~PXLoginWindowController() = default;

int PXLoginWindowController::runModal()
{
    loginWindowIDField->setFocus();
    return platform::ui::dialogs().runModalWindow(this, platform::ui::kModalResponseCancel);
}

// Cancel stays enabled so the user can leave during a check. The fields turn read-only and keep
// showing what is being checked.
void PXLoginWindowController::setChecking(bool on)
{
    m_checking = on;
    okButton->setEnabled(!on);
    loginWindowIDField->setReadOnly(on);
    loginWindowPWField->setReadOnly(on);
}

void PXLoginWindowController::fail(const QString& why)
{
    platform::ui::Alert alert;
    alert.message = QStringLiteral("로그인 실패");
    alert.informativeText = why;
    alert.buttons = {QStringLiteral("확인")};
    platform::ui::dialogs().runAlert(alert, this);
}

void PXLoginWindowController::loginWindowOK()
{
    if (m_checking)
        return;
    const QString id = loginWindowIDField->text();
    const QString password = loginWindowPWField->text();
    if (id.isEmpty() || password.isEmpty()) {
        fail(QStringLiteral("아이디 및 패스워드를 입력하세요."));
        // Ends this attempt like a finished check, so a listener waiting for the signal does not
        // hang on empty input.
        emit checkFinished();
        return;
    }
    // Set before the worker starts, so a second press cannot start another check.
    setChecking(true);
    // The input is captured by value: the worker must not touch widgets, which belong to the GUI
    // thread.
    m_worker.start([this, path = m_accountFile, id, password](const platform::Worker::Run& run) {
        // A new reading of the file for every attempt.
        idpwController store(path);
        const idpwController::LoginCheck answer = store.checkIDAndPW(id, password);
        // Runs on the GUI thread, and only while this window lives.
        run.post([this, answer] {
            // Unlocked before the alert, so that the form can be used again as soon as the alert
            // is gone.
            setChecking(false);
            switch (answer) {
            case idpwController::LoginCheck::LoggedIn:
                platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseOK);
                hide();
                break;
            case idpwController::LoginCheck::UnknownID:
                fail(QStringLiteral("아이디가 존재하지 않습니다."));
                break;
            case idpwController::LoginCheck::WrongPassword:
                fail(QStringLiteral("패스워드가 일치하지 않습니다."));
                // Selecting the old password lets the next typed character replace it; the ID is
                // kept.
                loginWindowPWField->selectAll();
                loginWindowPWField->setFocus();
                break;
            }
            emit checkFinished();
        });
    });
}

void PXLoginWindowController::loginWindowCancel()
{
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseCancel);
    hide();
}

LoginOutcome runLoginIfNeeded(QWidget* parent)
{
    if (!idpwController::requiresLogin())
        return LoginOutcome::NoAccounts;
    PXLoginWindowController login(parent);
    // Whatever is not kModalResponseOK, closing the window included, counts as cancelled.
    return login.runModal() == platform::ui::kModalResponseOK ? LoginOutcome::LoggedIn : LoginOutcome::Cancelled;
}
