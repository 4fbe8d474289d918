#pragma once
// The frame of the modal forms that hand a PXInputUserInfoController to the application
// delegate (the user-information form; the font-search set-up can use it too): the
// window, whose every way out but confirm is told once as the form's cancel, and the
// info controller, which stops following mounts once the form is answered or goes.
//
// A form derives from it, builds its widgets on makeWindow()'s window, tells its
// delegate about a cancel in tellCancelled(), and ends a confirm with confirmed().
// The fields every form has (computer, company, user, file name) live here.
#include "agent/PXInputUserInfoController.h"
#include "agent/windows/UserInfoForm.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>

class QButtonGroup;
class QHBoxLayout;
class QLineEdit;

class InfoFormWindow : public QObject {
    Q_OBJECT
public:
    ~InfoFormWindow() override;

    // Runs the form application-modal through the dialog service; answers
    // platform::ui::kModalResponseOK when confirmed, kModalResponseCancel otherwise.
    int runModal();
    QWidget* window() const;

    // The cancel button: tells the cancel (once) and ends the modal run.
    void cancel();
    // The confirm button.
    virtual void confirm() = 0;

protected:
    // `infoController` must not be null.
    explicit InfoFormWindow(std::unique_ptr<PXInputUserInfoController> infoController);

    // Makes the form's window (not shown).
    QDialog* makeWindow(QWidget* parent, const QString& objectName, const QString& title);
    // A text field of the window.
    QLineEdit* makeField(const char* objectName);
    // A group of radio buttons named objectName and buttonPrefix0, buttonPrefix1, ...
    // with the labels' ids in order; the first is checked.
    QButtonGroup* makeChoice(const QString& objectName, const QString& buttonPrefix, const QStringList& labels);
    // The row of "취소" (cancel()) and the default "확인" (confirm()), right-aligned.
    QHBoxLayout* makeButtonRow();
    // Today's date in the file-name field, the account's full name (if any) in the user field.
    void fillDateAndUser();
    // The four common fields as typed.
    userinfo::Entry typedEntry() const;
    // Whether the run may save under fileName: no such result file yet, or the person
    // agreed to replace it.
    bool mayReplaceResultFile(const QString& fileName);

    // A way out other than confirm, told once.
    virtual void tellCancelled() = 0;
    // Marks the form answered and ends its modal run with OK; call before handing the
    // info controller on.
    void confirmed();
    // Confirm or cancel already answered the form.
    bool answered() const { return m_answered; }

    std::unique_ptr<PXInputUserInfoController> m_infoController;
    QPointer<QDialog> m_window; // owned unless its parent window took it with it
    QLineEdit* m_computerNameField = nullptr;
    QLineEdit* m_companyNameField = nullptr;
    QLineEdit* m_userNameField = nullptr;
    QLineEdit* m_fileNameField = nullptr;

private:
    void windowWillClose();
    void finish(int answer);

    bool m_answered = false;
    bool m_closing = false;
};
