#pragma once
// The server-settings window: server address, user name and department, with OK and
// cancel. The application delegate handles both buttons; closing the window any other
// way is its cancel.
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

class PXServerSettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit PXServerSettingsWindow(QWidget* parent = nullptr);

    QLineEdit* webScrutorPreferenceIPAddressField;
    QLineEdit* webScrutorPreferenceUserNameField;
    QLineEdit* webScrutorPreferenceDepartmentField;
    QPushButton* okButton;
    QPushButton* cancelButton;

    void setOnOK(std::function<void()> f) { m_onOK = std::move(f); }
    void setOnCancel(std::function<void()> f) { m_onCancel = std::move(f); }
    // Hides the window without counting as its cancel.
    void orderOut();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onOK;
    std::function<void()> m_onCancel;
    bool m_orderingOut = false;
};
