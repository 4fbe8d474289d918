#pragma once
// The privacy dialog of the investigation-result form: the investigator ticks which
// personal columns (department, user name, computer name, IP address) to blank in
// every PC of the result; the form does the blanking.
#include <QObject>

class QCheckBox;
class QDialog;
class QWidget;
class PXDelPrivacyWindowController;

class PXDelPrivacyWindowControllerDelegate {
public:
    virtual ~PXDelPrivacyWindowControllerDelegate() = default;
    // `mask`: 0x1 GROUP_NAME, 0x10 USER_NAME, 0x100 PC_NAME, 0x1000 PC_IP.
    virtual void delPrivacyWindowController(PXDelPrivacyWindowController* dialog, int mask) = 0;
};

class PXDelPrivacyWindowController : public QObject {
    Q_OBJECT
public:
    explicit PXDelPrivacyWindowController(PXDelPrivacyWindowControllerDelegate* delegate, QWidget* parent = nullptr);
    ~PXDelPrivacyWindowController() override;

    // Runs the dialog application-modal; the delegate hears of a confirmation before it
    // returns.
    int runModal();
    QWidget* window() const;

    QCheckBox* groupNameButton() const { return m_groupName; }
    QCheckBox* userNameButton() const { return m_userName; }
    QCheckBox* computerNameButton() const { return m_computerName; }
    QCheckBox* IPButton() const { return m_ip; }

    void confirm();
    void cancel();

private:
    PXDelPrivacyWindowControllerDelegate* m_delegate;
    QDialog* m_window;
    QCheckBox* m_groupName;
    QCheckBox* m_userName;
    QCheckBox* m_computerName;
    QCheckBox* m_ip;
};
