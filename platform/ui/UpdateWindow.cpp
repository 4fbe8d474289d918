#include "platform/ui/UpdateWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QWindow>

#include <cmath>

namespace platform::ui {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 110;
constexpr int kMargin = 20;

Qt::WindowFlags baseFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

} // namespace

UpdateWindow::UpdateWindow(QWidget* parent) : QWidget(parent, baseFlags() | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("UpdateWindow"));
    setWindowTitle(QStringLiteral("Scrutor"));
    setFixedSize(kWidth, kHeight);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusTextField"));
    m_status->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, 24);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("downloadProgressBar"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(kMargin, 62, kWidth - 2 * kMargin, 20);
}

void UpdateWindow::setStatusText(const QString& text)
{
    m_status->setText(text);
}

QString UpdateWindow::statusText() const
{
    return m_status->text();
}

void UpdateWindow::setProgress(double fraction)
{
    const double clamped = std::isfinite(fraction) ? qBound(0.0, fraction, 1.0) : 0.0;
    m_progress->setValue(int(std::lround(clamped * kProgressSteps)));
}

int UpdateWindow::progressValue() const
{
    return m_progress->value();
}

void UpdateWindow::setProgressVisible(bool visible)
{
    m_progress->setVisible(visible);
}

bool UpdateWindow::isProgressVisible() const
{
    return !m_progress->isHidden();
}

void UpdateWindow::moveStatusDown(int points)
{
    m_status->move(m_status->x(), m_status->y() + points);
}

int UpdateWindow::statusTop() const
{
    return m_status->y();
}

void UpdateWindow::setCloseEnabled(bool enabled)
{
    m_closeEnabled = enabled;
    // Changing a shown widget's flags would hide it and end its modal run; the
    // platform window takes the new hint as it stands.
    const Qt::WindowFlags flags = enabled ? baseFlags() | Qt::WindowCloseButtonHint : baseFlags();
    if (QWindow* handle = windowHandle(); handle && isVisible())
        handle->setFlags(flags);
    else
        setWindowFlags(flags);
}

void UpdateWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closeEnabled) {
        event->ignore();
        return;
    }
    event->accept();
    emit windowWillClose();
}

} // namespace platform::ui
