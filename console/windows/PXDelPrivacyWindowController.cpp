/*
 * Asks which personal columns to erase and hands the answer to a delegate as a bit mask. The
 * constructor builds the dialog, runModal blocks on it, and one of two paths ends the run: confirm
 * reports the mask and then stops with OK, while cancel closes the window and leaves the stopping
 * to the close handler. The delegate hears nothing on the cancel path.
 */
#include "console/windows/PXDelPrivacyWindowController.h"

#include "console/RstTables.h"
#include "platform/ui/ClosingDialog.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// `parent` goes to the dialog only. The controller has no QObject parent, so its creator must
// delete it.
PXDelPrivacyWindowController::PXDelPrivacyWindowController(PXDelPrivacyWindowControllerDelegate* delegate,
                                                           QWidget* parent)
    : m_delegate(delegate)
{
    // The handler reads m_window when it runs, not when it is made, so the member can be assigned
    // just after the dialog is constructed.
    auto* dialog = new ClosingDialog(parent, [this] {
        platform::ui::dialogs().stopModal(m_window, platform::ui::kModalResponseCancel);
    });
    m_window = dialog;
    dialog->setObjectName(QStringLiteral("PXDelPrivacyWindowController"));
    dialog->setWindowTitle(QStringLiteral("개인정보 삭제"));
    const auto box = [dialog](const char* name, const char* text) {
        auto* b = new QCheckBox(QString::fromUtf8(text), dialog);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_groupName = box("groupNameButton", "회사(부서)명");
    m_userName = box("userNameButton", "사용자명");
    m_computerName = box("computerNameButton", "컴퓨터명");
    m_ip = box("IPButton", "IP");
    auto* confirmButton = new QPushButton(QStringLiteral("확인"), dialog);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(confirmButton, &QPushButton::clicked, this, &PXDelPrivacyWindowController::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &PXDelPrivacyWindowController::cancel);

    auto* column = new QVBoxLayout(dialog);
    column->addWidget(new QLabel(QStringLiteral("모든 PC에서 삭제할 항목을 선택하세요."), dialog));
    for (QCheckBox* b : {m_groupName, m_userName, m_computerName, m_ip})
        column->addWidget(b);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirmButton);
    column->addLayout(buttons);
}

PXDelPrivacyWindowController::~PXDelPrivacyWindowController()
{
    delete m_window;
}

int PXDelPrivacyWindowController::runModal()
{
    return platform::ui::dialogs().runModalWindow(m_window, platform::ui::kModalResponseCancel);
}

QWidget* PXDelPrivacyWindowController::window() const
{
    return m_window;
}

// Combines the ticked boxes into one mask: user name and IP give 0x10 | 0x1000 = 0x1010. With
// nothing ticked the delegate is still called, with 0, so it must accept an empty choice.
void PXDelPrivacyWindowController::confirm()
{
    int mask = 0;
    if (m_groupName->isChecked())
        mask |= rsttables::kEraseGroupName;
    if (m_userName->isChecked())
        mask |= rsttables::kEraseUserName;
    if (m_computerName->isChecked())
        mask |= rsttables::kEraseComputerName;
    if (m_ip->isChecked())
        mask |= rsttables::kEraseIP;
    // The delegate is called before the run is stopped, so its work is finished by the time
    // runModal returns.
    if (m_delegate)
        m_delegate->delPrivacyWindowController(this, mask);
    platform::ui::dialogs().stopModal(m_window, platform::ui::kModalResponseOK);
}

void PXDelPrivacyWindowController::cancel()
{
    // Closing goes through the handler given to ClosingDialog, so this button and the window's own
    // close share one way of stopping the run.
    m_window->close();
}
