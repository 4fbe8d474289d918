/*
 * Runs the checklist viewer window: offers names while the user types, searches the lists and
 * hands chosen entries to a form by drag or copy. windowDidLoad starts the first read on m_reader
 * and loadFinished takes its result; after that each pressSearch reads the files again and
 * searchFinishedWith fills the table. The worker gets copies of the paths, texts and identity map,
 * so widgets and m_data are touched only in the callbacks it posts back. Suggestion rows, rather
 * than the visibility of their boxes, decide what Return and the arrow keys act on, and
 * m_changingLists and m_isKeyboard tell the selection handler who caused a change.
 */
#include "console/windows/PXCheckListWindowController.h"

#include "console/windows/PXConsoleApplication.h"
#include "console/windows/PXFormViewController.h"
#include "console/windows/PXHRFFormViewController.h"
#include "console/windows/PXRSTFormViewController.h"
#include "data/PXUserDefaults.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

using platform::ui::dialogs;

namespace {

QList<platform::ui::TableColumn<ChecklistEntry>> resultColumns()
{
    // Titles pair with ChecklistResultModel::identifiers() by position. The loop runs over the
    // identifiers, so a sixth identifier needs a sixth title here, or titles[c] reads past the
    // array.
    const QString titles[] = {QStringLiteral("번호"), QStringLiteral("저작권사"), QStringLiteral("프로그램명"),
                              QStringLiteral("실행파일"), QStringLiteral("가격")};
    QList<platform::ui::TableColumn<ChecklistEntry>> columns;
    for (qsizetype c = 0; c < ChecklistResultModel::identifiers().size(); ++c) {
        // Captured by value in both lambdas below, because they live on in the column after this
        // loop step ends.
        const QString key = ChecklistResultModel::identifiers().at(c);
        // Sorted as texts by code unit, canonically equivalent texts alike: 1,000 before 900.
        columns.append({titles[c], [key](const ChecklistEntry& e) { return e.value(key); },
                        [key](const ChecklistEntry& e) {
                            return e.value(key).normalized(QString::NormalizationForm_C);
                        }});
    }
    // Column 4 is the price, the last identifier; reordering the identifiers means changing this
    // index too.
    columns[4].alignment = Qt::AlignRight | Qt::AlignVCenter;
    return columns;
}

QList<platform::ui::TableColumn<QString>> suggestionColumns()
{
    return {platform::ui::TableColumn<QString>(QString(), [](const QString& s) { return s; })};
}

// Builds a bare one-column list from a table view. The selection model comes into being with
// setModel, so a connection to it has to wait until this returns, and setting another model later
// would leave that connection on the old one.
QTableView* makeSuggestionView(QWidget* parent, const QString& name, QAbstractItemModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(false);
    view->setFocusPolicy(Qt::NoFocus); // typing stays in the search field
    view->setAttribute(Qt::WA_MacShowFocusRect, false);
    return view;
}

// The first selected row, or -1 with no selection; keyUp counts on -1 so that a step down from
// nothing lands on row 0.
int selectedRow(const QTableView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void selectOnly(QTableView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    // Replaces the selection in a single step. On a suggestion view this runs
    // tableViewSelectionDidChange before it returns, so a flag meant for that handler must be set
    // before the call.
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

// ---- result model --------------------------------------------------------------------

ChecklistResultModel::ChecklistResultModel(QObject* parent)
    : platform::ui::ListTableModel<ChecklistEntry>(resultColumns(), parent)
{
}

// The order here is the column order: resultColumns takes its titles, its value keys and the price
// alignment from these positions.
const QStringList& ChecklistResultModel::identifiers()
{
    static const QStringList ids{QStringLiteral("index"), QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"),
                                 QStringLiteral("EXE_FILE"), QStringLiteral("PRICE")};
    return ids;
}

Qt::ItemFlags ChecklistResultModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Qt views start a drag only from items that carry this flag.
    return ListTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList ChecklistResultModel::mimeTypes() const
{
    return {checklistdrag::mimeType()};
}

QMimeData* ChecklistResultModel::mimeData(const QModelIndexList& indexes) const
{
    // A view hands over one index per selected cell, so two full rows of five columns arrive as
    // ten indexes. Keeping unseen row numbers and sorting them turns cells from rows 4, 4, 1, 1
    // into rows 1, 4, whatever order they were selected in.
    QList<int> rowNumbers;
    for (const QModelIndex& i : indexes) {
        if (i.isValid() && i.model() == this && !rowNumbers.contains(i.row()))
            rowNumbers.append(i.row());
    }
    std::sort(rowNumbers.begin(), rowNumbers.end());
    ChecklistRecords records;
    for (int r : rowNumbers)
        records.append(rowAt(r).record());
    return checklistdrag::mimeData(records);
}

Qt::DropActions ChecklistResultModel::supportedDragActions() const
{
    // Copy alone is offered, so a drop target cannot ask for a move that would take rows out of
    // the results.
    return Qt::CopyAction;
}

// ---- window --------------------------------------------------------------------------

PXCheckListWindowController::PXCheckListWindowController(QWidget* parent)
    : PXCheckListWindowController(QString(), QString(), parent)
{
}

// Builds the widgets and their connections but reads no file and leaves the type box without
// items; windowDidLoad does both. An empty path stands for the one in the settings.
PXCheckListWindowController::PXCheckListWindowController(const QString& checkListPath, const QString& packagePath,
                                                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_checkListPath(checkListPath), m_packagePath(packagePath)
{
    setObjectName(QStringLiteral("PXCheckListWindowController"));
    setWindowTitle(QStringLiteral("체크리스트"));

    m_companySearchField = new QLineEdit(this);
    m_companySearchField->setObjectName(QStringLiteral("companySearchField"));
    m_companySearchField->setPlaceholderText(QStringLiteral("저작권사"));
    m_companySearchField->setClearButtonEnabled(true);
    m_companySearchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_productSearchField = new QLineEdit(this);
    m_productSearchField->setObjectName(QStringLiteral("productSearchField"));
    m_productSearchField->setPlaceholderText(QStringLiteral("프로그램명"));
    m_productSearchField->setClearButtonEnabled(true);
    m_productSearchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_productType = new QComboBox(this);
    m_productType->setObjectName(QStringLiteral("productType"));

    auto* searchButton = new QPushButton(QStringLiteral("검색"), this);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setAutoDefault(false);
    auto* copyButton = new QPushButton(QStringLiteral("복사"), this);
    copyButton->setObjectName(QStringLiteral("addButton"));
    copyButton->setAutoDefault(false);
    connect(searchButton, &QPushButton::clicked, this, &PXCheckListWindowController::pressSearch);
    connect(copyButton, &QPushButton::clicked, this, &PXCheckListWindowController::add);

    m_items = new ChecklistResultModel(this);
    m_listView = new QTableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setModel(m_items);
    platform::ui::readOnlyRows(m_listView);
    platform::ui::sortOnHeaderClick(m_listView);
    m_listView->setDragEnabled(true);
    m_listView->setDragDropMode(QAbstractItemView::DragOnly);
    m_listView->setDefaultDropAction(Qt::CopyAction);
    m_listView->horizontalHeader()->setStretchLastSection(false);
    m_listView->setColumnWidth(0, 60);
    m_listView->setColumnWidth(1, 200);
    m_listView->setColumnWidth(2, 280);
    m_listView->setColumnWidth(3, 200);
    m_listView->setColumnWidth(4, 100);

    // Both suggestion models have a single untitled column that shows the string itself.
    m_companySearchArray = new platform::ui::ListTableModel<QString>(suggestionColumns(), this);
    m_productSearchArray = new platform::ui::ListTableModel<QString>(suggestionColumns(), this);
    // The boxes are children of the window but join no layout, so they can float over the result
    // table; placeLists gives them their geometry.
    const auto makeBox = [this](const QString& name, QTableView*& view, QAbstractItemModel* model) {
        auto* box = new QFrame(this);
        box->setObjectName(name);
        box->setFrameShape(QFrame::StyledPanel);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(1, 1, 1, 1);
        view = makeSuggestionView(box, name == QLatin1String("companyView") ? QStringLiteral("companySearchView")
                                                                             : QStringLiteral("productSearchView"),
                                  model);
        boxLayout->addWidget(view);
        box->hide();
        return box;
    };
    // These calls also set the view pointers through the reference parameter, which the loop below
    // needs to reach the selection models.
    m_companyView = makeBox(QStringLiteral("companyView"), m_companySearchView, m_companySearchArray);
    m_productView = makeBox(QStringLiteral("productView"), m_productSearchView, m_productSearchArray);

    for (Which which : {Which::Company, Which::Product}) {
        QLineEdit* f = field(which);
        f->installEventFilter(this);
        // textEdited fires for the user's edits but not for setText, so writing a picked
        // suggestion into the field does not start a new round of suggestions.
        connect(f, &QLineEdit::textEdited, this, [this, which](const QString& text) { controlTextDidChange(which, text); });
        connect(f, &QLineEdit::returnPressed, this, [this, which] { controlTextDidEndEditing(which); });
        connect(suggestionView(which)->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, which] { tableViewSelectionDidChange(which); });
    }

    auto* fields = new QHBoxLayout;
    fields->addWidget(new QLabel(QStringLiteral("저작권사"), this));
    fields->addWidget(m_companySearchField, 1);
    fields->addWidget(new QLabel(QStringLiteral("프로그램명"), this));
    fields->addWidget(m_productSearchField, 1);
    fields->addWidget(m_productType);
    fields->addWidget(searchButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("항목을 끌어 문서에 놓거나 선택한 항목을 복사합니다."), this));
    bottom->addStretch(1);
    bottom->addWidget(copyButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_listView, 1);
    layout->addLayout(bottom);
    resize(900, 560);
}

// m_reader is the last member declared and so is destroyed first, while m_data and the flags its
// callbacks use still exist.
PXCheckListWindowController::~PXCheckListWindowController() = default;

void PXCheckListWindowController::showWindow()
{
    windowDidLoad();
    show();
    raise();
    activateWindow();
    // Placed once more after showing, when the layout has given the fields their real positions.
    placeLists();
}

// Also called by pressSearch, so a search works on a window that was never shown. m_loaded is set
// before anything else, which makes later calls return at once.
void PXCheckListWindowController::windowDidLoad()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_productType->clear();
    m_productType->addItems({QStringLiteral("전체"), QStringLiteral("단품"), QStringLiteral("패키지")});
    m_productType->setCurrentIndex(0);
    m_items->setRows({});
    closeList(Which::Company);
    closeList(Which::Product);
    m_companySearchField->setFocus();
    m_isKeyboard = false;

    // Set before the worker starts, so that a search pressed from now on is put off instead of
    // using the same m_reader and superseding the load.
    m_loading = true;
    const QString checkList = checkListPath();
    const QString package = packagePath();
    m_reader.start([this, checkList, package](const platform::Worker::Run& run) {
        // The posted lambda is not mutable, so a value it captured could only be copied; through
        // the shared pointer the loaded data can be moved out.
        auto loaded = std::make_shared<ChecklistViewerData::Loaded>(
            ChecklistViewerData::prepareLoad(ChecklistViewerData::Lists::read(checkList, package)));
        run.post([this, loaded] { loadFinished(std::move(*loaded)); });
    });
}

void PXCheckListWindowController::loadFinished(ChecklistViewerData::Loaded result)
{
    // Cleared before the pending search below runs; otherwise pressSearch would only mark itself
    // pending again.
    m_loading = false;
    m_data.adoptLoad(std::move(result));
    if (!m_data.hasChecklist()) {
        dialogs().runAlert({QStringLiteral("ERROR"), ChecklistViewerData::checklistAlertText(),
                            platform::ui::AlertStyle::Warning, {QStringLiteral("확인")}},
                           this);
    }
    emit loaded();
    if (m_searchPending) {
        m_searchPending = false;
        pressSearch();
    }
}

QString PXCheckListWindowController::checkListPath() const
{
    // The settings are asked on each call, so a path changed there counts from the next search on.
    return m_checkListPath.isEmpty() ? PXUserDefaults::standardUserDefaults()->checkListFilePath() : m_checkListPath;
}

QString PXCheckListWindowController::packagePath() const
{
    return m_packagePath.isEmpty() ? PXUserDefaults::standardUserDefaults()->packageFilePath() : m_packagePath;
}

ChecklistChoice PXCheckListWindowController::choice() const
{
    // The cases follow the order in which windowDidLoad adds the items. Before that the box is
    // empty and its index is -1, which gives None.
    switch (m_productType->currentIndex()) {
    case 0:
        return ChecklistChoice::All;
    case 1:
        return ChecklistChoice::Single;
    case 2:
        return ChecklistChoice::Package;
    default:
        return ChecklistChoice::None;
    }
}

QLineEdit* PXCheckListWindowController::field(Which which) const
{
    return which == Which::Company ? m_companySearchField : m_productSearchField;
}

platform::ui::ListTableModel<QString>* PXCheckListWindowController::suggestions(Which which) const
{
    return which == Which::Company ? m_companySearchArray : m_productSearchArray;
}

QTableView* PXCheckListWindowController::suggestionView(Which which) const
{
    return which == Which::Company ? m_companySearchView : m_productSearchView;
}

QFrame* PXCheckListWindowController::suggestionBox(Which which) const
{
    return which == Which::Company ? m_companyView : m_productView;
}

QStringList PXCheckListWindowController::companySearchArray() const
{
    return m_companySearchArray->rows();
}

QStringList PXCheckListWindowController::productSearchArray() const
{
    return m_productSearchArray->rows();
}

bool PXCheckListWindowController::isCompanyListShown() const
{
    return !m_companyView->isHidden();
}

bool PXCheckListWindowController::isProductListShown() const
{
    return !m_productView->isHidden();
}

void PXCheckListWindowController::setSuggestions(Which which, const QStringList& names)
{
    // The old value is put back rather than false, so a nested call does not lift the guard early.
    // While it is set, tableViewSelectionDidChange ignores selection changes that come from
    // swapping the rows.
    const bool was = m_changingLists;
    m_changingLists = true;
    suggestions(which)->setRows(names);
    m_changingLists = was;
}

void PXCheckListWindowController::showList(Which which, bool shown)
{
    QFrame* box = suggestionBox(which);
    if (shown) {
        // The height depends on the row count, so callers set the suggestions before they show the
        // list.
        placeLists();
        box->show();
        box->raise();
    } else {
        box->hide();
    }
}

void PXCheckListWindowController::closeList(Which which)
{
    setSuggestions(which, {});
    showList(which, false);
}

void PXCheckListWindowController::placeLists()
{
    for (Which which : {Which::Company, Which::Product}) {
        QLineEdit* f = field(which);
        const QPoint below = f->mapTo(this, QPoint(0, f->height()));
        // As tall as its suggestions, up to ten rows, never past the window's bottom.
        const int rowHeight = suggestionView(which)->verticalHeader()->defaultSectionSize();
        const int rows = qBound(1, suggestions(which)->rowCount(), 10);
        // With 30-pixel rows, 3 suggestions give 94 pixels and 25 are capped at ten rows, 304. If
        // the field ends at 50 in a window 300 high, the room left is 242 and that wins. The outer
        // qMax keeps one row visible even in a very low window.
        const int height = qMax(rowHeight + 4, qMin(rows * rowHeight + 4, this->height() - below.y() - 8));
        suggestionBox(which)->setGeometry(below.x(), below.y(), qMax(f->width(), 240), height);
    }
}

void PXCheckListWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeLists();
}

