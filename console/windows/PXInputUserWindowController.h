#pragma once
// Placeholder of the user-input dialog until it is built: its delegate protocol, which
// the application delegate answers for a new per-PC document, and its two openings.
#include <QString>
#include <QWidget>

class PXInputUserWindowController;

class PXInputUserWindowControllerDelegate {
public:
    virtual ~PXInputUserWindowControllerDelegate() = default;
    // The dialog was confirmed with all three names filled; `pcType` is "0" or "1".
    virtual void InputUserWindowController(PXInputUserWindowController* dialog, const QString& computerName,
                                           const QString& companyName, const QString& userName,
                                           const QString& pcType, bool changed) = 0;
};

class PXInputUserWindowController : public QWidget {
    Q_OBJECT
public:
    // An empty dialog.
    explicit PXInputUserWindowController(QWidget* parent = nullptr);
    // A dialog on existing values.
    PXInputUserWindowController(const QString& computerName, const QString& companyName, const QString& userName,
                                const QString& pcType, QWidget* parent = nullptr);
    ~PXInputUserWindowController() override;

    PXInputUserWindowControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PXInputUserWindowControllerDelegate* delegate) { m_delegate = delegate; }
    // Runs the dialog application-modal through the dialog service.
    void run();

private:
    PXInputUserWindowControllerDelegate* m_delegate = nullptr;
};
