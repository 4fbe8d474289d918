#include "agent/windows/InfoFormWindow.h"

#include "agent/windows/ClosingDialog.h"
#include "platform/ui/DialogService.h"

#include <QLineEdit>

InfoFormWindow::InfoFormWindow(std::unique_ptr<PXInputUserInfoController> infoController)
    : m_infoController(std::move(infoController))
{
}

InfoFormWindow::~InfoFormWindow()
{
    m_closing = true;
    if (m_infoController)
        m_infoController->volumeMountRemoveObserver();
    delete m_window;
}

QDialog* InfoFormWindow::makeWindow(QWidget* parent, const QString& objectName, const QString& title)
{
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
    windowWillClose();
    finish(platform::ui::kModalResponseCancel);
}

void InfoFormWindow::confirmed()
{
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
    m_closing = true;
    platform::ui::dialogs().stopModal(m_window, answer);
    if (m_window->isVisible())
        m_window->hide();
    m_closing = false;
}
