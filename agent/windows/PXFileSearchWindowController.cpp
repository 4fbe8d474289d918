/*
 * Lets the user search ticked volumes for file names and shows, reveals and exports the matches.
 * search() checks the input, resets the list and calls startWorker(), whose job builds the
 * expression, runs the walk and posts rows and finally workerEnded() back to the window. The list
 * model holds plain paths; names, sizes and locations are worked out from them when needed. The
 * export runs on a second worker from its own copy of the paths, so it does not depend on a search
 * running at the time.
 */
#include "agent/windows/PXFileSearchWindowController.h"

#include "agent/windows/PXFileSearchModel.h"
#include "data/HtmlExport.h"
#include "platform/Log.h"
#include "platform/NativeName.h"
#include "platform/ui/CheckListModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ExportPanel.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/TableViews.h"
#include "platform/ui/Reveal.h"
#include "agent/windows/ToolWindows.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QOperatingSystemVersion>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace agent::filesearch;
using platform::ui::dialogs;

namespace {

// Builds the three columns from the path alone. The size column has a separate numeric sort key,
// because as text "1.00MB" would come before "999Byte".
PXFileSearchResultModel* makeFileSearchModel(QObject* parent)
{
    using Column = platform::ui::TableColumn<QString>;
    // A name that is not UTF-8 shows with U+FFFD for its odd bytes; its size and reveal
    // use the bytes themselves.
    const auto name = [](const QString& path) {
        return QVariant(platform::displayNativeName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)));
    };
    const auto sizeText = [](const QString& path) {
        const std::optional<qint64> size = sizeOfEntry(path);
        return QVariant(stringConvSize(size ? std::optional<double>(double(*size)) : std::nullopt));
    };
    // Sorting reads each size once; an entry gone meanwhile sorts first.
    const auto size = [](const QString& path) { return QVariant(sizeOfEntry(path).value_or(-1)); };
    const auto location = [](const QString& path) { return QVariant(platform::displayNativeName(path)); };
    return new PXFileSearchResultModel(
        {Column(QStringLiteral("파일명"), name), Column(QStringLiteral("크기"), sizeText, size),
         Column(QStringLiteral("위치"), location)},
        parent);
}

} // namespace

// ---- window ---------------------------------------------------------------------------

PXFileSearchWindowController::PXFileSearchWindowController(std::unique_ptr<PXInputUserInfoController> info,
                                                           QWidget* parent)
    : VolumeListWindow(std::move(info), QStringLiteral("hddListView"), QStringLiteral("검색할 디스크"), parent)
{
    setObjectName(QStringLiteral("PXFileSearchWindowController"));
    setWindowTitle(QStringLiteral("파일 검색"));

    const QOperatingSystemVersion os = QOperatingSystemVersion::current();
    qCInfo(lcAgent).noquote() << QStringLiteral("OS Version:%1.%2.%3")
                                     .arg(os.majorVersion()).arg(os.minorVersion()).arg(os.microVersion());

    m_inputTextField = new QLineEdit(this);
    m_inputTextField->setObjectName(QStringLiteral("inputTextField"));
    m_inputTextField->setPlaceholderText(QStringLiteral("파일명 (* ? 사용 가능)"));
    // Enter and the button share search(), so Enter during a search stops it.
    connect(m_inputTextField, &QLineEdit::returnPressed, this, &PXFileSearchWindowController::search);

    m_searchBtn = new QPushButton(QStringLiteral("검색"), this);
    m_searchBtn->setObjectName(QStringLiteral("searchBtn"));
    // In a dialog, an auto-default button also reacts to Enter in the text field; search() would
    // then run twice, once to start and once to stop.
    m_searchBtn->setAutoDefault(false);
    connect(m_searchBtn, &QPushButton::clicked, this, &PXFileSearchWindowController::search);

    m_saveBtn = new QPushButton(QStringLiteral("엑셀로 저장"), this);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    m_saveBtn->setAutoDefault(false);
    connect(m_saveBtn, &QPushButton::clicked, this, &PXFileSearchWindowController::saveExcel);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // The scale is not a count of files: progressing() moves the bar by time, and workerEnded()
    // fills it.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);

    m_results = makeFileSearchModel(this);
    // Sizes are read from the file system at sort time: 200,000 of them take a second.
    m_results->setSortsOnWorker(true);
    m_searchResultListView = new QTableView(this);
    m_searchResultListView->setObjectName(QStringLiteral("searchResultListView"));
    m_searchResultListView->setModel(m_results);
    platform::ui::readOnlyRows(m_searchResultListView);
    m_searchResultListView->setTextElideMode(Qt::ElideMiddle);
    platform::ui::sortOnHeaderClick(m_searchResultListView);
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
    layout->addWidget(volumeTable());
    layout->addLayout(right, 1);
    resize(900, 560);
}

