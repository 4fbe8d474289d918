#include "agent/windows/PXAgentInfoWindowController.h"

#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PXAgentInfoWindowController::PXAgentInfoWindowController(QWidget* parent)
    : QWidget(parent, Qt::Dialog),
      m_versionLabel(new QLabel(this)),
      m_updatedDateLabel(new QLabel(this)),
      m_confirmButton(new QPushButton(QStringLiteral("확인"), this))
{
    setObjectName(QStringLiteral("PXAgentInfoWindowController"));
    setWindowTitle(QStringLiteral("정보"));
    m_versionLabel->setObjectName(QStringLiteral("versionLabel"));
    m_updatedDateLabel->setObjectName(QStringLiteral("updatedDateLabel"));
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("버전"), m_versionLabel);
    form->addRow(QStringLiteral("체크리스트 갱신일"), m_updatedDateLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    connect(m_confirmButton, &QPushButton::clicked, this, &PXAgentInfoWindowController::close);
    windowDidLoad();
}

void PXAgentInfoWindowController::windowDidLoad()
{
    m_versionLabel->setText(QCoreApplication::applicationVersion());
    const QVariant date = PXUserDefaults::standardUserDefaults()->lastUpdateDate();
    m_updatedDateLabel->setText(date.isValid() ? date.toString() : QString());
}

void PXAgentInfoWindowController::close()
{
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseOK);
}

int PXAgentInfoWindowController::runModal(QWidget* parent)
{
    PXAgentInfoWindowController window(parent);
    return platform::ui::dialogs().runModalWindow(&window);
}
