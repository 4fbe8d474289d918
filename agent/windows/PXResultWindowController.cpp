/*
 * Shows inspection results in a table and derives the state of its three buttons from a few flags
 * that updateButtons combines. Lists set on the GUI thread go straight into the model; lists from
 * another thread pass through a mailbox and a queued call, so the table is changed on the GUI
 * thread alone. A run is bracketed by startInspect and endInspect, and saving stays disabled
 * between them. A save copies the rows, the path and the time, writes on a worker and comes back
 * through resaveDone.
 */
#include "agent/windows/PXResultWindowController.h"

#include "agent/windows/ResultResave.h"
#include "agent/windows/ResultTableModel.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Worker.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Reveal.h"
#include "platform/ui/TableViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace {

bool askYesNo(const QString& question, QWidget* parent)
{
    platform::ui::Alert alert;
    alert.message = question;
    alert.style = platform::ui::AlertStyle::Critical;
    alert.buttons = {QStringLiteral("예"), QStringLiteral("아니오")};
    return platform::ui::dialogs().runAlert(alert, parent) == platform::ui::kAlertFirstButtonReturn;
}

} // namespace

PXResultWindowController::PXResultWindowController(QWidget* parent)
    : m_mailbox(std::make_unique<ResultMailbox>()), m_context(std::make_unique<QObject>())
{
    m_saver = std::make_unique<platform::Worker>(this);
    buildView(parent);
    updateButtons();
}

PXResultWindowController::~PXResultWindowController()
{
    // The saver goes first because its job holds `this`; the context follows, dropping deliveries
    // still queued on it. If the parent window has already destroyed the view, the QPointer is
    // null and the delete does nothing.
    m_saver.reset();
    m_context.reset();
    delete m_view;
}

void PXResultWindowController::buildView(QWidget* parent)
{
    m_view = new QWidget(parent);
    m_view->setObjectName(QStringLiteral("resultView"));
    m_model = new ResultTableModel(this);
    m_table = new QTableView(m_view);
    m_table->setObjectName(QStringLiteral("resultTable"));
    m_table->setModel(m_model);
    platform::ui::readOnlyRows(m_table);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // One width per model column, 15 in all. If kColumnCount shrank this would not compile, but a
    // column added there would be given width 0 here.
    const int widths[ResultTableModel::kColumnCount] = {48, 40, 48, 140, 180, 90, 90, 90, 90, 140, 260, 50, 40, 40, 50};
    for (int c = 0; c < ResultTableModel::kColumnCount; ++c)
        m_table->setColumnWidth(c, widths[c]);
    connect(m_table, &QTableView::doubleClicked, this, [this] { doubleClickOnHRFTable(); });

    m_removeBT = new QPushButton(QStringLiteral("삭제"), m_view);
    m_removeBT->setObjectName(QStringLiteral("removeButton"));
    m_saveBT = new QPushButton(QStringLiteral("저장"), m_view);
    m_saveBT->setObjectName(QStringLiteral("saveButton"));
    m_programTerminateBt = new QPushButton(QStringLiteral("종료"), m_view);
    m_programTerminateBt->setObjectName(QStringLiteral("terminateButton"));
    m_programTerminateBt->setMinimumWidth(m_programTerminateBt->sizeHint().width());
    for (QPushButton* b : {m_removeBT, m_saveBT, m_programTerminateBt})
        b->setFocusPolicy(Qt::NoFocus); // the space bar belongs to the main window
    connect(m_removeBT, &QPushButton::clicked, this, &PXResultWindowController::removeBtn);
    connect(m_saveBT, &QPushButton::clicked, this, &PXResultWindowController::saveBtn);
    connect(m_programTerminateBt, &QPushButton::clicked, this, &PXResultWindowController::terminateBtn);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_removeBT);
    buttons->addWidget(m_saveBT);
    buttons->addStretch(1);
    buttons->addWidget(m_programTerminateBt);
    auto* column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_table, 1);
    column->addLayout(buttons);
}

// ---- application delegate ----------------------------------------------------------------

void PXResultWindowController::startInspect()
{
    m_isStartCheck = true;
    // A list left waiting by the previous run would otherwise refill the table emptied below; a
    // delivery already queued then finds nothing to take.
    m_mailbox->clear();
    // A stopped run must never write its partial rows over the previous file.
    m_savePath.clear();
    m_saveWanted = false;
    m_model->setRecords({});
    updateButtons();
}

void PXResultWindowController::endInspect()
{
    // The waiting list is shown before the flag drops, so a stopped run ends on the last list the
    // mailbox kept. A final list set on the GUI thread has cleared the mailbox already and stays
    // as it is.
    flushPendingResults();
    m_isStartCheck = false;
    updateButtons();
}

