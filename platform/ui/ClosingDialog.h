#pragma once
// A modal window whose every way out (close button, Esc, accept, reject) reaches its
// controller before the window goes, so the controller can treat anything but its own
// confirm as cancel.
#include <QDialog>

#include <functional>

class ClosingDialog : public QDialog {
public:
    ClosingDialog(QWidget* parent, std::function<void()> willClose)
        : QDialog(parent), m_willClose(std::move(willClose))
    {
    }
    void done(int result) override
    {
        if (m_willClose)
            m_willClose();
        QDialog::done(result);
    }

private:
    std::function<void()> m_willClose;
};
