/*
 * Shows the version and the last update day in a small dialog that the static runModal() builds on
 * the stack, runs and drops. The constructor lays out the widgets and fills the labels before the
 * modal run starts, so the texts are a snapshot of that moment.
 */
#include "agent/windows/PXAgentInfoWindowController.h"

#include "platform/ui/FormLayout.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

// Qt::Dialog makes it a window of its own even with a parent; without the flag it would be drawn
// inside the parent.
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

    platform::ui::layOutForm(this,
                         {{QStringLiteral("버전"), m_versionLabel},
                          {QStringLiteral("체크리스트 갱신일"), m_updatedDateLabel}},
                         {m_confirmButton});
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

// Hides QWidget::close(): it ends the modal run with OK, which runModal() then hands to its
// caller.
void PXAgentInfoWindowController::close()
{
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseOK);
}

int PXAgentInfoWindowController::runModal(QWidget* parent)
{
    PXAgentInfoWindowController window(parent);
    return platform::ui::dialogs().runModalWindow(&window);
}