void PXResultWindowController::setResultArray(const QList<PXResultController>& list)
{
    if (QThread::currentThread() == thread()) {
        // Newer than anything a run thread left in the mailbox.
        m_mailbox->clear();
        showRecords(list);
        return;
    }
    if (m_mailbox->offer(list, m_clock ? m_clock() : platform::steadyMs()) == ResultMailbox::Offer::Kept)
        scheduleDelivery();
}

void PXResultWindowController::scheduleDelivery()
{
    // exchange returns the earlier value: true means a call is already queued, and that call takes
    // whatever the mailbox holds when it runs.
    if (m_deliveryPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(m_context.get(), [this] { deliverPending(); }, Qt::QueuedConnection);
}

void PXResultWindowController::deliverPending()
{
    // The flag is lowered before the take. The other way round, a list offered between the two
    // steps would find the flag still up, post nothing and stay in the mailbox.
    m_deliveryPosted.store(false);
    flushPendingResults();
}

void PXResultWindowController::flushPendingResults()
{
    if (std::optional<QList<PXResultController>> list = m_mailbox->take(m_clock ? m_clock() : platform::steadyMs()))
        showRecords(std::move(*list));
}

void PXResultWindowController::showRecords(QList<PXResultController> records)
{
    m_model->setRecords(std::move(records));
    m_removeEnabled = true;
    m_saveWanted = true;
    updateButtons();
}

void PXResultWindowController::setSavePath(const QString& path)
{
    m_savePath = path;
    updateButtons();
}

const QList<PXResultController>& PXResultWindowController::resultArray() const
{
    return m_model->records();
}

void PXResultWindowController::updateButtons()
{
    if (!m_saveBT || !m_removeBT || !m_programTerminateBt)
        return;
    // Example: a run has set its rows and path but not yet reached endInspect. m_saveWanted is
    // true and m_isStartCheck still true, so save stays off until the flag drops. Removing is
    // blocked during a save because resaveDone would then mark the changed rows as written.
    m_saveBT->setEnabled(m_saveWanted && !m_isStartCheck && !m_savePath.isEmpty() && !m_saving);
    m_removeBT->setEnabled(m_removeEnabled && !m_saving);
    m_programTerminateBt->setEnabled(!m_isStartCheck);
}

// ---- actions -------------------------------------------------------------------------------

void PXResultWindowController::doubleClickOnHRFTable()
{
    if (!m_table)
        return;
    const QModelIndex current = m_table->currentIndex();
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty() || !current.isValid())
        return;
    const int row = current.row();
    if (row < 0 || row >= m_model->records().size())
        return;
    platform::ui::revealFile(m_model->records().at(row).path());
}

void PXResultWindowController::removeBtn()
{
    if (!m_table || !askYesNo(QStringLiteral("삭제하시겠습니까?"), m_view))
        return;
    // Row numbers are gathered in full before the model changes, since a removal shifts the rows
    // below it.
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows << index.row();
    m_model->removeRows(rows);
    m_saveWanted = true;
    updateButtons();
}

void PXResultWindowController::saveBtn()
{
    if (!askYesNo(QStringLiteral("저장하시겠습니까?"), m_view))
        return;
    resaveHrf();
}

void PXResultWindowController::terminateBtn()
{
    emit terminateRequested();
}

void PXResultWindowController::resaveHrf()
{
    if (m_saving)
        return;
    m_saving = true;
    updateButtons();
    // Copies taken on the GUI thread: the worker never reads the model or m_savePath, which may
    // change while it writes, and the file gets the time at which the save started.
    const QList<PXResultController> records = m_model->records();
    const QString path = m_savePath;
    const QDateTime when = platform::Clock::now();
    // The host summary may wait for the external address and the file may be large:
    // neither happens on the GUI thread.
    m_saver->start([this, records, path, when](const platform::Worker::Run& run) {
        bool saved = false;
        // An empty path counts as a failed save, so resaveDone shows the alert instead of the job
        // ending silently.
        if (!path.isEmpty()) {
            resave::UserInfo user = resave::userInfoFromSettings();
            user.hostText = resave::buildHostText();
            saved = resave::write(path, records, user, when);
        }
        run.post([this, saved] { resaveDone(saved); });
    });
}

void PXResultWindowController::resaveDone(bool saved)
{
    // State and buttons are settled before the alert, so save can be used again once it closes;
    // resaveFinished is emitted after the alert has returned.
    m_saving = false;
    m_saveWanted = !saved;
    updateButtons();
    if (!saved) {
        platform::ui::Alert alert;
        alert.message = QStringLiteral("결과 파일을 저장하지 못했습니다.");
        platform::ui::dialogs().runAlert(alert, m_view);
    }
    emit resaveFinished(saved);
}
