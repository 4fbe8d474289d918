/*
 * Shows the state of an update in a small fixed-size window with a two-line status text and a
 * progress bar, and supplies the alerts that go with it. The updater base creates the window on
 * first use through ensureWindow(), keeps it for later runs and is told when the user closes it.
 * Closing can be switched off: the flag changes the title bar's button and also makes closeEvent()
 * refuse. Alerts go through the shared dialog service, with their text chosen by a status code.
 */
#include "platform/ui/UpdateWindow.h"

#include "platform/Reachability.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>
#include <QProgressBar>
#include <QWindow>

#include <cmath>

namespace platform::ui {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 110;
constexpr int kMargin = 20;
// The status line takes two lines of text above the progress bar; a longer text is
// cut at the end of the second line with "…" and shown whole in the tooltip.
constexpr int kStatusLines = 2;
constexpr int kProgressTop = 62;

// CustomizeWindowHint turns off the default title bar buttons, so the close button appears only
// where its hint is added explicitly.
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
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int lineHeight = m_status->fontMetrics().lineSpacing();
    // The label starts at 14 and is at least 42 high. With a line spacing of 16, two lines need
    // 34, so 42 is used and the label ends at 56, above the bar at 62.
    m_status->setGeometry(kMargin, kMargin - 6, kWidth - 2 * kMargin,
                          qMax(kStatusLines * lineHeight + 2, kProgressTop - kMargin));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("downloadProgressBar"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(kMargin, kProgressTop, kWidth - 2 * kMargin, 20);
}

// Splits `text` into at most kStatusLines lines that fit `width` pixels in `font`. `elided` may be
// null; otherwise it tells whether the last line had to be cut.
QStringList UpdateWindow::fitStatusLines(const QString& text, const QFont& font, int width, bool* elided)
{
    if (elided)
        *elided = false;
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With one line already stored, this is the second and last. It takes all the remaining
        // text, not just what the layout would put on it, so that elidedText() can see whether
        // anything is left over.
        if (lines.size() == kStatusLines - 1) {
            // The last line takes the rest, elided when it does not fit.
            const QString rest = text.mid(line.textStart()).simplified();
            const QString shown = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            if (elided)
                *elided = shown != rest;
            lines << shown;
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void UpdateWindow::setStatusText(const QString& text)
{
    m_statusText = text;
    bool elided = false;
    m_status->setText(fitStatusLines(text, m_status->font(), m_status->width(), &elided).join(u'\n'));
    // Setting an empty tooltip clears the one left by an earlier, longer text.
    m_status->setToolTip(elided ? text : QString());
}

QString UpdateWindow::statusText() const
{
    return m_statusText;
}

void UpdateWindow::setProgress(double fraction)
{
    // NaN and both infinities become 0, and finite values are held to 0..1. So 1.7 fills the bar
    // to kProgressSteps and -0.2 leaves it empty.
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
    // isVisible() would be false as long as the window itself is not shown; isHidden() reports
    // only the bar's own setting.
    return !m_progress->isHidden();
}

// The shift is relative and adds up: two calls with 10 take the label from 14 to 34.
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
    // The flag is checked here as well because close() can be called without the title bar's
    // button, as ModalSession does for Esc.
    if (!m_closeEnabled) {
        event->ignore();
        return;
    }
    event->accept();
    // Emitted while the window is still shown: Qt hides it after this handler returns with the
    // event accepted.
    emit windowWillClose();
}

namespace {
const QString kOk = QStringLiteral("확인");
}

Alert updateCodeAlert(const QString& code)
{
    Alert alert;
    alert.message = QStringLiteral("Scrutor");
    alert.style = AlertStyle::Warning;
    alert.buttons = {kOk};
    // A code that matches none of these leaves informativeText unset, and the alert then shows
    // just its message and button.
    if (code == QLatin1String("DOWNLOAD_FAIL"))
        alert.informativeText = QStringLiteral("DB 업데이트 도중 오류가 발생하였습니다.");
    else if (code == QLatin1String("DB_LATEST_VERSION"))
        alert.informativeText = QStringLiteral("이미 최신버전을 사용중입니다.\n업데이트 할 항목이 없습니다.");
    else if (code == QLatin1String("DOWNLOAD_DONE"))
        alert.informativeText = QStringLiteral("업데이트가 완료되었습니다.");
    return alert;
}

Alert noConnectionAlert()
{
    Alert alert;
    alert.message = QStringLiteral("인터넷 연결 오류");
    alert.informativeText =
        QStringLiteral("인터넷 연결 상태를 확인해 주세요.\n※체크리스트를 다운로드 하시려면 인터넷 환경을 확인하세요.");
    alert.style = AlertStyle::Warning;
    alert.buttons = {kOk};
    return alert;
}

void UpdaterBase::errorAlert(const QString& code)
{
    // Before ensureWindow() has run, m_window is null and the alert is shown without a parent.
    dialogs().runAlert(updateCodeAlert(code), m_window.get());
}

bool UpdaterBase::isNetworkEnable() const
{
    return platform::isInternetReachable();
}

// Null until ensureWindow() has created the window, so callers must check the result or create the
// window first.
QLabel* UpdaterBase::statusTextField() const
{
    return m_window ? m_window->statusTextField() : nullptr;
}

QProgressBar* UpdaterBase::downloadProgressBar() const
{
    return m_window ? m_window->downloadProgressBar() : nullptr;
}

UpdateWindow& UpdaterBase::ensureWindow(QWidget* parent)
{
    // `parent` counts only on the call that creates the window; later calls return the same window
    // and ignore it.
    if (!m_window) {
        m_window = std::make_unique<UpdateWindow>(parent);
        // Named as the controller, as tests and the dialog service find it.
        m_window->setObjectName(QStringLiteral("UpdateWindowController"));
        QObject::connect(m_window.get(), &UpdateWindow::windowWillClose, m_window.get(), [this] { windowWillClose(); });
    }
    return *m_window;
}

} // namespace platform::ui
