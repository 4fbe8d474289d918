/*
 * Runs the form for one PC's names and kind, either blank or prefilled from values kept in
 * optionals. Both constructors end in windowDidLoad, which builds the widgets and copies the kept
 * values in. Confirm cleans the three names and stops at the first empty one with a sheet;
 * otherwise it compares the entry with the kept values, tells the delegate and closes. The close
 * hook ends the modal run. m_alertField marks a sheet in progress and remembers where the cursor
 * goes when it ends.
 */
#include "console/windows/PXInputUserWindowController.h"

#include "console/InputRules.h"
#include "data/FieldText.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FormLayout.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using platform::ui::dialogs;

namespace {

QLineEdit* makeField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setMinimumWidth(240);
    return field;
}

} // namespace

// Leaves the four optionals unset, so Confirm has no earlier values to compare with.
PXInputUserWindowController::PXInputUserWindowController(QWidget* parent)
    : ClosingDialog(parent, [this] { windowWillClose(); })
{
    windowDidLoad();
}

PXInputUserWindowController::PXInputUserWindowController(const QString& computerName, const QString& companyName,
                                                         const QString& userName, const QString& pcType,
                                                         QWidget* parent)
    : ClosingDialog(parent, [this] { windowWillClose(); }), m_computerName(computerName), m_companyName(companyName),
      m_userName(userName), m_PCType(pcType)
{
    windowDidLoad();
}

PXInputUserWindowController::~PXInputUserWindowController() = default;

// Prefills from the optionals at its end, so it is called from the constructor bodies, after the
// initialiser lists have set them.
void PXInputUserWindowController::windowDidLoad()
{
    setObjectName(QStringLiteral("PXInputUserWindowController"));
    setWindowTitle(QStringLiteral("사용자 정보"));
    m_computerNameField = makeField(this, "computerNameField");
    m_companyNameField = makeField(this, "companyNameField");
    m_userNameField = makeField(this, "userNameField");

    // A button group is exclusive by default, so checking one kind unchecks the other. The column
    // serves as button id, and Confirm turns that id into the delegate's text.
    m_PCTypeMatrix = new QButtonGroup(this);
    auto* kinds = new QWidget(this);
    kinds->setObjectName(QStringLiteral("PCTypeMatrix"));
    auto* kindRow = new QHBoxLayout(kinds);
    kindRow->setContentsMargins(0, 0, 0, 0);
    const QString labels[] = {QStringLiteral("브랜드"), QStringLiteral("조립PC")};
    for (int column = 0; column < 2; ++column) {
        auto* cell = new QRadioButton(labels[column], kinds);
        cell->setObjectName(QStringLiteral("pcType%1").arg(column));
        m_PCTypeMatrix->addButton(cell, column);
        kindRow->addWidget(cell);
    }
    kindRow->addStretch(1);

    auto* confirm = new QPushButton(QStringLiteral("확인"), this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, &PXInputUserWindowController::Confirm);
    connect(cancelButton, &QPushButton::clicked, this, &PXInputUserWindowController::cancel);

    platform::ui::layOutForm(this,
                             {{QStringLiteral("컴퓨터명"), m_computerNameField},
                              {QStringLiteral("회사(부서)명"), m_companyNameField},
                              {QStringLiteral("사용자명"), m_userNameField},
                              {QStringLiteral("PC 구분"), kinds}},
                             {cancelButton, confirm});

    if (m_computerName)
        m_computerNameField->setText(*m_computerName);
    if (m_companyName)
        m_companyNameField->setText(*m_companyName);
    if (m_userName)
        m_userNameField->setText(*m_userName);
    // button() gives null for an id outside the group, so pcTypeColumn has to answer 0 or 1.
    // Without a kept kind, column 0 starts out checked.
    m_PCTypeMatrix->button(m_PCType ? inputrules::pcTypeColumn(*m_PCType) : 0)->setChecked(true);
}

void PXInputUserWindowController::run()
{
    dialogs().runModalWindow(this);
}

void PXInputUserWindowController::Confirm()
{
    if (m_alertField)
        return; // its sheet is still up
    const QString computerName = cleanField(m_computerNameField->text());
    const QString companyName = cleanField(m_companyNameField->text());
    const QString userName = cleanField(m_userNameField->text());
    if (const std::optional<QString> missing = inputrules::missingUserValue(computerName, companyName, userName)) {
        // The order must match the one missingUserValue uses, or the cursor would land in a field
        // the message does not speak of. For "PC1", "", "" the company field is chosen.
        m_alertField = computerName.isEmpty() ? m_computerNameField
                     : companyName.isEmpty()  ? m_companyNameField
                                              : m_userNameField;
        platform::ui::Alert alert;
        alert.message = *missing;
        alert.buttons = {QStringLiteral("확인")};
        QPointer<PXInputUserWindowController> self(this);
        dialogs().beginSheet(alert, this, [self](int) {
            if (self)
                self->testDatabaseConnectionDidEnd();
        });
        return;
    }
    if (m_delegate) {
        // checkedId() is -1 when no button is checked; qMax turns that into 0. The assembled PC
        // has id 1 and so gives "1".
        const QString pcType = QString::number(qMax(0, m_PCTypeMatrix->checkedId()));
        // Compares the cleaned texts with the constructor's values, so a dialog opened with kind
        // "0" and confirmed with column 1 reports a change even if the names are the same.
        const bool changed = inputrules::changed(computerName, m_computerName)
                          || inputrules::changed(companyName, m_companyName)
                          || inputrules::changed(userName, m_userName) || inputrules::changed(pcType, m_PCType);
        m_delegate->InputUserWindowController(this, computerName, companyName, userName, pcType, changed);
    }
    close();
}

void PXInputUserWindowController::cancel()
{
    close();
}

void PXInputUserWindowController::windowWillClose()
{
    m_alertField = nullptr;
    dialogs().stopModal(this, platform::ui::kModalResponseStop);
}

void PXInputUserWindowController::testDatabaseConnectionDidEnd()
{
    // Closing resets the field, so a sheet that ends after that has nothing to focus.
    if (!m_alertField)
        return;
    m_alertField->setFocus();
    m_alertField = nullptr;
}
