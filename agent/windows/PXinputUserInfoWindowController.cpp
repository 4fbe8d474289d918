/*
 * Runs the form that collects user, company, computer and file name, PC kind and the disks to
 * inspect. The info controller holds the volume list; the table shows it through the volume model,
 * which is reloaded when the controller reports a change. Confirming cleans the typed entry,
 * checks it, works out the result file name and only then stores anything. The delegate is told
 * last, once the form counts as confirmed.
 */
#include "agent/windows/PXinputUserInfoWindowController.h"

#include "agent/windows/UserInfoForm.h"
#include "agent/windows/VolumeTableModel.h"
#include "data/Logger.h"
#include "data/PXUserDefaults.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserAccount.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

PXinputUserInfoWindowController::PXinputUserInfoWindowController(PXinputUserInfoWindowControllerDelegate* delegate,
                                                                 QWidget* parent)
    : PXinputUserInfoWindowController(delegate,
                                      std::make_unique<PXInputUserInfoController>(platform::computerName()),
                                      parent)
{
}

PXinputUserInfoWindowController::PXinputUserInfoWindowController(
    PXinputUserInfoWindowControllerDelegate* delegate, std::unique_ptr<PXInputUserInfoController> infoController,
    QWidget* parent)
    : InfoFormWindow(std::move(infoController)), m_delegate(delegate)
{
    m_infoController->setDelegate(this);
    m_volumeModel = new VolumeTableModel(m_infoController.get(), this);
    // The model must exist before buildWindow hands it to the table, and the fields must exist
    // before windowDidLoad fills them.
    buildWindow(parent);
    windowDidLoad();
}

PXinputUserInfoWindowController::~PXinputUserInfoWindowController() = default;

void PXinputUserInfoWindowController::buildWindow(QWidget* parent)
{
    QDialog* dialog = makeWindow(parent, QStringLiteral("PXInputUserInfoWindow"), QStringLiteral("사용자 정보"));
    m_companyNameField = makeField("companyNameField");
    m_userNameField = makeField("userNameField");
    m_computerNameField = makeField("computerNameField");
    m_fileNameField = makeField("fileNameField");

    // The ids of these buttons, 0 and 1, are what confirm stores as the PC kind.
    m_PCTypeMatrix = makeChoice(QStringLiteral("PCTypeMatrix"), QStringLiteral("pcType"),
                                {QStringLiteral("브랜드"), QStringLiteral("조립")});
    auto* pcTypes = new QHBoxLayout;
    pcTypes->addWidget(m_PCTypeMatrix->button(0));
    pcTypes->addWidget(m_PCTypeMatrix->button(1));
    pcTypes->addStretch(1);

    m_volumeTable = new QTableView(dialog);
    m_volumeTable->setObjectName(QStringLiteral("volumeTable"));
    m_volumeTable->setModel(m_volumeModel);
    m_volumeTable->verticalHeader()->hide();
    m_volumeTable->horizontalHeader()->hide(); // the label above names the list
    m_volumeTable->horizontalHeader()->setStretchLastSection(true);
    m_volumeTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_volumeTable->setMinimumHeight(120);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("회사(부서)명"), m_companyNameField);
    form->addRow(QStringLiteral("사용자명"), m_userNameField);
    form->addRow(QStringLiteral("컴퓨터명"), m_computerNameField);
    form->addRow(QStringLiteral("PC 구분"), pcTypes);
    form->addRow(QStringLiteral("파일명"), m_fileNameField);

    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addWidget(new QLabel(QStringLiteral("점검 디스크"), dialog));
    column->addWidget(m_volumeTable, 1);
    column->addLayout(makeButtonRow());
}

void PXinputUserInfoWindowController::windowDidLoad()
{
    m_computerNameField->setText(m_infoController->computerName());
    // Without a stored company name the field is left as it was built.
    if (const std::optional<QString> company =
            PXUserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("companyName")))
        m_companyNameField->setText(*company);
    fillDateAndUser();
}

void PXinputUserInfoWindowController::didVolumeValueChanged()
{
    qCInfo(lcAgent).noquote() << QStringLiteral("PXinputUserInfoWindowController:didVolumeValueChanged");
    m_volumeModel->reload();
}

// A window that is not visible has nothing to close, so cancel is called directly.
void PXinputUserInfoWindowController::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
    else
        cancel();
}

void PXinputUserInfoWindowController::tellCancelled()
{
    if (m_delegate)
        m_delegate->userInfoWindowClose();
}

void PXinputUserInfoWindowController::confirm()
{
    // Once the form has been answered, a second click stores nothing and does not call the
    // delegate again.
    if (answered() || !m_window)
        return;
    userinfo::Entry typed = typedEntry();
    // checkedId() is -1 when neither button is checked, and qMax turns that into 0, the first
    // kind.
    typed.pcType = qMax(0, m_PCTypeMatrix->checkedId());
    const userinfo::Entry entry = userinfo::cleaned(typed);

    // The check runs on the cleaned entry, not on the raw text, and also takes in whether at least
    // one volume is selected. When something is missing the form stays open with its fields as
    // typed.
    if (const std::optional<QString> missing = userinfo::missingEntryAlert(entry, !m_infoController->selectedVolumes().isEmpty())) {
        platform::ui::Alert alert;
        alert.message = *missing;
        alert.buttons = {QStringLiteral("확인")};
        platform::ui::dialogs().runAlert(alert, m_window);
        return;
    }
    const std::optional<QString> fileName = userinfo::resultFileName(entry);
    if (!fileName) {
        qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("no usable result file name"));
        return;
    }
    // If the existing file may not be replaced, the form stays open for another name and nothing
    // has been stored.
    if (!mayReplaceResultFile(*fileName))
        return;
    // Without a delegate the form stops here too, before the log fields and settings are written.
    if (!m_delegate)
        return;

    // Every check has passed by this point, so the log fields, the info controller and the run
    // settings are filled from the same entry and file name.
    userinfo::storeLogFields(*Logger::sharedInstance(), entry, *fileName);
    m_infoController->userName = entry.userName;
    m_infoController->companyName = entry.companyName;
    m_infoController->fileName = *fileName;
    // Kept as text: the second button gives "1".
    m_infoController->PC_Type = QString::number(entry.pcType);
    userinfo::storeRunSettings(entry, *fileName, userinfo::selectedVolumesSetting(*m_infoController));

    // Comes before the delegate call, which is promised a form whose modal run has already ended.
    confirmed();
    m_delegate->didConfirmWithInfoController(m_infoController.get());
}
