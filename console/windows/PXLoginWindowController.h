#pragma once
// Placeholder of the login until the account store is built: start-up asks it once,
// before the main window takes input and before documents from the command line open.
class QWidget;

enum class LoginOutcome {
    NoAccounts, // nothing to log in to: the console opens as it always did
    LoggedIn,   // a successful login: Open and New get their actions
    Cancelled   // the login was cancelled: quit through the normal quit sequence
};

// Runs the login window application-modal when the account file holds accounts.
LoginOutcome runLoginIfNeeded(QWidget* parent);
