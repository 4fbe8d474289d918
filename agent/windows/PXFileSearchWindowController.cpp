#include "agent/windows/PXFileSearchWindowController.h"

#include "agent/windows/PXFileSearchModel.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Reveal.h"
#include "agent/windows/ToolWindows.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace agent::filesearch;
using platform::ui::dialogs;

// ---- result model ---------------------------------------------------------------------

void PXFileSearchResultModel::clear()
{
    beginResetModel();
    m_paths.clear();
    endResetModel();
}

void PXFileSearchResultModel::append(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    beginInsertRows({}, int(m_paths.size()), int(m_paths.size() + paths.size() - 1));
    m_paths += paths;
    endInsertRows();
}

int PXFileSearchResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

int PXFileSearchResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant PXFileSearchResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_paths.size())
        return {};
    const QString& path = m_paths[index.row()];
    switch (index.column()) {
    case 0: return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    case 1: {
        const std::optional<qint64> size = sizeOfEntry(path);
        return stringConvSize(size ? std::optional<double>(double(*size)) : std::nullopt);
    }
    case 2: return path;
    default: return {};
    }
}

QVariant PXFileSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("파일명");
    case 1: return QStringLiteral("크기");
    case 2: return QStringLiteral("위치");
    default: return {};
    }
}

void PXFileSearchResultModel::sort(int column, Qt::SortOrder order)
{
    static const QString kColumns[] = {kNameColumn, kSizeColumn, kPathColumn};
    if (column < 0 || column > 2)
        return;
    emit layoutAboutToBeChanged();
    sortResults(m_paths, kColumns[column], order == Qt::AscendingOrder);
    emit layoutChanged();
}

// ---- window ---------------------------------------------------------------------------

PXFileSearchWindowController::PXFileSearchWindowController(std::unique_ptr<PXInputUserInfoController> info,
                                                           QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_infoController(info ? std::move(info) : std::make_unique<PXInputUserInfoController>(platform::computerName()))
{
    setObjectName(QStringLiteral("PXFileSearchWindowController"));
    setWindowTitle(QStringLiteral("파일 검색"));
    m_infoController->setDelegate(this);

    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    qCInfo(lcAgent).noquote() << QStringLiteral("OS Version:%1.%2.%3")
                                     .arg(os.majorVersion()).arg(os.minorVersion()).arg(os.microVersion());

    m_hddListView = new QTableWidget(0, 1, this);
    m_hddListView->setObjectName(QStringLiteral("hddListView"));
    m_hddListView->setHorizontalHeaderLabels({QStringLiteral("검색할 디스크")});
    m_hddListView->horizontalHeader()->setStretchLastSection(true);
    m_hddListView->verticalHeader()->hide();
    m_hddListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_hddListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hddListView->setFixedWidth(200);
    connect(m_hddListView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_reloading && item->row() < int(m_infoController->countOfVolumes()))
            m_infoController->setSelectVolume(item->checkState() == Qt::Checked, (unsigned long)item->row());
    });

    m_inputTextField = new QLineEdit(this);
    m_inputTextField->setObjectName(QStringLiteral("inputTextField"));
    m_inputTextField->setPlaceholderText(QStringLiteral("파일명 (* ? 사용 가능)"));
    connect(m_inputTextField, &QLineEdit::returnPressed, this, &PXFileSearchWindowController::search);

    m_searchBtn = new QPushButton(QStringLiteral("검색"), this);
    m_searchBtn->setObjectName(QStringLiteral("searchBtn"));
    m_searchBtn->setAutoDefault(false);
    connect(m_searchBtn, &QPushButton::clicked, this, &PXFileSearchWindowController::search);

    m_saveBtn = new QPushButton(QStringLiteral("엑셀로 저장"), this);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    m_saveBtn->setAutoDefault(false);
    connect(m_saveBtn, &QPushButton::clicked, this, &PXFileSearchWindowController::saveExcel);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    m_results = new PXFileSearchResultModel(this);
    m_searchResultListView = new QTableView(this);
    m_searchResultListView->setObjectName(QStringLiteral("searchResultListView"));
    m_searchResultListView->setModel(m_results);
    m_searchResultListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_searchResultListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_searchResultListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_searchResultListView->verticalHeader()->hide();
    m_searchResultListView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_searchResultListView->setSortingEnabled(true);
    m_searchResultListView->setColumnWidth(0, 220);
    m_searchResultListView->setColumnWidth(1, 90);
    m_searchResultListView->horizontalHeader()->setStretchLastSection(true);
    connect(m_searchResultListView, &QTableView::doubleClicked, this, &PXFileSearchWindowController::showInFinder);

    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &PXFileSearchWindowController::progressing);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("파일명"), this));
    searchRow->addWidget(m_inputTextField, 1);
    searchRow->addWidget(m_searchBtn);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_progressBar, 1);
    bottomRow->addWidget(m_saveBtn);
    auto* right = new QVBoxLayout;
    right->addLayout(searchRow);
    right->addWidget(m_searchResultListView, 1);
    right->addLayout(bottomRow);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_hddListView);
    layout->addLayout(right, 1);
    resize(900, 560);

    reloadVolumes();
}

PXFileSearchWindowController::~PXFileSearchWindowController()
{
    stopAndJoin();
    m_infoController->volumeMountRemoveObserver();
}

