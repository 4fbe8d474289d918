/*
 * Shows the progress of an inspection run, fed from the engine's thread. Each engine call becomes
 * a small operation that m_queue runs on the GUI thread against m_display; refreshSoon() then
 * copies the state into the widgets, at once or at a later timer tick. Calls made on the GUI
 * thread, such as finish() and setBusy(), go through apply() and skip that wait. m_widgetsStale
 * marks state not yet shown. Cancelling just posts a notification and leaves the display as it is.
 */
#include "agent/windows/PXProcessWindowController.h"

#include "agent/PXInspectController.h"
#include "data/HistoryLogger.h"
#include "platform/NotificationCenter.h"

#include <QColor>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QWidget>

#include <cmath>

namespace {

// The bar works in whole steps; the engine's maxima (1.0, 100.0) scale to these.
constexpr int kBarSteps = 1000;
// Engine calls repaint the widgets at most this often.
constexpr int kRefreshMs = 100;

void setTextColor(QLabel* label, const QColor& color)
{
    if (!label)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

PXProcessWindowController::PXProcessWindowController(QObject* parent) : QObject(parent)
{
    m_refreshTimer.setInterval(kRefreshMs);
    // Traced with 100 ms: a change at 0 shows at once and starts the timer, changes at 30 and 60
    // just mark the widgets stale, the tick at 100 shows the latest state, and the tick at 200
    // finds nothing new and stops the timer.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_widgetsStale)
            applyToWidgets();
        else
            m_refreshTimer.stop();
    });
}

PXProcessWindowController::~PXProcessWindowController()
{
    // The shortcut is a child of the main window, which may live longer than this object. If that
    // window went first, the guarded pointer is already null and delete does nothing.
    delete m_windowShortcut;
    // A view nobody took into a window is ours.
    if (m_view && !m_view->parent())
        delete m_view;
}

// ---- GUI thread ----------------------------------------------------------------------------

void PXProcessWindowController::initProgress()
{
    m_display.initProgress();
    apply();
}

// Colours the labels assigned at the moment of the call; labels set later keep their own colour,
// so view() or the setters come first.
void PXProcessWindowController::setLabelColor(bool dark)
{
    const QColor color = dark ? QColor(70, 70, 70) : QColor(Qt::white);
    setTextColor(m_statusField, color);
    setTextColor(m_searchTimeField, color);
}

void PXProcessWindowController::startLoad()
{
    if (m_delegate)
        m_delegate->didLoadProcessWindow();
    m_display.startLoad();
}

void PXProcessWindowController::finish()
{
    // Engine calls queued before the end show first.
    m_queue.drain();
    m_display.finish();
    apply();
}

void PXProcessWindowController::keyDown(int qtKey)
{
    if (qtKey == Qt::Key_F1 || qtKey == 122)
        cancelBtn();
}

void PXProcessWindowController::cancelBtn()
{
    platform::NotificationCenter::defaultCenter().post(PXInspectController::kProgressStop);
}

QString PXProcessWindowController::getFormattedString() const
{
    return m_display.getFormattedString();
}

// ---- engine calls ------------------------------------------------------------------------

void PXProcessWindowController::runOnGui(std::function<void(ProgressDisplay&)> op)
{
    // op is moved into the queued call because the engine's call may return before it runs.
    // displayChanged goes out for each operation, unthrottled and before the widgets are
    // refreshed, so listeners should read display() and not the labels.
    m_queue.post([this, op = std::move(op)] {
        op(m_display);
        emit displayChanged();
        refreshSoon();
    });
}

void PXProcessWindowController::refreshSoon()
{
    // The first change after a quiet spell shows at once; later ones wait for the
    // timer, which shows the latest state and stops after a quiet interval.
    m_widgetsStale = true;
    if (m_refreshTimer.isActive())
        return;
    applyToWidgets();
    m_refreshTimer.start();
}

void PXProcessWindowController::setStatusMakeReady()
{
    runOnGui([](ProgressDisplay& d) { d.setStatusMakeReady(); });
}

void PXProcessWindowController::setStatusFinishReady()
{
    runOnGui([](ProgressDisplay& d) { d.setStatusFinishReady(); });
}

// The result true says that the change was queued; the display may not have seen it yet.
bool PXProcessWindowController::setProgressMax(double maximum)
{
    runOnGui([maximum](ProgressDisplay& d) { d.setProgressMax(maximum); });
    return true;
}

void PXProcessWindowController::resetProgress()
{
    setProgressMax(100.0);
}

bool PXProcessWindowController::setProgressCount(qint64 value, qint64 allCount)
{
    runOnGui([value, allCount](ProgressDisplay& d) { d.setProgressCount(value, allCount); });
    return true;
}

