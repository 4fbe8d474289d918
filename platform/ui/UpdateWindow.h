#pragma once
// The reference-database update window of the agent and the update bundle: one status
// line, one progress bar and the window's close button. The controllers drive it; it
// holds no logic. While its close button is disabled the window refuses to close,
// whatever asks (the close button, Esc, the window manager).
#include <QWidget>

class QLabel;
class QProgressBar;

namespace platform::ui {

class UpdateWindow : public QWidget {
    Q_OBJECT
public:
    // Steps of the progress bar: 0 to 1 shown as 0 to 1000.
    static constexpr int kProgressSteps = 1000;

    explicit UpdateWindow(QWidget* parent = nullptr);

    void setStatusText(const QString& text);
    QString statusText() const;
    // A fraction from 0 to 1.
    void setProgress(double fraction);
    int progressValue() const;
    void setProgressVisible(bool visible);
    bool isProgressVisible() const;
    // Moves the status line down by `points` (the agent's "no connection" layout).
    void moveStatusDown(int points);
    int statusTop() const;

    void setCloseEnabled(bool enabled);
    bool isCloseEnabled() const { return m_closeEnabled; }

    QLabel* statusTextField() const { return m_status; }
    QProgressBar* downloadProgressBar() const { return m_progress; }

signals:
    // The window is closing (it has accepted its close event).
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_status;
    QProgressBar* m_progress;
    bool m_closeEnabled = true;
};

} // namespace platform::ui
