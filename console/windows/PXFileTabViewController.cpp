/*
 * Shows three folder listings and turns double clicks and menu commands into requests to a
 * delegate. rebuild() reads a folder into both a path array and a table model, so a row number in
 * a view finds its path in the array. A right-click records the row it hit, prepareMenu settles
 * which list the menu belongs to, and the commands then work out their paths from that row and the
 * selection. Opening, merging and closing tabs are left to the delegate; deleting and revealing
 * files happen here.
 */
#include "console/windows/PXFileTabViewController.h"

#include "console/windows/ConsoleAlerts.h"
#include "data/PXUserDefaults.h"
#include "platform/Log.h"
#include "platform/NativeName.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/Reveal.h"
#include "platform/ui/TableViews.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <unistd.h>

using filepane::List;
using filepane::MenuItem;
using platform::ui::dialogs;

// The selection model returns rows in no promised order, so they are sorted: rows picked as 3,
// then 0, come back as 0, 3. A view that has no model yet gives an empty list.
QList<int> PXFileListView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PXFileListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // A right-click leaves the selection alone: the menu acts on the clicked row
        // or on the selection it is part of.
        const QModelIndex hit = indexAt(event->position().toPoint());
        // Set before the signal is emitted, because the connected handler reads clickedRow() to
        // prepare the menu.
        m_clickedRow = hit.isValid() ? hit.row() : -1;
        emit rightClicked(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

PXFileTabViewController::PXFileTabViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PXFileTabViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("fileView"));
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    m_hrfTableView = makeList(List::HRF, QStringLiteral("PC별 점검 결과 (HRF)"));
    m_tlsTableView = makeList(List::TLS, QStringLiteral("취합 목록 (TLS)"));
    m_rstTableView = makeList(List::RST, QStringLiteral("조사 결과 (RST)"));
    splitter->addWidget(m_hrfTableView);
    splitter->addWidget(m_tlsTableView);
    splitter->addWidget(m_rstTableView);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 1);

    m_rightClickMenu = new QMenu(this);
    m_rightClickMenu->setObjectName(QStringLiteral("rightClickMenu"));
    // The order must match MenuItem: action() and m_targeted use the enum value as an index into
    // what this loop appends.
    const struct {
        const char* name;
        QString title;
        void (PXFileTabViewController::*command)();
    } items[] = {
        {"openFileItem", QStringLiteral("열기"), &PXFileTabViewController::openFile},
        {"removeFileItem", QStringLiteral("삭제"), &PXFileTabViewController::removeFile},
        {"showInFinderItem", QStringLiteral("폴더에서 보기"), &PXFileTabViewController::showInFinder},
        {"mergeFileItem", QStringLiteral("취합"), &PXFileTabViewController::mergeFile},
        {"reloadItem", QStringLiteral("새로 고침"), &PXFileTabViewController::reload},
    };
    for (const auto& item : items) {
        QAction* a = m_rightClickMenu->addAction(item.title);
        a->setObjectName(QString::fromLatin1(item.name));
        const int position = int(m_actions.size());
        // The target flag is looked up when the item is triggered, so it reflects the latest
        // menuWillOpen. The check sits only here; calling a command method directly bypasses it.
        connect(a, &QAction::triggered, this, [this, position, command = item.command] {
            if (m_targeted.value(position))
                (this->*command)();
        });
        m_actions.append(a);
        m_targeted.append(false);
    }
    // Merge and reload stand apart from the file commands.
    m_rightClickMenu->insertSeparator(m_actions.at(int(MenuItem::Merge)));
    connect(m_rightClickMenu, &QMenu::aboutToShow, this, &PXFileTabViewController::menuWillOpen);

    connect(m_hrfTableView, &QTableView::doubleClicked, this, &PXFileTabViewController::doubleClickOnHRFTable);
    connect(m_tlsTableView, &QTableView::doubleClicked, this, &PXFileTabViewController::doubleClickOnTLSTable);
    connect(m_rstTableView, &QTableView::doubleClicked, this, &PXFileTabViewController::doubleClickOnRSTTable);
    // The TLS list is left out: it still records its clicked row, but no menu opens for it.
    for (PXFileListView* view : {m_hrfTableView, m_rstTableView}) {
        connect(view, &PXFileListView::rightClicked, this, [this, view](const QPoint& at) {
            prepareMenu(view, view->clickedRow());
            m_rightClickMenu->popup(at);
        });
    }
    // Comes last because rebuild() needs the models that makeList stored.
    initFileArr();
}