void PXCheckListWindowController::controlTextDidChange(Which which, const QString& text)
{
    if (text.isEmpty()) {
        showList(Which::Company, false);
        showList(Which::Product, false);
        return;
    }
    const QStringList names = which == Which::Company ? m_data.companySuggestions(choice(), text)
                                                      : m_data.productSuggestions(choice(), text);
    // Filled before showList, which sizes the box from these rows. With no match the list is now
    // empty, so the next Return searches.
    setSuggestions(which, names);
    if (names.isEmpty()) {
        showList(which, false);
        return;
    }
    // At most one list is open.
    closeList(which == Which::Company ? Which::Product : Which::Company);
    showList(which, true);
}

void PXCheckListWindowController::controlTextDidEndEditing(Which which)
{
    (void)which;
    closeOpenListOrSearch();
}

// Closes one list per call, going by rows rather than visibility. Return with suggestions open
// therefore only closes them, and a second Return searches.
void PXCheckListWindowController::closeOpenListOrSearch()
{
    if (m_companySearchArray->rowCount() > 0)
        closeList(Which::Company);
    else if (m_productSearchArray->rowCount() > 0)
        closeList(Which::Product);
    else
        pressSearch();
}

bool PXCheckListWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_companySearchField || watched == m_productSearchField)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // Up and Down are swallowed on press and release alike, so the line edit never sees them;
        // other keys go through untouched.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The list moves when the key is released.
            if (event->type() == QEvent::KeyRelease)
                keyUp(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Moves the selection in the list that has rows, company first, and does nothing when both are
// empty.
void PXCheckListWindowController::keyUp(int key)
{
    Which open;
    if (m_companySearchArray->rowCount() > 0)
        open = Which::Company;
    else if (m_productSearchArray->rowCount() > 0)
        open = Which::Product;
    else
        return;
    QTableView* view = suggestionView(open);
    platform::ui::ListTableModel<QString>* list = suggestions(open);
    if (key == Qt::Key_Up) {
        const int r = selectedRow(view);
        // Up from the first row, or with nothing selected, closes the list and leaves the typed
        // text.
        if (r < 1) {
            closeList(open);
            m_isKeyboard = false;
            return;
        }
        // Set before selectOnly, whose selection change is handled inside the call: the handler
        // then fills the field but keeps the list open, and clears the flag.
        m_isKeyboard = true;
        selectOnly(view, r - 1);
        // Scrolls one row beyond the new selection to show what comes next. From row 3 this
        // selects 2 and reveals 1; from row 1 it selects 0 and there is nothing above to reveal.
        if (r != 1)
            view->scrollTo(list->index(r - 2, 0));
    } else if (key == Qt::Key_Down) {
        const int c = selectedRow(view);
        const int n = list->rowCount();
        m_isKeyboard = true;
        // With 5 rows and none selected, c is -1: row 0 is selected and row 1 revealed. From row
        // 3, row 4 is selected and no scroll follows. On row 4 the selection stays and its name is
        // written into the field again.
        if (c + 1 < n)
            selectOnly(view, c + 1);
        if (c + 2 < n)
            view->scrollTo(list->index(c + 2, 0));
        if (c + 1 == n)
            field(open)->setText(list->rowAt(c));
    }
}

void PXCheckListWindowController::tableViewSelectionDidChange(Which which)
{
    if (m_changingLists)
        return;
    const int row = selectedRow(suggestionView(which));
    if (suggestions(which)->rowCount() > 0 && row >= 0)
        field(which)->setText(suggestions(which)->rowAt(row));
    // An arrow key only previews a name, so the list stays open. A selection made with the mouse
    // goes on to close it.
    if (m_isKeyboard) {
        m_isKeyboard = false;
        return;
    }
    closeOpenListOrSearch();
    m_isKeyboard = false;
}

// Works in two stages: the texts, type and paths are copied here on the calling thread, then the
// worker reads and filters. Edits made while it reads do not affect the running search.
void PXCheckListWindowController::pressSearch()
{
    windowDidLoad();
    closeList(Which::Company);
    closeList(Which::Product);
    if (m_loading) {
        m_searchPending = true; // the package identity map comes with the load
        return;
    }
    // Stays set when a newer search replaces this one, until searchFinishedWith runs.
    m_searching = true;
    const ChecklistChoice chosen = choice();
    const QString company = m_companySearchField->text();
    const QString product = m_productSearchField->text();
    const QString checkList = checkListPath();
    const QString package = packagePath();
    const QMap<int, QString> identity = m_data.packageIdentityMap();
    // A newer search supersedes one still reading.
    m_reader.start([this, chosen, company, product, checkList, package, identity](const platform::Worker::Run& run) {
        auto fresh = std::make_shared<ChecklistViewerData::Lists>(ChecklistViewerData::Lists::read(checkList, package));
        auto result = std::make_shared<ChecklistViewerData::SearchResult>(
            ChecklistViewerData::searchLists(*fresh, identity, chosen, company, product));
        run.post([this, fresh, result] { searchFinishedWith(std::move(*fresh), std::move(*result)); });
    });
}

void PXCheckListWindowController::searchFinishedWith(ChecklistViewerData::Lists fresh,
                                                     ChecklistViewerData::SearchResult result)
{
    m_searching = false;
    m_data.adoptLists(std::move(fresh));
    // The alert and the entries are independent: a result without entries leaves the former rows
    // and their sorting in the table, while an empty list of entries clears it.
    if (result.alert) {
        dialogs().runAlert({QStringLiteral("ERROR"), *result.alert, platform::ui::AlertStyle::Warning,
                            {QStringLiteral("확인")}},
                           this);
    }
    if (result.entries) {
        m_items->setRows(std::move(*result.entries));
        // File order again: no column is sorted.
        m_listView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    emit searchFinished();
}

void PXCheckListWindowController::add()
{
    QItemSelectionModel* selection = m_listView->selectionModel();
    if (!selection->hasSelection())
        return;
    // The current row can lie outside the selection, so it is used only if selected. Otherwise the
    // last fully selected row is taken; selectedRows skips rows with only some cells selected,
    // hence the check for an empty result.
    int row = selection->currentIndex().row();
    if (row < 0 || !selection->isRowSelected(row, QModelIndex())) {
        const QModelIndexList rows = selection->selectedRows();
        if (rows.isEmpty())
            return;
        row = rows.last().row();
    }
    // Narrows the selection to the one row that is copied, so the table shows which entry went
    // out.
    selectOnly(m_listView, row);
    const ChecklistRecords entries{m_items->rowAt(row).record()};

    PXConsoleApplication* app = consoleApplication();
    PXDocumentTabs* tabs = app ? app->resultTabViewController() : nullptr;
    PXFormViewController* form = tabs ? tabs->currentViewController() : nullptr;
    // Only these two kinds of form take the entry. qobject_cast returns null for a null form, so a
    // lack of application, tabs or form also ends here with nothing copied.
    if (qobject_cast<PXHRFFormViewController*>(form) || qobject_cast<PXRSTFormViewController*>(form))
        form->beginCopySheet(entries);
}