PXFileSearchWindowController::~PXFileSearchWindowController()
{
    // Must happen here and not in a base destructor: by then this class's members are gone and its
    // workerJoined() override is no longer reached.
    stopAndJoin();
}

void PXFileSearchWindowController::search()
{
    // The button is ready again at once, while the walk ends at its next look at the stop flag.
    // The timer keeps running until workerEnded() or workerJoined() stops it.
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
    const QStringList volumes = tickedVolumePaths();
    if (volumes.isEmpty()) {
        dialogs().beginSheet({QStringLiteral("검색할 디스크를 선택해 주세요."), {}, platform::ui::AlertStyle::Warning,
                              {QStringLiteral("확인")}},
                             this, [this](int) {
                                 volumeTable()->setFocus();
                                 if (volumeModel()->rowCount() > 0)
                                     volumeTable()->selectRow(0);
                             });
        return;
    }
    m_isSearching = true;
    m_searchBtn->setText(QStringLiteral("검색 중지"));
    // The expression is case-sensitive and searchName() lower-cases the file names, so the text
    // must be lower-cased too or capitals in it would never match.
    m_scanString = text.toLower();
    m_objectCount = 0;
    m_progressBar->setRange(0, 1000);
    m_progressBar->setValue(0);
    m_timer->start();
    // Cleared before the worker starts, so the new run's rows are added to an empty list.
    m_results->setRows({});
    startWorker(volumes, m_scanString);
}

void PXFileSearchWindowController::startWorker(const QStringList& volumes, const QString& scanString)
{
    // A run that was asked to stop may still be ending: the worker drops its posts, so
    // two runs never fill one list.
    const QSet<QString> excluded = excludedFolders(systemMountPoints());
    // Captures copies, so the job does not read window state that a later search may change. The
    // list is touched only inside posted calls.
    m_worker.start([this, volumes, scanString, excluded](const platform::Worker::Run& run) {
        QElapsedTimer clock;
        clock.start();
        qCInfo(lcAgent).noquote() << QStringLiteral("scanString: %1").arg(scanString);
        // Every 25 matches go to the list, or more at once while the list has not
        // taken the previous ones yet, so a flood of matches cannot flood the GUI.
        auto unread = std::make_shared<std::atomic<int>>(0);
        // Matches waiting for the next post; used by the job alone, so it needs no lock.
        QStringList held;
        // Counts the post before sending it, so the decrement cannot come first. The counter is
        // shared because a post may run after the job has returned, and it belongs to one run, so
        // posts dropped from an older run cannot hold back a newer one.
        const auto hand = [this, &run, &held, unread] {
            unread->fetch_add(1);
            run.post([this, rows = std::move(held), unread] {
                unread->fetch_sub(1);
                m_results->appendRows(rows);
            });
            // A moved-from list has no promised content; this makes it empty again for the next
            // batch.
            held = QStringList();
        };
        // A pattern that does not compile gives no expression: the walk still runs through the
        // volumes but finds nothing.
        FileSearchWalk walk(volumes, getRegularExpressionFromSearchPattern(getPatternFromSearchString(scanString)),
                            excluded, run.stopFlag(), [&](const QStringList& batch) {
                                held += batch;
                                // With the first 25 rows still unread, the second and third batch
                                // stay in `held`; if the list takes the 25 before the fourth batch
                                // arrives, 75 rows go out in one post.
                                if (unread->load() == 0)
                                    hand();
                            });
        const bool finished = walk.run();
        // Sends the rest whatever the counter says, since no later batch would carry it.
        if (!held.isEmpty())
            hand();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        // Posted after the last rows, and also for a stopped run, with `finished` false.
        run.post([this, finished, seconds] { workerEnded(finished, seconds); });
    });
}

