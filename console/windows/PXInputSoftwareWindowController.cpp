/*
 * Builds the form for one hand-typed software entry and carries it through a modal run. Confirm
 * cleans company and product, then either raises a sheet for the missing value or hands the entry
 * to the delegate and closes. Confirm and cancel both end in close(), whose hook windowWillClose
 * empties the form and stops the modal run, so the same object can be run again. m_alertField ties
 * the steps together: non-null means a sheet is up, and it names the field that gets the cursor
 * afterwards.
 */
#include "console/windows/PXInputSoftwareWindowController.h"

#include "console/InputRules.h"
#include "data/FieldText.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/FormLayout.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using platform::ui::dialogs;

PXInputSoftwareWindowController::PXInputSoftwareWindowController(QWidget* parent)
    : ClosingDialog(parent, [this] { windowWillClose(); })
{
    setObjectName(QStringLiteral("PXInputSoftwareWindowController"));
    setWindowTitle(QStringLiteral("소프트웨어 직접 입력"));
    const auto field = [this](const char* name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(QLatin1String(name));
        f->setMinimumWidth(260);
        return f;
    };
    m_companyField = field("companyField");
    m_productField = field("productField");
    m_priceField = field("priceField");
    m_appFileField = field("app_fileField");
    m_filePathField = field("filePathField");
    m_versionField = field("versionField");

    auto* confirmButton = new QPushButton(QStringLiteral("확인"), this);
    confirmButton->setObjectName(QStringLiteral("confirmButton"));
    confirmButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(confirmButton, &QPushButton::clicked, this, &PXInputSoftwareWindowController::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &PXInputSoftwareWindowController::cancel);

    platform::ui::layOutForm(this,
                             {{QStringLiteral("저작권사"), m_companyField},
                              {QStringLiteral("프로그램명"), m_productField},
                              {QStringLiteral("가격"), m_priceField},
                              {QStringLiteral("실행파일"), m_appFileField},
                              {QStringLiteral("파일 경로"), m_filePathField},
                              {QStringLiteral("버전"), m_versionField}},
                             {cancelButton, confirmButton});
}

PXInputSoftwareWindowController::~PXInputSoftwareWindowController() = default;

void PXInputSoftwareWindowController::run()
{
    dialogs().runModalWindow(this);
}

void PXInputSoftwareWindowController::confirm()
{
    // A second confirm while the sheet is up must not stack another sheet or overwrite the
    // remembered field.
    if (m_alertField)
        return;
    const QString company = cleanField(m_companyField->text());
    const QString product = cleanField(m_productField->text());
    if (const std::optional<QString> missing = inputrules::missingSoftwareValue(company, product)) {
        // Company wins when both are empty; with company "A" and product "" the cursor goes to the
        // product field.
        m_alertField = company.isEmpty() ? m_companyField : m_productField;
        platform::ui::Alert alert;
        alert.message = *missing;
        alert.buttons = {QStringLiteral("확인")};
        // The sheet may end after the dialog is destroyed; the guarded pointer then reads null and
        // the callback does nothing.
        QPointer<PXInputSoftwareWindowController> self(this);
        dialogs().beginSheet(alert, this, [self](int) {
            if (self)
                self->testDatabaseConnectionDidEnd();
        });
        return;
    }
    // Must precede close(), since the hook clears the fields that are still read here. Without a
    // delegate the entry is dropped and the dialog just closes.
    if (m_delegate)
        m_delegate->inputSoftwareWindowController(this, company, product, cleanField(m_appFileField->text()),
                                                  cleanField(m_versionField->text()));
    close();
}

void PXInputSoftwareWindowController::cancel()
{
    close();
}

void PXInputSoftwareWindowController::windowWillClose()
{
    for (QLineEdit* f : {m_companyField, m_productField, m_priceField, m_appFileField, m_filePathField, m_versionField})
        f->clear();
    // A leftover value would make confirm() return at once in the next run; null also turns a late
    // sheet callback into a no-op.
    m_alertField = nullptr;
    dialogs().stopModal(this, platform::ui::kModalResponseStop);
}

void PXInputSoftwareWindowController::testDatabaseConnectionDidEnd()
{
    if (!m_alertField)
        return;
    m_alertField->setFocus();
    m_alertField = nullptr;
}
