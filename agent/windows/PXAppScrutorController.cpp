/*
 * Runs a window that lists application bundles and fills its table while the reading goes on. A
 * start turns the ticked volumes and the chosen radio button into search scopes and hands them to
 * the worker. The worker reads bundle after bundle and posts each one back as a row, then posts
 * the outcome, which leads to an alert and a signal. Widgets and the table model are touched only
 * in the window's own methods and in those posted calls, not in the reading itself.
 */
#include "agent/windows/PXAppScrutorController.h"

#include "agent/windows/ToolWindows.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ListTableModel.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using platform::ui::dialogs;

namespace {

// Titles and cell values are tied together only by position: title c heads whatever columnValue
// returns for column c, so a new or moved column must change in both places. The lambda copies c
// because it is called long after the loop ended.
PXAppScrutorResultModel* makeResultModel(QObject* parent)
{
    static const char* const kTitles[] = {"No", "확장자", "파일명", "크기", "저작권", "버전", "제품명", "실행 파일", "MD5", "경로"};
    QList<platform::ui::TableColumn<PXAppScrutorRow>> columns;
    for (int c = 0; c < 10; ++c)
        columns.append({QString::fromUtf8(kTitles[c]), [c](const PXAppScrutorRow& row) {
                            // columnValue expects a row counted from 0 and adds 1 again, so the
                            // row numbered 1 passes 0 and shows "001".
                            return QVariant(agent::applist::columnValue(row.result, row.number - 1, c));
                        }});
    return new PXAppScrutorResultModel(columns, parent);
}

} // namespace

// ---- window ---------------------------------------------------------------------------

PXAppScrutorController::PXAppScrutorController(std::unique_ptr<PXInputUserInfoController> info, QWidget* parent)
    : VolumeListWindow(std::move(info), QStringLiteral("volumeTable"), QStringLiteral("디스크"), parent)
{
    setObjectName(QStringLiteral("PXAppScrutorController"));
    setWindowTitle(QStringLiteral("응용 프로그램 목록 테스트"));

    m_applicationRBtn = new QRadioButton(QStringLiteral("응용 프로그램 폴더"), this);
    m_applicationRBtn->setObjectName(QStringLiteral("applicationRBtn"));
    m_allProgramesRBtn = new QRadioButton(QStringLiteral("디스크 전체"), this);
    m_allProgramesRBtn->setObjectName(QStringLiteral("allProgramesRBtn"));
    auto* group = new QButtonGroup(this); // one pressed button turns the other off
    group->addButton(m_applicationRBtn);
    group->addButton(m_allProgramesRBtn);
    // Sets the default scope to the application folders. The choice is read when a listing starts,
    // so switching during one affects only the next.
    m_applicationRBtn->setChecked(true);

    auto* start = new QPushButton(QStringLiteral("시작"), this);
    start->setObjectName(QStringLiteral("startButton"));
    connect(start, &QPushButton::clicked, this, &PXAppScrutorController::ScrutorStart);
    auto* stop = new QPushButton(QStringLiteral("중지"), this);
    stop->setObjectName(QStringLiteral("stopButton"));
    connect(stop, &QPushButton::clicked, this, &PXAppScrutorController::ScrutorStop);

    m_countBackView = new QWidget(this);
    m_countBackView->setObjectName(QStringLiteral("countBackView"));
    // The selector matches the object name set just above. Renaming one without the other loses
    // the black background, on which the white count text relies.
    m_countBackView->setStyleSheet(QStringLiteral("#countBackView { background-color: black; }"));
    m_countBackView->setAttribute(Qt::WA_StyledBackground);
    m_countLb = new QLabel(QStringLiteral("Count : 0"), m_countBackView);
    m_countLb->setObjectName(QStringLiteral("countLb"));
    m_countLb->setStyleSheet(QStringLiteral("color: white;"));
    auto* countLayout = new QHBoxLayout(m_countBackView);
    countLayout->setContentsMargins(8, 4, 8, 4);
    countLayout->addWidget(m_countLb);

    m_results = makeResultModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setModel(m_results);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Nine widths for ten columns: the last one, the path, stretches over the space that is left.
    const int widths[] = {44, 56, 160, 70, 200, 70, 140, 120, 240};
    for (int i = 0; i < 9; ++i)
        m_table->setColumnWidth(i, widths[i]);

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_applicationRBtn);
    controls->addWidget(m_allProgramesRBtn);
    controls->addStretch(1);
    controls->addWidget(m_countBackView);
    controls->addWidget(start);
    controls->addWidget(stop);
    auto* right = new QVBoxLayout;
    right->addLayout(controls);
    right->addWidget(m_table, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(volumeTable());
    layout->addLayout(right, 1);
    resize(1100, 600);
}

// Joins the worker while this part of the object still exists, since the running job and its posts
// use this window's members.
PXAppScrutorController::~PXAppScrutorController()
{
    stopAndJoin();
}

QString PXAppScrutorController::countText() const
{
    return m_countLb->text();
}

// Empties the table and starts the new listing in one go, so numbering begins at 1 again.
void PXAppScrutorController::ScrutorStart()
{
    m_isRun = true;
    m_results->setRows({});
    m_countLb->setText(QStringLiteral("Count : 0"));
    // The scopes are worked out before the worker starts, so the job carries its own copy of the
    // list and reads no widget.
    startInspect(agent::applist::listingScopes(tickedVolumePaths(), m_allProgramesRBtn->isChecked()));
}

// Only raises the stop flag and returns without waiting, which keeps the window responsive. Rows
// already listed stay in the table.
void PXAppScrutorController::ScrutorStop()
{
    m_isRun = false;
    m_worker.requestStop();
}

void PXAppScrutorController::startInspect(const QStringList& scopes)
{
    // A listing still running stops at its next bundle; the worker drops its posts.
    m_worker.start([this, scopes](const platform::Worker::Run& run) {
        // The sink may hold run by reference because runListing calls it only before returning.
        // The result is copied into the post, as the reference r is good just for that one call.
        const bool finished = agent::applist::runListing(scopes, run.stopFlag(), [this, &run](const PXAppScrutorResult& r) {
            run.post([this, r] { resultTableReload({r}); });
        });
        run.post([this, finished] { finishedAlert(finished); });
    });
}

// Numbers continue from the rows present. The model grows only after the loop, so rowCount stays
// fixed within it and rows.size() supplies the step: with 5 rows shown, a batch of two gets 6 and
// 7.
void PXAppScrutorController::resultTableReload(const QList<PXAppScrutorResult>& results)
{
    QList<PXAppScrutorRow> rows;
    for (const PXAppScrutorResult& r : results)
        rows.append({m_results->rowCount() + rows.size() + 1, r});
    m_results->appendRows(rows);
    m_countLb->setText(QStringLiteral("Count : %1").arg(m_results->rowCount()));
}

// The signal is emitted even when the window is hidden and no alert appears, so a listener hears
// of the end either way.
void PXAppScrutorController::finishedAlert(bool finished)
{
    // A window closed meanwhile shows nothing more.
    if (isVisible())
        dialogs().runAlert({QStringLiteral("검색이 완료되었습니다."), {}, platform::ui::AlertStyle::Warning,
                            {QStringLiteral("확인")}},
                           this);
    emit listingEnded(finished);
}

// The window lives on the stack for the length of the modal loop. Its destructor then stops and
// joins the worker before the caller continues.
int agent::runAppListTest(QWidget* parent)
{
    PXAppScrutorController window(nullptr, parent);
    return dialogs().runModalWindow(&window);
}