// Ends a run for the window, whether it finished or was stopped; the two differ only in the value
// passed to searchEnded().
void PXFileSearchWindowController::workerEnded(bool finished, double seconds)
{
    m_timer->stop();
    // Jumps to full from wherever the timed steps had brought the bar.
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

// Runs every 500 ms and shows the count before raising it. The count goes from 0 to 1, then by
// fives through 896 to 901, then by ones to 950, where it stays. That takes 230 ticks, about 115
// seconds; the last part of the bar is left for workerEnded().
void PXFileSearchWindowController::progressing()
{
    m_progressBar->setValue(int(m_objectCount));
    qCInfo(lcAgent).noquote() << QStringLiteral("%1/%2").arg(double(m_progressBar->value()), 0, 'f', 6)
                                     .arg(double(m_progressBar->maximum()), 0, 'f', 6);
    if (m_objectCount >= 1 && m_objectCount <= 899)
        m_objectCount += 5;
    else if (m_objectCount == 0 || (m_objectCount >= 900 && m_objectCount <= 949))
        m_objectCount += 1;
}

void PXFileSearchWindowController::workerJoined()
{
    // The export job does not look at its stop flag, so an export under way is completed before
    // this returns.
    m_exportWorker.join();
    // Resets what workerEnded() would have reset, for a run whose final post does not arrive.
    if (m_isSearching) {
        m_isSearching = false;
        m_searchBtn->setText(QStringLiteral("검색"));
    }
    m_timer->stop();
}

void PXFileSearchWindowController::showInFinder()
{
    QStringList folders;
    // The view shows the model directly, with no sorting proxy between, so a view row is also an
    // index into rows().
    for (const QModelIndex& index : m_searchResultListView->selectionModel()->selectedRows()) {
        const QString& path = m_results->rows().value(index.row());
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        // One file manager window per folder, however many of its files are selected.
        if (!folders.contains(folder)) {
            // Selecting /a/x, /a/y and /b/z, met in that order, reveals x and z only.
            folders << folder;
            platform::ui::revealFile(path);
        }
    }
}

void PXFileSearchWindowController::saveExcel()
{
    if (m_results->rows().isEmpty()) {
        dialogs().beginSheet({QStringLiteral("저장할 내용이 없습니다."), {}, platform::ui::AlertStyle::Warning,
                              {QStringLiteral("확인")}},
                             this, [](int) {});
        return;
    }
    // An empty choice means the panel was cancelled, and nothing is written.
    dialogs().beginOpenPanel(platform::ui::exportFolderPanel(), this, [this](const QStringList& chosen) {
        if (!chosen.isEmpty())
            writeExport(chosen.first());
    });
}

void PXFileSearchWindowController::writeExport(const QString& folder)
{
    // The sizes are read and the file written on a worker, from a copy of the list.
    const QString file = HtmlExport::fileName(folder, kExportTitle, QDateTime::currentDateTime());
    // Takes the order shown at this moment; later sorting or a new search does not change the
    // export.
    const QStringList paths = m_results->rows();
    // Keeps a second export from starting until the posted call enables the button again, on
    // success and on failure alike.
    m_saveBtn->setEnabled(false);
    m_exportWorker.start([this, file, paths](const platform::Worker::Run& run) {
        const bool saved = HtmlExport::sheet(kExportTitle, exportHeaders(), exportRows(paths)).save(file);
        run.post([this, saved] {
            m_saveBtn->setEnabled(true);
            if (!saved && isVisible())
                dialogs().beginSheet({QStringLiteral("저장하지 못했습니다."), {}, platform::ui::AlertStyle::Warning,
                                      {QStringLiteral("확인")}},
                                     this, [](int) {});
            // Sent even if the window is hidden, when the failure message is left out.
            emit exportEnded(saved);
        });
    });
}

// The window lives on the stack for the modal call, so returning destroys it, and its destructor
// stops and joins the workers first.
int agent::runFileSearch(QWidget* parent)
{
    PXFileSearchWindowController window(nullptr, parent);
    return dialogs().runModalWindow(&window);
}
