#pragma once
// The software-input dialog: a software entry typed by hand (company, product, price,
// app file, file path, version). The form that made it keeps it and runs it again and
// again; it starts empty each time.
#include "platform/ui/ClosingDialog.h"

#include <QString>

class QLineEdit;
class PXInputSoftwareWindowController;

class PXInputSoftwareWindowControllerDelegate {
public:
    virtual ~PXInputSoftwareWindowControllerDelegate() = default;
    // The dialog was confirmed: company and product are never empty; app file and
    // version may be. Each value passed through the field cleaner.
    virtual void inputSoftwareWindowController(PXInputSoftwareWindowController* dialog, const QString& company,
                                               const QString& product, const QString& appFile,
                                               const QString& version) = 0;
    // Part of the protocol with price and file path; the dialog never sends it.
    virtual void inputSoftwareWindowController(PXInputSoftwareWindowController* dialog, const QString& company,
                                               const QString& product, const QString& price,
                                               const QString& appFile, const QString& filePath) = 0;
};

class PXInputSoftwareWindowController : public ClosingDialog {
    Q_OBJECT
public:
    explicit PXInputSoftwareWindowController(QWidget* parent = nullptr);
    ~PXInputSoftwareWindowController() override;

    PXInputSoftwareWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXInputSoftwareWindowControllerDelegate* delegate) { m_delegate = delegate; }
    // Runs the dialog application-modal through the dialog service; returns when it
    // has closed (its fields emptied).
    void run();

    // The confirm button: a missing company or product shows its alert as a sheet and
    // the dialog stays open; otherwise the delegate gets the values and it closes.
    void confirm();
    void cancel();

    QLineEdit* companyField() const { return m_companyField; }
    QLineEdit* productField() const { return m_productField; }
    QLineEdit* priceField() const { return m_priceField; }
    QLineEdit* app_fileField() const { return m_appFileField; }
    QLineEdit* filePathField() const { return m_filePathField; }
    QLineEdit* versionField() const { return m_versionField; }

private:
    void windowWillClose();
    void testDatabaseConnectionDidEnd();

    QLineEdit* m_companyField = nullptr;
    QLineEdit* m_productField = nullptr;
    QLineEdit* m_priceField = nullptr;
    QLineEdit* m_appFileField = nullptr;
    QLineEdit* m_filePathField = nullptr;
    QLineEdit* m_versionField = nullptr;
    PXInputSoftwareWindowControllerDelegate* m_delegate = nullptr;
    QLineEdit* m_alertField = nullptr;
};
