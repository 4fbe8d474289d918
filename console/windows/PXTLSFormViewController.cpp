/*
 * Shows a document as two tables, the software list and the list of PCs for the selected software
 * row, and writes a result from the ticked software. The document arrives through loadFinished,
 * either read by a worker or handed over ready-made, and until then m_doc is null and saving,
 * writing and sorting do nothing. Sorting and writing work on copies taken beforehand, and their
 * outcome is applied to the form in a callback. The form owns the document, while both models only
 * point into it.
 */
#include "console/windows/PXTLSFormViewController.h"

#include "console/ResultWriter.h"
#include "console/SnapshotSave.h"
#include "console/TlsDocument.h"
#include "console/TlsTableModels.h"
#include "data/FileRST.h"
#include "data/FileTLS.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>


namespace {

// The view does not own its model; the form is the parent of both models. The model is set here
// because setModel gives the view a new selection model, and awakeFromNib connects to that one.
QTableView* makeTable(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setModel(model);
    platform::ui::readOnlyRows(view);
    platform::ui::sortOnHeaderClick(view);
    return view;
}

} // namespace

PXTLSFormViewController::PXTLSFormViewController(const QString& filePath, QWidget* parent)
    : PXFormViewController(parent)
{
    // The path has to be set before awakeFromNib, which copies it for the loader.
    setFilePath(filePath);
    awakeFromNib();
}

PXTLSFormViewController::PXTLSFormViewController(const QString& filePath, std::unique_ptr<TlsDocument> document,
                                                 QWidget* parent)
    : PXFormViewController(parent)
{
    setFilePath(filePath);
    awakeFromNib(std::move(document));
}

PXTLSFormViewController::~PXTLSFormViewController() = default;

void PXTLSFormViewController::awakeFromNib(std::unique_ptr<TlsDocument> prepared)
{
    setObjectName(QStringLiteral("PXTLSFormViewController"));
    m_software = new TlsSoftwareModel(this);
    m_pcList = new TlsPcListModel(this);
    m_software->onSortRequested = [this](const QString& field, bool ascending) { sortSoftware(field, ascending); };
    m_pcList->onSortRequested = [this](const QString& field, bool ascending) { sortPcList(field, ascending); };

    m_baseView = new QWidget(this);
    m_baseView->setObjectName(QStringLiteral("baseView"));
    m_baseTableView = makeTable(m_baseView, "BaseTableView", m_software);
    m_baseTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    const int widths[] = {70, 50, 60, 220, 320, 70, 160};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_baseTableView->setColumnWidth(c, widths[c]);
    auto* baseLayout = new QVBoxLayout(m_baseView);
    baseLayout->setContentsMargins(0, 0, 0, 0);
    baseLayout->addWidget(m_baseTableView);

    m_optionalView = new QWidget(this);
    m_optionalView->setObjectName(QStringLiteral("optionalView"));
    m_optionalTableView = makeTable(m_optionalView, "optionalTableView", m_pcList);
    auto* optionalLayout = new QVBoxLayout(m_optionalView);
    optionalLayout->setContentsMargins(0, 0, 0, 0);
    optionalLayout->addWidget(m_optionalTableView);

    // The tick column's header ticks or unticks every row that has a state.
    connect(m_baseTableView->horizontalHeader(), &QHeaderView::sectionClicked, m_software,
            &TlsSoftwareModel::headerClicked);
    // The PC list follows the selected software row; a new order of the rows selects none.
    connect(m_baseTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Goes from the view row to the software record through showArray, as the two differ once
        // rows are sorted or left out. No selection, or a row beyond the array, gives -1, which
        // stands for no record.
        const QModelIndexList rows = m_baseTableView->selectionModel()->selectedRows();
        m_pcList->setSoftwareRecord(rows.isEmpty() ? -1 : m_software->showArray().value(rows.first().row(), -1));
    });
    // Needed beside the handler above: on a model reset the selection model drops its selection
    // without emitting selectionChanged, so the PC list would keep showing the former record.
    connect(m_software, &QAbstractItemModel::modelReset, m_pcList, [this] { m_pcList->setSoftwareRecord(-1); });

    QPushButton* write = makeButton(this, "writeResultButton", QStringLiteral("결과 작성"));
    QPushButton* pcList = makeButton(this, "openOptionalViewButton", QStringLiteral("PC 목록"));
    QPushButton* saveAs = makeButton(this, "saveAnotherNameButton", QStringLiteral("다른 이름으로 저장"));
    connect(write, &QPushButton::clicked, this, &PXTLSFormViewController::writeResult);
    connect(pcList, &QPushButton::clicked, this, &PXTLSFormViewController::openOptionalView);
    connect(saveAs, &QPushButton::clicked, this, &PXTLSFormViewController::saveAnotherNameItem);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(write);
    buttons->addWidget(pcList);
    buttons->addStretch(1);
    buttons->addWidget(saveAs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_baseView, 1);
    layout->addWidget(m_optionalView, 1);
    setHiddenOptionalView(true);

    m_loading = true;
    if (prepared) {
        // Handed over as the loader would, once the tabs have taken the form.
        auto held = std::make_shared<std::unique_ptr<TlsDocument>>(std::move(prepared));
        QMetaObject::invokeMethod(this, [this, held] { loadFinished(std::move(*held)); }, Qt::QueuedConnection);
        return;
    }
    // Copied here so that the worker opens the file by its own string and does not read the form's
    // path from another thread.
    const QString path = filePath();
    m_loader.start([this, path](const platform::Worker::Run& run) {
        auto doc = std::make_shared<std::unique_ptr<TlsDocument>>(TlsDocument::open(path));
        run.post([this, doc] { loadFinished(std::move(*doc)); });
    });
}