void PXFileSearchWindowController::didVolumeValueChanged()
{
    reloadVolumes();
}

void PXFileSearchWindowController::reloadVolumes()
{
    m_reloading = true;
    const int count = int(m_infoController->countOfVolumes());
    m_hddListView->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        auto* item = new QTableWidgetItem(m_infoController->volumeNameWithIndex((unsigned long)i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(m_infoController->volumeSelected((unsigned long)i) ? Qt::Checked : Qt::Unchecked);
        m_hddListView->setItem(i, 0, item);
    }
    m_reloading = false;
}

void PXFileSearchWindowController::search()
{
    if (m_isSearching) {
        m_searchBtn->setText(QStringLiteral("검색"));
        m_isSearching = false;
        m_worker.requestStop();
        return;
    }
    const QString text = m_inputTextField->text();
    if (text.isEmpty()) {
        dialogs().beginSheet({QStringLiteral("검색할 파일명을 입력해 주세요."), {}, platform::ui::AlertStyle::Warning,
                              {QStringLiteral("확인")}},
                             this, [this](int) { m_inputTextField->setFocus(); });
        return;
    }
    const QList<PXVolumeInfoController> volumes = m_infoController->selectedVolumes();
    if (volumes.isEmpty()) {
        dialogs().beginSheet({QStringLiteral("검색할 디스크를 선택해 주세요."), {}, platform::ui::AlertStyle::Warning,
                              {QStringLiteral("확인")}},
                             this, [this](int) {
                                 m_hddListView->setFocus();
                                 if (m_hddListView->rowCount() > 0)
                                     m_hddListView->selectRow(0);
                             });
        return;
    }
    m_isSearching = true;
    m_searchBtn->setText(QStringLiteral("검색 중지"));
    m_scanString = text.toLower();
    m_objectCount = 0;
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_timer->start();
    m_results->clear();

    QStringList paths;
    for (const PXVolumeInfoController& v : volumes)
        paths << v.volumePathString;
    startWorker(paths, m_scanString);
}

void PXFileSearchWindowController::startWorker(const QStringList& volumes, const QString& scanString)
{
    // A run that was asked to stop may still be ending: the worker drops its posts, so
    // two runs never fill one list.
    const QSet<QString> excluded = excludedFolders(systemMountPoints());
    m_worker.start([this, volumes, scanString, excluded](const platform::Worker::Run& run) {
        QElapsedTimer clock;
        clock.start();
        qCInfo(lcAgent).noquote() << QStringLiteral("scanString: %1").arg(scanString);
        FileSearchWalk walk(volumes, getRegularExpressionFromSearchPattern(getPatternFromSearchString(scanString)),
                            excluded, run.stopFlag(), [this, &run](const QStringList& batch) {
                                run.post([this, batch] { m_results->append(batch); });
                            });
        const bool finished = walk.run();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        run.post([this, finished, seconds] { workerEnded(finished, seconds); });
    });
}

void PXFileSearchWindowController::workerEnded(bool finished, double seconds)
{
    m_timer->stop();
    m_progressBar->setValue(1000);
    m_isSearching = false;
    m_searchBtn->setText(QStringLiteral("검색"));
    // A window closed meanwhile shows nothing more.
    if (isVisible())
        dialogs().beginSheet({QStringLiteral("검색이 완료되었습니다."), {}, platform::ui::AlertStyle::Warning,
                              {QStringLiteral("확인")}},
                             this, [](int) {});
    qCInfo(lcAgent).noquote() << QStringLiteral("exxcutionTime = %1").arg(seconds, 0, 'f', 6);
    qCInfo(lcAgent).noquote() << QStringLiteral("complete");
    emit searchEnded(finished);
}

void PXFileSearchWindowController::progressing()
{
    m_progressBar->setValue(int(m_objectCount));
    if (m_objectCount >= 1 && m_objectCount <= 899)
        m_objectCount += 5;
    else if (m_objectCount == 0 || (m_objectCount >= 900 && m_objectCount <= 949))
        m_objectCount += 1;
}

void PXFileSearchWindowController::stopAndJoin()
{
    m_worker.requestStop();
    m_worker.join();
    if (m_isSearching) {
        m_isSearching = false;
        m_searchBtn->setText(QStringLiteral("검색"));
    }
    m_timer->stop();
}

void PXFileSearchWindowController::closeEvent(QCloseEvent* event)
{
    stopAndJoin();
    QWidget::closeEvent(event);
}

void PXFileSearchWindowController::showInFinder()
{
    QStringList folders;
    for (const QModelIndex& index : m_searchResultListView->selectionModel()->selectedRows()) {
        const QString& path = m_results->paths().value(index.row());
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        // One file manager window per folder, however many of its files are selected.
        if (!folders.contains(folder)) {
            folders << folder;
            platform::ui::revealFile(path);
        }
    }
}

void PXFileSearchWindowController::saveExcel()
{
    if (m_results->paths().isEmpty()) {
        dialogs().beginSheet({QStringLiteral("저장할 내용이 없습니다."), {}, platform::ui::AlertStyle::Warning,
                              {QStringLiteral("확인")}},
                             this, [](int) {});
        return;
    }
}

int agent::runFileSearch(QWidget* parent)
{
    PXFileSearchWindowController window(nullptr, parent);
    return dialogs().runModalWindow(&window);
}
