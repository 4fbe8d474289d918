/*
 * Lists the JPEG pictures in a folder that belong to the users of a table and writes a report page
 * from the ticked ones. settingValue has to come before dataCheck, which walks the folder on one
 * worker and shows finds in batches until walkEnded puts the full sorted list in their place.
 * CreateAction builds and writes the page on a second worker, and created then closes the window
 * or reports the failure. Neither worker touches the rows or widgets; both hand their results back
 * through run.post.
 */
#include "console/windows/PXHtmlInvestigationReportWindow.h"

#include "console/EvidenceImages.h"
#include "console/FurtherReports.h"
#include "data/HtmlExport.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/TableViews.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using platform::ui::ListTableModel;
using Image = PXHtmlInvestigationReportWindow::Image;

namespace {

QString fileNameOf(const Image& i)
{
    return QFileInfo(i.relativePath).fileName();
}

// Takes the folder by pointer because the columns are built in the constructor, before
// settingValue has stored a folder; the path column reads the current value each time.
QList<ListTableModel<Image>::Column> columns(const QString* folder)
{
    using Column = ListTableModel<Image>::Column;
    // The tick column's title is the row's number, given by the model below.
    Column order(QStringLiteral("순번"), nullptr);
    order.checked = [](const Image& i) { return i.ticked; };
    order.setChecked = [](Image& i, bool on) { i.ticked = on; };
    return {order,
            Column(QStringLiteral("사용자"), [](const Image& i) { return reportpages::namePart(fileNameOf(i), 1); }),
            Column(QStringLiteral("SW명"), [](const Image& i) { return reportpages::programPart(fileNameOf(i)); }),
            Column(QStringLiteral("파일명"), [](const Image& i) { return fileNameOf(i); }),
            Column(QStringLiteral("파일경로"), [folder](const Image& i) {
                // completeBaseName cuts only the last suffix: folder "/r" with "a/b.c.jpg" shows
                // "/r/a/b.c".
                const QString full = *folder + u'/' + i.relativePath;
                const QFileInfo info(full);
                return info.path() + u'/' + info.completeBaseName();
            })};
}

// Numbers the tick column "001", "002", ... by row.
class ImageModel : public ListTableModel<Image> {
public:
    using ListTableModel<Image>::ListTableModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Three digits are a minimum, so row 0 shows "001" and row 999 shows "1000". The number
        // belongs to the position, so a picture's number can change when walkEnded puts the list
        // in order.
        if (index.isValid() && index.column() == 0 && role == Qt::DisplayRole)
            return QStringLiteral("%1").arg(index.row() + 1, 3, 10, QLatin1Char('0'));
        return ListTableModel<Image>::data(index, role);
    }
};

} // namespace

PXHtmlInvestigationReportWindow::PXHtmlInvestigationReportWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), m_table(new QTableView(this)), m_images(new ImageModel(columns(&m_folder), this)),
      m_scrutorCheck(new QCheckBox(QStringLiteral("담당수사관"), this)), m_walker(this), m_writer(this)
{
    setObjectName(QStringLiteral("PXHtmlInvestigationReportWindow"));
    setWindowTitle(QStringLiteral("수사보고서"));
    m_table->setObjectName(QStringLiteral("captureImageListTable"));
    m_table->setModel(m_images);
    platform::ui::readOnlyRows(m_table);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSectionsClickable(true);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0)
            orderHeaderClicked();
    });
    m_scrutorCheck->setObjectName(QStringLiteral("scrutorCheck"));

    auto* all = new QPushButton(QStringLiteral("전체선택"), this);
    all->setObjectName(QStringLiteral("allSelectButton"));
    connect(all, &QPushButton::clicked, this, &PXHtmlInvestigationReportWindow::AllSelectAction);
    auto* none = new QPushButton(QStringLiteral("전체해제"), this);
    none->setObjectName(QStringLiteral("allNoneSelectButton"));
    connect(none, &QPushButton::clicked, this, &PXHtmlInvestigationReportWindow::AllNoneSelectAction);
    auto* create = new QPushButton(QStringLiteral("생성"), this);
    create->setObjectName(QStringLiteral("createButton"));
    create->setDefault(true);
    connect(create, &QPushButton::clicked, this, &PXHtmlInvestigationReportWindow::CreateAction);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addWidget(m_scrutorCheck);
    buttons->addStretch(1);
    buttons->addWidget(create);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(760, 480);
}

PXHtmlInvestigationReportWindow::~PXHtmlInvestigationReportWindow() = default;

void PXHtmlInvestigationReportWindow::settingValue(const Table* userTable, const Table* baseTable,
                                                   const QString& folder)
{
    // Only the pointers are kept, so both tables must stay alive: the walker reads the users and
    // CreateAction reads the base table. Rows already listed stay until dataCheck runs.
    m_userTable = userTable;
    m_baseTable = baseTable;
    m_folder = folder;
}

void PXHtmlInvestigationReportWindow::dataCheck()
{
    // The list is emptied before the check below, so without a user table the window shows no
    // pictures.
    m_images->setRows({});
    if (!m_userTable)
        return;
    m_walking = true;
    const Table* users = m_userTable;
    // The folder is copied into the task, so a later settingValue does not redirect a walk that is
    // already running.
    m_walker.start([this, users, folder = m_folder](const platform::Worker::Run& run) {
        const QStringList keys = evidence::userKeys(*users);
        QStringList all;
        QStringList batch;
        QElapsedTimer sinceShown; // the first find is shown at once, then ten times a second
        evidence::walkJpegFiles(folder, [&](const QString& path) {
            if (evidence::isImageOfUsers(path, keys)) {
                all << path;
                batch << path;
            }
            // The timer is invalid until its first start, so the first match goes out at once. The
            // test runs for each path visited, matching or not. Matches still waiting when the
            // walk ends are not posted from here, but they are in the full list given to
            // walkEnded.
            if (!batch.isEmpty() && (!sinceShown.isValid() || sinceShown.elapsed() >= 100)) {
                run.post([this, batch] { imagesFound(batch); });
                batch.clear();
                sinceShown.start();
            }
            return !run.stopRequested();
        });
        // A stopped walk posts no final list, so a partial result never replaces the rows as if it
        // were complete.
        if (run.stopRequested())
            return;
        // Plain string order, not numeric: "b10.jpg" comes before "b2.jpg".
        std::sort(all.begin(), all.end());
        run.post([this, all = std::move(all)]() mutable { walkEnded(std::move(all)); });
    });
}

