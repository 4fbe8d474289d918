#pragma once
// The login window of the console. Start-up asks runLoginIfNeeded() once, before the main
// window takes input and before documents from the command line open: when the account
// file asks for a login (console/idpwController.h), the window runs application-modal
// until an ID and password match an account or the user cancels. The password is checked
// on a worker the window owns, so the window never freezes while Argon2id runs.
#include "platform/Worker.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

enum class LoginOutcome {
    NoAccounts, // nothing to log in to: the console opens as it always did
    LoggedIn,   // a successful login: Open and New get their actions
    Cancelled   // the login was cancelled: quit through the normal quit sequence
};

class PXLoginWindowController : public QWidget {
    Q_OBJECT
public:
    // A login against the account file at `accountFile` (the base folder's by default).
    explicit PXLoginWindowController(QWidget* parent = nullptr, const QString& accountFile = QString());
    ~PXLoginWindowController() override;

    // Runs the window application-modal through the dialog service: kModalResponseOK
    // after a successful login, kModalResponseCancel when it was cancelled or closed.
    int runModal();

    // "확인": checks the fields, then the account file on the worker; a failure is told
    // in the "로그인 실패" alert and the window stays.
    void loginWindowOK();
    // "취소", the close button or Esc: ends the run as cancelled.
    void loginWindowCancel();
    // A check is running (the fields and "확인" are disabled meanwhile).
    bool isChecking() const { return m_checking; }

    QLineEdit* loginWindowIDField = nullptr;
    QLineEdit* loginWindowPWField = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // A check has ended and its answer has been shown (tests and benchmarks wait for it).
    void checkFinished();

private:
    void setChecking(bool on);
    void fail(const QString& why);

    QString m_accountFile;
    bool m_checking = false;
    platform::Worker m_worker{this};
};

// Runs the login when the account file asks for one; see LoginOutcome.
LoginOutcome runLoginIfNeeded(QWidget* parent);
