#include "agent/windows/PXAppScrutorController.h"

#include "agent/windows/ToolWindows.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using platform::ui::dialogs;

// ---- result model ---------------------------------------------------------------------

void PXAppScrutorResultModel::clear()
{
    beginResetModel();
    m_results.clear();
    endResetModel();
}

void PXAppScrutorResultModel::append(const QList<PXAppScrutorResult>& results)
{
    if (results.isEmpty())
        return;
    beginInsertRows({}, int(m_results.size()), int(m_results.size() + results.size() - 1));
    m_results += results;
    endInsertRows();
}

int PXAppScrutorResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_results.size());
}

int PXAppScrutorResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 10;
}

QVariant PXAppScrutorResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_results.size())
        return {};
    return agent::applist::columnValue(m_results[index.row()], index.row(), index.column());
}

QVariant PXAppScrutorResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const kTitles[] = {"No", "확장자", "파일명", "크기", "저작권", "버전", "제품명", "실행 파일", "MD5", "경로"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 10)
        return {};
    return QString::fromUtf8(kTitles[section]);
}

// ---- window ---------------------------------------------------------------------------

PXAppScrutorController::PXAppScrutorController(std::unique_ptr<PXInputUserInfoController> info, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_infoController(info ? std::move(info) : std::make_unique<PXInputUserInfoController>(platform::computerName()))
{
    setObjectName(QStringLiteral("PXAppScrutorController"));
    setWindowTitle(QStringLiteral("응용 프로그램 목록 테스트"));
    m_infoController->setDelegate(this);

    m_volumeTable = new QTableWidget(0, 1, this);
    m_volumeTable->setObjectName(QStringLiteral("volumeTable"));
    m_volumeTable->setHorizontalHeaderLabels({QStringLiteral("디스크")});
    m_volumeTable->horizontalHeader()->setStretchLastSection(true);
    m_volumeTable->verticalHeader()->hide();
    m_volumeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_volumeTable->setFixedWidth(200);
    connect(m_volumeTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_reloading && item->row() < int(m_infoController->countOfVolumes()))
            m_infoController->setSelectVolume(item->checkState() == Qt::Checked, (unsigned long)item->row());
    });

    m_applicationRBtn = new QRadioButton(QStringLiteral("응용 프로그램 폴더"), this);
    m_applicationRBtn->setObjectName(QStringLiteral("applicationRBtn"));
    m_allProgramesRBtn = new QRadioButton(QStringLiteral("디스크 전체"), this);
    m_allProgramesRBtn->setObjectName(QStringLiteral("allProgramesRBtn"));
    auto* group = new QButtonGroup(this); // one pressed button turns the other off
    group->addButton(m_applicationRBtn);
    group->addButton(m_allProgramesRBtn);
    m_applicationRBtn->setChecked(true);

    auto* start = new QPushButton(QStringLiteral("시작"), this);
    start->setObjectName(QStringLiteral("startButton"));
    connect(start, &QPushButton::clicked, this, &PXAppScrutorController::ScrutorStart);
    auto* stop = new QPushButton(QStringLiteral("중지"), this);
    stop->setObjectName(QStringLiteral("stopButton"));
    connect(stop, &QPushButton::clicked, this, &PXAppScrutorController::ScrutorStop);

    m_countBackView = new QWidget(this);
    m_countBackView->setObjectName(QStringLiteral("countBackView"));
    m_countBackView->setStyleSheet(QStringLiteral("#countBackView { background-color: black; }"));
    m_countBackView->setAttribute(Qt::WA_StyledBackground);
    m_countLb = new QLabel(QStringLiteral("Count : 0"), m_countBackView);
    m_countLb->setObjectName(QStringLiteral("countLb"));
    m_countLb->setStyleSheet(QStringLiteral("color: white;"));
    auto* countLayout = new QHBoxLayout(m_countBackView);
    countLayout->setContentsMargins(8, 4, 8, 4);
    countLayout->addWidget(m_countLb);

    m_results = new PXAppScrutorResultModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setModel(m_results);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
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
    layout->addWidget(m_volumeTable);
    layout->addLayout(right, 1);
    resize(1100, 600);

    reloadVolumes();
}

PXAppScrutorController::~PXAppScrutorController()
{
    stopAndJoin();
    m_infoController->volumeMountRemoveObserver();
}

void PXAppScrutorController::didVolumeValueChanged()
{
    reloadVolumes();
}

void PXAppScrutorController::reloadVolumes()
{
    m_reloading = true;
    const int count = int(m_infoController->countOfVolumes());
    m_volumeTable->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        auto* item = new QTableWidgetItem(m_infoController->volumeNameWithIndex((unsigned long)i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_infoController->volumeSelected((unsigned long)i) ? Qt::Checked : Qt::Unchecked);
        m_volumeTable->setItem(i, 0, item);
    }
    m_reloading = false;
}

QString PXAppScrutorController::countText() const
{
    return m_countLb->text();
}

void PXAppScrutorController::ScrutorStart()
{
    m_isRun = true;
    m_results->clear();
    m_countLb->setText(QStringLiteral("Count : 0"));
    QStringList volumes;
    for (const PXVolumeInfoController& v : m_infoController->selectedVolumes())
        volumes << v.volumePathString;
    startInspect(agent::applist::listingScopes(volumes, m_allProgramesRBtn->isChecked()));
}

void PXAppScrutorController::ScrutorStop()
{
    m_isRun = false;
    m_worker.requestStop();
}

void PXAppScrutorController::startInspect(const QStringList& scopes)
{
    // A listing still running stops at its next bundle; the worker drops its posts.
    m_worker.start([this, scopes](const platform::Worker::Run& run) {
        const bool finished = agent::applist::runListing(scopes, run.stopFlag(), [this, &run](const PXAppScrutorResult& r) {
            run.post([this, r] { resultTableReload({r}); });
        });
        run.post([this, finished] { finishedAlert(finished); });
    });
}

void PXAppScrutorController::resultTableReload(const QList<PXAppScrutorResult>& results)
{
    m_results->append(results);
    m_countLb->setText(QStringLiteral("Count : %1").arg(m_results->results().size()));
}

void PXAppScrutorController::finishedAlert(bool finished)
{
    // A window closed meanwhile shows nothing more.
    if (isVisible())
        dialogs().runAlert({QStringLiteral("검색이 완료되었습니다."), {}, platform::ui::AlertStyle::Warning,
                            {QStringLiteral("확인")}},
                           this);
    emit listingEnded(finished);
}

void PXAppScrutorController::stopAndJoin()
{
    m_worker.requestStop();
    m_worker.join();
}

void PXAppScrutorController::closeEvent(QCloseEvent* event)
{
    stopAndJoin();
    QWidget::closeEvent(event);
}

int agent::runAppListTest(QWidget* parent)
{
    PXAppScrutorController window(nullptr, parent);
    return dialogs().runModalWindow(&window);
}