void PXProcessWindowController::setProduct(const QString& product)
{
    runOnGui([product](ProgressDisplay& d) { d.setProduct(product); });
}

// ---- widgets -------------------------------------------------------------------------------

void PXProcessWindowController::apply()
{
    applyToWidgets();
    emit displayChanged();
}

void PXProcessWindowController::applyToWidgets()
{
    m_widgetsStale = false;
    const ProgressDisplay::View& v = m_display.view();
    if (m_statusField)
        m_statusField->setText(v.status);
    if (m_searchTimeField)
        m_searchTimeField->setText(v.searchTime);
    if (m_percentField)
        m_percentField->setText(v.percent);
    if (m_progressIndicator) {
        if (!v.determinate || m_busy) {
            m_progressIndicator->setRange(0, 0);
        } else {
            const double span = v.barMaximum - v.barMinimum;
            m_progressIndicator->setRange(0, kBarSteps);
            // Example: minimum 0, maximum 100 and value 37.5 give 0.375 and so step 375. An empty
            // span gives 0 without dividing, and a value outside the range is clamped to the bar's
            // ends.
            const double fraction = span > 0 ? (v.barValue - v.barMinimum) / span : 0.0;
            m_progressIndicator->setValue(int(std::lround(qBound(0.0, fraction, 1.0) * kBarSteps)));
        }
    }
}

// Later calls return the same widget and ignore parent. If the parent has destroyed the view,
// m_view is null again and a new one is built.
QWidget* PXProcessWindowController::view(QWidget* parent)
{
    if (m_view)
        return m_view;
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("progressView"));
    auto* status = new QLabel(box);
    status->setObjectName(QStringLiteral("statusField"));
    auto* searchTime = new QLabel(box);
    searchTime->setObjectName(QStringLiteral("searchTimeField"));
    // Plain text keeps a product name with angle brackets in it from being read as markup.
    searchTime->setTextFormat(Qt::PlainText);
    searchTime->setMinimumWidth(220);
    auto* percent = new QLabel(box);
    percent->setObjectName(QStringLiteral("percentField"));
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 6);
    auto* bar = new QProgressBar(box);
    bar->setObjectName(QStringLiteral("progressIndicator"));
    bar->setTextVisible(false);
    auto* cancel = new QPushButton(QStringLiteral("취소"), box);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, &PXProcessWindowController::cancelBtn);

    auto* grid = new QGridLayout(box);
    grid->addWidget(status, 0, 0);
    grid->addWidget(searchTime, 0, 1, 1, 2);
    grid->addWidget(bar, 1, 0, 1, 2);
    grid->addWidget(percent, 1, 2);
    grid->addWidget(cancel, 1, 3);
    grid->setColumnStretch(1, 1);

    m_view = box;
    setStatusField(status);
    setSearchTimeField(searchTime);
    setPercentField(percent);
    setProgressIndicator(bar);
    // The new widgets start with the current state, even when the run began before the view was
    // made.
    apply();
    return box;
}

void PXProcessWindowController::setBusy(bool busy)
{
    m_busy = busy;
    apply();
}

void PXProcessWindowController::setProgressIndicator(QProgressBar* bar)
{
    m_progressIndicator = bar;
}

void PXProcessWindowController::setStatusField(QLabel* label)
{
    m_statusField = label;
}

void PXProcessWindowController::setSearchTimeField(QLabel* label)
{
    m_searchTimeField = label;
}

void PXProcessWindowController::setPercentField(QLabel* label)
{
    m_percentField = label;
}

// Calling it again moves the F1 shortcut: the old one is deleted first, or it would go on firing
// in the former window. A null window just removes it.
void PXProcessWindowController::setWindow(QWidget* window)
{
    delete m_windowShortcut;
    m_windowShortcut = nullptr;
    m_window = window;
    if (!window)
        return;
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] { keyDown(Qt::Key_F1); });
    m_windowShortcut = f1;
}

void PXProcessWindowController::setRunOptionsSource(std::function<PXRunOptions()> source)
{
    m_display.setRunOptionsSource(std::move(source));
}

void PXProcessWindowController::setClock(ProgressDisplay::Clock clock)
{
    m_display.setClock(std::move(clock));
}

// The sink keeps the raw pointer, so logger must stay alive until it is replaced or this object is
// gone.
void PXProcessWindowController::setHistoryLogger(HistoryLogger* logger)
{
    m_historyLogger = logger;
    if (logger)
        m_display.setHistorySink([logger](const QString& line) { logger->append(line); });
    else
        m_display.setHistorySink({});
}