PXFileTabViewController::~PXFileTabViewController() = default;

// Creates a list's model and view and stores the model in its member; the caller stores the view.
// The model holds full paths, and the column converts just the file name for display.
PXFileListView* PXFileTabViewController::makeList(List list, const QString& title)
{
    auto* model = new ListModel({platform::ui::TableColumn<QString>(
                                    title, [](const QString& path) { return platform::displayNativeName(QFileInfo(path).fileName()); })},
                                this);
    auto* view = new PXFileListView(this);
    view->setObjectName(filepane::extensionOf(list) + QStringLiteral("TableView"));
    view->setModel(model);
    platform::ui::readOnlyRows(view);
    view->horizontalHeader()->setStretchLastSection(true);
    // The list is never narrower than its title, a scroll bar beside it.
    view->setMinimumWidth(view->horizontalHeader()->sectionSizeHint(0) + view->verticalScrollBar()->sizeHint().width()
                          + 2 * view->frameWidth());
    // With this policy Qt delivers right-button presses to mousePressEvent, where the row is
    // recorded and the menu requested.
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    switch (list) {
    case List::HRF:
        m_hrfModel = model;
        break;
    case List::TLS:
        m_tlsModel = model;
        break;
    case List::RST:
        m_rstModel = model;
        break;
    }
    return view;
}

PXFileTabViewController::ListModel* PXFileTabViewController::model(List list) const
{
    switch (list) {
    case List::HRF:
        return m_hrfModel;
    case List::TLS:
        return m_tlsModel;
    case List::RST:
        return m_rstModel;
    }
    return nullptr;
}

QAction* PXFileTabViewController::action(MenuItem item) const
{
    return m_actions.value(int(item));
}

// The array and the model must be replaced together and in the same order. If only one changed, a
// selected row would lead to a different file than the one displayed.
void PXFileTabViewController::rebuild(List list)
{
    QStringList files = filepane::listFolder(filepane::folderOf(list), filepane::extensionOf(list));
    switch (list) {
    case List::HRF:
        m_hrfFileArr = files;
        break;
    case List::TLS:
        m_tlsFileArr = files;
        break;
    case List::RST:
        m_rstFileArr = files;
        break;
    }
    model(list)->setRows(std::move(files));
}

void PXFileTabViewController::initFileArr()
{
    rebuild(List::HRF);
    rebuild(List::TLS);
    rebuild(List::RST);
}

void PXFileTabViewController::updateTlsFiles()
{
    rebuild(List::TLS);
}

// Takes the paths of all selected rows, not just the double-clicked one. Rows beyond the end of
// the array are skipped, and the delegate is called even when no path remains.
void PXFileTabViewController::openRows(PXFileListView* view, const QStringList& files)
{
    QStringList paths;
    for (int row : view->selectedRows()) {
        if (row < files.size())
            paths.append(files.at(row));
    }
    if (m_delegate)
        m_delegate->fileTabViewController_didDoubleClick(this, paths);
}

void PXFileTabViewController::doubleClickOnHRFTable()
{
    openRows(m_hrfTableView, m_hrfFileArr);
}

void PXFileTabViewController::doubleClickOnTLSTable()
{
    openRows(m_tlsTableView, m_tlsFileArr);
}

void PXFileTabViewController::doubleClickOnRSTTable()
{
    openRows(m_rstTableView, m_rstFileArr);
}

// The other list's row has to be cleared because rightClicked() looks at the HRF row alone: a row
// left from an earlier click there would make a click on the RST list act on HRF files.
void PXFileTabViewController::prepareMenu(PXFileListView* view, int row)
{
    (view == m_hrfTableView ? m_rstTableView : m_hrfTableView)->setClickedRow(-1);
    view->setClickedRow(row);
    menuWillOpen();
}

PXFileTabViewController::MenuTarget PXFileTabViewController::rightClicked()
{
    if (filepane::rightClickedList(m_hrfTableView->clickedRow()) == List::HRF)
        return {List::HRF, m_hrfTableView, &m_hrfFileArr};
    return {List::RST, m_rstTableView, &m_rstFileArr};
}