// Takes over the document and ends the loading state; a null one means the file could not be read.
// It touches models and views, so it has to run on the GUI thread. The models get the new pointer,
// null included, before the user is told anything, and loaded comes last, so its receivers find
// the form complete.
void PXTLSFormViewController::loadFinished(std::unique_ptr<TlsDocument> doc)
{
    m_loading = false;
    m_doc = std::move(doc);
    m_software->setDocument(m_doc.get());
    m_pcList->setDocument(m_doc.get());
    if (!m_doc)
        tellFileUnreadable();
    else
        tellRecordsRefused(filePath(), m_doc->tls().refusedRecords());
    emit loaded(m_doc != nullptr);
}

bool PXTLSFormViewController::isAllSelected() const
{
    return m_doc && m_doc->isAllSelected();
}

bool PXTLSFormViewController::isWritingResult() const
{
    return m_writer.isRunning();
}

// Answers false while no document is loaded or when the save fails, and the form then keeps its
// old path.
bool PXTLSFormViewController::saveCurrentFileWithFilePath(const QString& path)
{
    QPointer<PXTLSFormViewController> self(this);
    if (!m_doc || !snapshotsave::save(m_doc->tls(), path, window()))
        return false;
    // The form may be gone by the time save returns, hence the QPointer. The file is written all
    // the same, so the answer stays true and only the path update is skipped.
    if (self)
        setFilePath(path);
    return true;
}

// Does nothing without a document or without a ticked program. Otherwise the worker builds the
// result from the copies, and the delegate becomes its owner. If no result comes out, the delegate
// is not called, but resultHandedOver is still emitted, so waiting for that signal does not tell
// success from failure.
void PXTLSFormViewController::writeResult()
{
    if (!m_doc || !resultwriter::anyTicked(m_doc->selectedDic()))
        return;
    // Copies: the tables may be sorted while the result is written.
    auto users = std::make_shared<const TableMulti>(m_doc->userInfo());
    auto software = std::make_shared<const TableMulti>(m_doc->swlist());
    auto history = std::make_shared<const TableMulti>(m_doc->history());
    const QHash<QString, bool> ticks = m_doc->selectedDic();
    m_writer.start([this, users, software, history, ticks](const platform::Worker::Run& run) {
        auto result = std::make_shared<std::unique_ptr<FileRST>>(
            resultwriter::write(*users, *software, *history, ticks));
        run.post([this, result] {
            if (*result && delegate())
                delegate()->tlsFormViewController(this, std::move(*result));
            emit resultHandedOver();
        });
    });
}

// Sorts a copy of the software table on the sorter and puts it back as a whole, so the views do
// not read a half-sorted table.
void PXTLSFormViewController::sortSoftware(const QString& field, bool ascending)
{
    if (!m_doc)
        return;
    auto software = std::make_shared<TableMulti>(m_doc->swlist());
    const TlsDocument* doc = m_doc.get();
    // A newer sort supersedes one still running.
    m_sorter.run([this, doc, software, field, ascending] {
        software->sortByFieldName(field, ascending);
        return std::function<void()>([this, doc, software] {
            // The pointer taken at the start serves only for comparison and is not dereferenced:
            // if the form holds another document by now, the sorted rows belong to the former one
            // and are dropped.
            if (m_doc.get() != doc)
                return;
            m_doc->swlist() = *software;
            m_software->reload();
        });
    });
}

// Works like sortSoftware, but the copies stay unchanged: the sort yields an order computed from
// users and history together, which the document then adopts.
void PXTLSFormViewController::sortPcList(const QString& field, bool ascending)
{
    if (!m_doc)
        return;
    auto users = std::make_shared<const TableMulti>(m_doc->userInfo());
    auto history = std::make_shared<const TableMulti>(m_doc->history());
    const TlsDocument* doc = m_doc.get();
    m_sorter.run([this, doc, users, history, field, ascending] {
        auto order = std::make_shared<TlsDocument::PcOrder>(TlsDocument::sortPcTables(*users, *history, field, ascending));
        return std::function<void()>([this, doc, order] {
            if (m_doc.get() != doc)
                return;
            m_doc->adoptPcOrder(std::move(*order));
            m_pcList->reloadOptionalTableIndex();
            emit pcListSorted();
        });
    });
}

void PXTLSFormViewController::openOptionalView()
{
    setHiddenOptionalView(!m_hiddenOptionalView);
}

// Keeps the state in a flag of its own for openOptionalView to flip, since a widget's isVisible()
// is also false while the form around it is not shown.
void PXTLSFormViewController::setHiddenOptionalView(bool hidden)
{
    m_hiddenOptionalView = hidden;
    m_optionalView->setHidden(hidden);
}

void PXTLSFormViewController::saveAnotherNameItem()
{
    // Passing no path leaves the choice of the new name to the delegate; without a delegate the
    // button does nothing.
    if (delegate())
        delegate()->formViewController_saveWithPath(this, std::nullopt);
}
