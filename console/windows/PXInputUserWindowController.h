#pragma once
// The user-input dialog: computer name, company (department), user name and PC kind of
// one PC, asked for a new per-PC document, for correcting the PC of a per-PC document
// and for a PC added to an investigation result. Made for one modal run by its caller.
#include "platform/ui/ClosingDialog.h"

#include <QString>

#include <optional>

class QButtonGroup;
class QLineEdit;
class PXInputUserWindowController;

class PXInputUserWindowControllerDelegate {
public:
    virtual ~PXInputUserWindowControllerDelegate() = default;
    // The dialog was confirmed with all three names filled (each passed through the
    // field cleaner); `pcType` is "0" (brand PC) or "1" (assembled PC); `changed`: a
    // value differs from the one the dialog was opened with, or the dialog had none.
    virtual void InputUserWindowController(PXInputUserWindowController* dialog, const QString& computerName,
                                           const QString& companyName, const QString& userName,
                                           const QString& pcType, bool changed) = 0;
};

class PXInputUserWindowController : public ClosingDialog {
    Q_OBJECT
public:
    // An empty dialog.
    explicit PXInputUserWindowController(QWidget* parent = nullptr);
    // A dialog on existing values (computer name, company name, user name, PC kind).
    PXInputUserWindowController(const QString& computerName, const QString& companyName, const QString& userName,
                                const QString& pcType, QWidget* parent = nullptr);
    ~PXInputUserWindowController() override;

    PXInputUserWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXInputUserWindowControllerDelegate* delegate) { m_delegate = delegate; }
    // Runs the dialog application-modal through the dialog service; returns when it
    // has closed.
    void run();

    // The confirm button: the first missing value's alert as a sheet (the dialog stays
    // open), else the delegate gets the values and the dialog closes.
    void Confirm();
    // The cancel button: closes the dialog.
    void cancel();

    QLineEdit* computerNameField() const { return m_computerNameField; }
    QLineEdit* companyNameField() const { return m_companyNameField; }
    QLineEdit* userNameField() const { return m_userNameField; }
    // Column 0 brand PC, column 1 assembled PC.
    QButtonGroup* PCTypeMatrix() const { return m_PCTypeMatrix; }

private:
    void windowDidLoad();
    void windowWillClose();
    // End of a missing-value sheet: the field of the alert takes the cursor.
    void testDatabaseConnectionDidEnd();

    std::optional<QString> m_computerName, m_companyName, m_userName, m_PCType;
    QLineEdit* m_computerNameField = nullptr;
    QLineEdit* m_companyNameField = nullptr;
    QLineEdit* m_userNameField = nullptr;
    QButtonGroup* m_PCTypeMatrix = nullptr;
    PXInputUserWindowControllerDelegate* m_delegate = nullptr;
    // The field whose missing-value alert is shown.
    QLineEdit* m_alertField = nullptr;
};