// Runs twice for a right-click, from prepareMenu and again from aboutToShow; it only recomputes
// state, so repeating it changes nothing. Enabled and targeted are kept apart, so an item can look
// available and still do nothing when chosen. Without a delegate no merge is assumed to run.
void PXFileTabViewController::menuWillOpen()
{
    const MenuTarget target = rightClicked();
    const int selected = int(target.view->selectedRows().size());
    const bool merging = m_delegate && m_delegate->isMerging();
    for (MenuItem item : {MenuItem::Open, MenuItem::Remove, MenuItem::ShowInFinder, MenuItem::Merge, MenuItem::Reload}) {
        const filepane::MenuItemState state = filepane::menuItemState(target.list, item, selected, merging);
        action(item)->setEnabled(state.enabled);
        m_targeted[int(item)] = state.targeted;
    }
}

// Returns copies of the paths, so the result stays valid when a command rebuilds the list
// afterwards.
QStringList PXFileTabViewController::commandPaths()
{
    const MenuTarget target = rightClicked();
    QStringList paths;
    for (int row : filepane::rowsToActOn(target.view->clickedRow(), target.view->selectedRows())) {
        if (row < target.files->size())
            paths.append(target.files->at(row));
    }
    return paths;
}

void PXFileTabViewController::openFile()
{
    if (m_delegate)
        m_delegate->fileTabViewController_didDoubleClick(this, commandPaths());
}

void PXFileTabViewController::showInFinder()
{
    for (const QString& path : commandPaths())
        platform::ui::revealFile(path);
}

// Deletes the files from disk after one question for the whole set, then re-reads the folder. A
// failure does not stop the remaining deletions; the failed paths are gathered and shown in a
// single alert at the end.
void PXFileTabViewController::removeFile()
{
    platform::ui::Alert question = consolealerts::alert(QStringLiteral("삭제하시겠습니까?"),
                                                        {QStringLiteral("확인"), QStringLiteral("아니요")});
    if (dialogs().runAlert(question, m_delegate ? m_delegate->window() : window()) != platform::ui::kAlertFirstButtonReturn)
        return;
    const MenuTarget target = rightClicked();
    // Collected before the loop, since the rebuild below replaces the array these rows refer to.
    const QStringList paths = commandPaths();
    QStringList failed;
    for (const QString& path : paths) {
        // A file that has already disappeared also makes unlink fail, so it is reported as not
        // deleted although the rebuild drops it from the list.
        if (::unlink(platform::encodeNativeName(path).constData()) != 0) {
            // Kept on disk: it stays listed and its tab stays open.
            qCWarning(lcConsole).noquote() << PX_WHERE(QStringLiteral("a file of the list was not deleted"));
            failed.append(path);
            continue;
        }
        // The tab is closed only once the file is really gone.
        if (m_delegate)
            m_delegate->fileTabViewController_removeTabWithFilePath(this, path);
    }
    rebuild(target.list);
    if (!failed.isEmpty()) {
        dialogs().runAlert(consolealerts::alert(consolealerts::withFiles(QStringLiteral("삭제하지 못했습니다."), failed)),
                           m_delegate ? m_delegate->window() : window());
    }
}

void PXFileTabViewController::mergeFile()
{
    if (!QFileInfo::exists(PXUserDefaults::standardUserDefaults()->packageFilePath())) {
        platform::ui::Alert a;
        a.message = QStringLiteral("패키지 파일이 없습니다.\n패키지 파일이 없으면 패키징을 수행 할 수 없습니다.\n중지하시겠습니까?");
        a.buttons = {QStringLiteral("예"), QStringLiteral("아니오")};
        // The question asks whether to stop, so the second button, "아니오", is the one that carries
        // on with the merge. Any other answer abandons it.
        if (dialogs().runAlert(a, m_delegate ? m_delegate->window() : window()) != platform::ui::kAlertSecondButtonReturn)
            return;
    }
    const MenuTarget target = rightClicked();
    const QStringList paths = commandPaths();
    // The flag tells the delegate which kind of files it gets: true for the HRF list, false for
    // the RST list.
    if (m_delegate)
        m_delegate->fileTabViewController_mergeFiles(this, paths, target.list == List::HRF);
}

// Refreshes all three lists, whichever one was right-clicked.
void PXFileTabViewController::reload()
{
    initFileArr();
}
