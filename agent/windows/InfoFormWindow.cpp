/*
 * Builds the common parts of a user-information form and runs it modally to one answer, OK or
 * cancel. makeWindow() must come first, since the other make functions parent their widgets to
 * m_window. Confirming ends through confirmed(), cancelling through cancel() or the window's close
 * notice, and finish() stops the modal run. Two flags keep this straight: m_answered lets a cancel
 * be told at most once, and m_closing mutes close notices that the form causes itself.
 */
#include "agent/windows/InfoFormWindow.h"

#include "platform/ui/ClosingDialog.h"
#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/UserAccount.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

InfoFormWindow::InfoFormWindow(std::unique_ptr<PXInputUserInfoController> infoController)
    : m_infoController(std::move(infoController))
{
}

InfoFormWindow::~InfoFormWindow()
{
    // Set before the window is deleted, so a close notice during deletion cannot report a cancel
    // from a half-destroyed form.
    m_closing = true;
    // The observer may already have been removed by confirmed() or windowWillClose(), so the
    // controller has to accept repeated removal.
    if (m_infoController)
        m_infoController->volumeMountRemoveObserver();
    delete m_window;
}

QDialog* InfoFormWindow::makeWindow(QWidget* parent, const QString& objectName, const QString& title)
{
    // The callback holds this object's pointer, so the dialog must not outlive the form; the
    // destructor deletes it.
    auto* dialog = new ClosingDialog(parent, [this] { windowWillClose(); });
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    m_window = dialog;
    return dialog;
}

QLineEdit* InfoFormWindow::makeField(const char* objectName)
{
    auto* edit = new QLineEdit(m_window);
    edit->setObjectName(QLatin1String(objectName));
    edit->setMinimumWidth(240);
    return edit;
}

// Each button's id is its label's index, so the group's checkedId() leads back to the label. With
// prefix "kind", three labels give "kind0" to "kind2".
QButtonGroup* InfoFormWindow::makeChoice(const QString& objectName, const QString& buttonPrefix,
                                         const QStringList& labels)
{
    auto* group = new QButtonGroup(m_window);
    group->setObjectName(objectName);
    for (int id = 0; id < labels.size(); ++id) {
        auto* button = new QRadioButton(labels.at(id), m_window);
        button->setObjectName(buttonPrefix + QString::number(id));
        group->addButton(button, id);
    }
    // An empty label list has no button 0, and then nothing is checked.
    if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
    return group;
}

QHBoxLayout* InfoFormWindow::makeButtonRow()
{
    auto* confirmButton = new QPushButton(QStringLiteral("확인"), m_window);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), m_window);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(confirmButton, &QPushButton::clicked, this, &InfoFormWindow::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &InfoFormWindow::cancel);
    // Created without a parent: the caller must add the row to a layout, which then owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    return buttons;
}

void InfoFormWindow::fillDateAndUser()
{
    // 5 March 2024 becomes "20240305". Both fields must exist before this call.
    m_fileNameField->setText(platform::Clock::now().toString(QStringLiteral("yyyyMMdd")));
    // An account without a full name leaves the user name field as it was.
    const QString fullName = platform::fullUserName();
    if (!fullName.isEmpty())
        m_userNameField->setText(fullName);
}

userinfo::Entry InfoFormWindow::typedEntry() const
{
    userinfo::Entry typed;
    typed.companyName = m_companyNameField->text();
    typed.userName = m_userNameField->text();
    typed.computerName = m_computerNameField->text();
    typed.fileNamePart = m_fileNameField->text();
    return typed;
}

bool InfoFormWindow::mayReplaceResultFile(const QString& fileName)
{
    if (!QFileInfo::exists(PXUserDefaults::standardUserDefaults()->HRFFolderPath() + QLatin1Char('/') + fileName))
        return true;
    // Only the first button means yes; any other answer keeps the existing file. Nothing is
    // deleted here.
    return platform::ui::dialogs().runAlert(platform::ui::replaceQuestion(fileName), m_window)
        == platform::ui::kAlertFirstButtonReturn;
}

int InfoFormWindow::runModal()
{
    return platform::ui::dialogs().runModalWindow(m_window, platform::ui::kModalResponseCancel);
}

QWidget* InfoFormWindow::window() const
{
    return m_window;
}

void InfoFormWindow::cancel()
{
    // Runs before finish(), while m_closing is still false; the other way round is not needed
    // because finish() mutes its own close notice.
    windowWillClose();
    finish(platform::ui::kModalResponseCancel);
}

void InfoFormWindow::confirmed()
{
    // Marks the form as answered first, so a later close is not reported as a cancel.
    m_answered = true;
    if (m_infoController)
        m_infoController->volumeMountRemoveObserver();
    finish(platform::ui::kModalResponseOK);
}

void InfoFormWindow::windowWillClose()
{
    if (m_closing)
        return;
    if (!m_answered) {
        // Set before the call, so a close arriving from inside tellCancelled() does not report a
        // second time.
        m_answered = true;
        tellCancelled();
    }
    // The list stops changing once the form goes.
    if (m_infoController)
        m_infoController->volumeMountRemoveObserver();
}

void InfoFormWindow::finish(int answer)
{
    if (!m_window)
        return;
    // Stopping and hiding the window can bring a close notice; windowWillClose() ignores it while
    // this is set.
    m_closing = true;
    platform::ui::dialogs().stopModal(m_window, answer);
    if (m_window->isVisible())
        m_window->hide();
    // Later closes are handled again, but m_answered stays set, so they only remove the observer.
    m_closing = false;
}
