/*
 * Shows a small form of three server settings and reports the outcome through two callbacks,
 * without reading or storing the fields itself. The buttons leave the window open; orderOut hides
 * it without reporting a cancel.
 */
#include "agent/windows/PXServerSettingsWindow.h"
#include "platform/ui/FormLayout.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

PXServerSettingsWindow::PXServerSettingsWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      webScrutorPreferenceIPAddressField(new QLineEdit(this)),
      webScrutorPreferenceUserNameField(new QLineEdit(this)),
      webScrutorPreferenceDepartmentField(new QLineEdit(this)),
      okButton(new QPushButton(QStringLiteral("확인"), this)),
      cancelButton(new QPushButton(QStringLiteral("취소"), this))
{
    setObjectName(QStringLiteral("webScrutorPreferenceWindow"));
    setWindowTitle(QStringLiteral("서버 설정"));
    webScrutorPreferenceIPAddressField->setObjectName(QStringLiteral("webScrutorPreferenceIPAddressField"));
    webScrutorPreferenceUserNameField->setObjectName(QStringLiteral("webScrutorPreferenceUserNameField"));
    webScrutorPreferenceDepartmentField->setObjectName(QStringLiteral("webScrutorPreferenceDepartmentField"));
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    okButton->setDefault(true);

    platform::ui::layOutForm(this,
                         {{QStringLiteral("서버 주소"), webScrutorPreferenceIPAddressField},
                          {QStringLiteral("사용자명"), webScrutorPreferenceUserNameField},
                          {QStringLiteral("부서명"), webScrutorPreferenceDepartmentField}},
                         {cancelButton, okButton});
    setMinimumWidth(360);

    connect(okButton, &QPushButton::clicked, this, [this] {
        if (m_onOK)
            m_onOK();
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
}

void PXServerSettingsWindow::orderOut()
{
    // A close event that arrives while hide() runs is not taken as a cancel.
    m_orderingOut = true;
    hide();
    m_orderingOut = false;
}

void PXServerSettingsWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Closing the window, by Escape too, counts as a cancel. If the cancel callback itself used
    // close(), it would be called a second time from here; orderOut avoids that.
    if (!m_orderingOut && m_onCancel)
        m_onCancel();
}

void PXServerSettingsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // setDefault makes Return press the button only inside a QDialog, and this is a plain QWidget,
    // so the key is handled here. QLineEdit passes Return on to its parent, so this also works
    // while a field has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        okButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