void PXHtmlInvestigationReportWindow::imagesFound(const QStringList& paths)
{
    QList<Image> rows;
    rows.reserve(paths.size());
    // New finds start out ticked; the user takes off what the report should leave out.
    for (const QString& p : paths)
        rows.append(Image{p, true});
    m_images->appendRows(rows);
}

void PXHtmlInvestigationReportWindow::walkEnded(QStringList all)
{
    // The final list in order; a tick taken off meanwhile stays off.
    QHash<QString, bool> ticks;
    // Only unticked paths are remembered, and value(p, true) below ticks the rest. If "b.jpg" was
    // unticked while the walk ran, it stays so, while a path that was never shown comes in ticked.
    for (const Image& i : m_images->rows())
        if (!i.ticked)
            ticks.insert(i.relativePath, false);
    QList<Image> rows;
    rows.reserve(all.size());
    for (const QString& p : all)
        rows.append(Image{p, ticks.value(p, true)});
    m_images->setRows(std::move(rows));
    m_walking = false;
    m_table->resizeColumnsToContents();
}

void PXHtmlInvestigationReportWindow::closeEvent(QCloseEvent* event)
{
    // This only asks the walk to stop and does not wait; the walk's callback answers false at the
    // next path it is given.
    m_walker.requestStop();
    QWidget::closeEvent(event);
}

void PXHtmlInvestigationReportWindow::AllSelectAction()
{
    for (int r = 0; r < m_images->rowCount(); ++r)
        m_images->updateRow(r, [](Image& i) { i.ticked = true; });
}

void PXHtmlInvestigationReportWindow::AllNoneSelectAction()
{
    for (int r = 0; r < m_images->rowCount(); ++r)
        m_images->updateRow(r, [](Image& i) { i.ticked = false; });
}

void PXHtmlInvestigationReportWindow::orderHeaderClicked()
{
    const QList<Image>& rows = m_images->rows();
    // A mixed list is ticked in full first, and the next click clears it. An empty list counts as
    // all ticked, which changes nothing as there are no rows to update.
    const bool allTicked = std::all_of(rows.begin(), rows.end(), [](const Image& i) { return i.ticked; });
    if (allTicked)
        AllNoneSelectAction();
    else
        AllSelectAction();
}

QStringList PXHtmlInvestigationReportWindow::imageArray() const
{
    QStringList out;
    for (const Image& i : m_images->rows())
        out << i.relativePath;
    return out;
}

QStringList PXHtmlInvestigationReportWindow::tickedImages() const
{
    QStringList out;
    for (const Image& i : m_images->rows())
        if (i.ticked)
            out << i.relativePath;
    return out;
}

namespace {

std::function<void()>& beforeWriteHook()
{
    // One hook shared by all windows of this class, empty until it is set.
    static std::function<void()> hook;
    return hook;
}

} // namespace

void PXHtmlInvestigationReportWindow::setBeforeWriteHook(std::function<void()> hook)
{
    beforeWriteHook() = std::move(hook);
}

void PXHtmlInvestigationReportWindow::CreateAction()
{
    // The flag stays set until created runs, so a second call cannot start another write
    // meanwhile.
    if (m_creating)
        return;
    // There are three cases: box off gives no value, box on gives REGULATOR from record 0, and box
    // on without a base record gives a present but empty string.
    std::optional<QString> regulator;
    if (m_scrutorCheck->isChecked())
        regulator = m_baseTable && m_baseTable->getCount() > 0 ? m_baseTable->select(0, QStringLiteral("REGULATOR")) : QString();
    // A report of a hundred thousand pictures runs to tens of megabytes: built and
    // written on a worker while the window goes on answering.
    m_creating = true;
    setEnabled(false);
    // The ticked paths and the folder are copied before the worker starts, so it never reads rows
    // that the window owns.
    m_writer.start([this, images = tickedImages(), regulator, folder = m_folder](const platform::Worker::Run& run) {
        reportpages::Page page = reportpages::investigationReport(images, regulator);
        // The hook runs on the worker thread, after the page was built and before anything is
        // written.
        if (const std::function<void()> hook = beforeWriteHook())
            hook();
        HtmlExport file;
        file.raw(page.text);
        const bool saved = file.saveUnderFixedName(folder + u'/' + page.fileName);
        // The page is moved only here, after its text and file name have been used.
        run.post([this, page = std::move(page), saved]() mutable { created(std::move(page), saved); });
    });
}

void PXHtmlInvestigationReportWindow::created(reportpages::Page page, bool saved)
{
    m_creating = false;
    setEnabled(true);
    // After a failed write the window stays open with its ticks, and m_created keeps its earlier
    // value, so the user can try again.
    if (!saved) {
        platform::ui::dialogs().runAlert(platform::ui::Alert{QStringLiteral("저장하지 못했습니다."), {}, {}, {}}, this);
        return;
    }
    // The page is stored before the modal session ends, so it is in place when the code that
    // waited on the window resumes.
    m_created = std::move(page);
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseOK);
    close();
}
