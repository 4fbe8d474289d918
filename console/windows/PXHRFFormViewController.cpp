/*
 * Shows and edits the software rows of one result file. Both constructors end up in awakeFromNib,
 * which builds the widgets and then either shows the document already held in m_hrf or reads the
 * file on a worker that hands it to loadFinished. Until then m_hrf is null, and the methods that
 * edit or save return early. New rows, whether typed or copied, pass through appendRows, and
 * saving from the menu goes through the delegate.
 */
#include "console/windows/PXHRFFormViewController.h"

#include "console/HrfRows.h"
#include "console/HrfTableModel.h"
#include "console/SnapshotSave.h"
#include "console/windows/ChecklistDropTableView.h"
#include "console/windows/PXCheckListWindowController.h"
#include "console/windows/PXConsoleApplication.h"
#include "data/FileHRF.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


PXHRFFormViewController::PXHRFFormViewController(const QString& filePath, QWidget* parent)
    : PXFormViewController(parent)
{
    // The path has to be stored first, since awakeFromNib copies it for the worker that reads the
    // file.
    setFilePath(filePath);
    awakeFromNib();
}

PXHRFFormViewController::PXHRFFormViewController(const QString& computerName, const QString& companyName,
                                                 const QString& userName, const QString& pcType, QWidget* parent)
    : PXFormViewController(parent)
{
    setFilePath(QString());
    // m_hrf is made and filled before awakeFromNib, which takes a held document as the sign of a
    // new one and skips reading.
    m_hrf = std::make_unique<FileHRF>();
    m_hrf->m_pUserInfo.add(hrfrows::newUser(computerName, companyName, userName, pcType).join(QLatin1Char('\t')),
                           QStringLiteral("\t"));
    awakeFromNib();
    // No delegate is set during construction, so this only sets the flag and brings the change
    // count to 1; the owner has to ask isNeedSave for the state.
    setNeedSave(true);
}

// Defined here because the header only forward-declares FileHRF, and the unique_ptr needs the
// complete type to delete it.
PXHRFFormViewController::~PXHRFFormViewController() = default;

void PXHRFFormViewController::awakeFromNib()
{
    setObjectName(QStringLiteral("PXHRFFormViewController"));
    m_model = new HrfTableModel(this);
    // A drop adds nothing by itself: it opens the copy sheet, and checklistCopyDidEnd adds the
    // rows once the first button was chosen.
    m_model->onEntriesDropped = [this](const ChecklistRecords& entries) { beginCopySheet(entries); };

    auto* view = new ChecklistDropTableView(this);
    view->setObjectName(QStringLiteral("hrfTableView"));
    view->setModel(m_model);
    platform::ui::readOnlyRows(view);
    platform::ui::sortOnHeaderClick(view);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Widths go to columns 0 to 10 by position. The model is set earlier because the header
    // ignores a width for a column it does not have yet.
    const int widths[] = {50, 50, 60, 160, 220, 120, 110, 110, 140, 260, 60};
    for (int c = 0; c < int(std::size(widths)); ++c)
        view->setColumnWidth(c, widths[c]);
    m_hrfTableView = view;

    m_rightClickMenu = new QMenu(this);
    m_rightClickMenu->setObjectName(QStringLiteral("rightClickMenu"));
    // The object name given here is more than a label: menuWillOpen finds "deleteItem" and
    // "saveItem" by it, so a renamed item would no longer be enabled or disabled.
    const auto item = [this](const char* name, const QString& title, void (PXHRFFormViewController::*action)()) {
        QAction* a = m_rightClickMenu->addAction(title);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, action);
        return a;
    };
    item("searchItem", QStringLiteral("체크리스트 검색"), &PXHRFFormViewController::searchItem);
    item("inputItem", QStringLiteral("직접 입력"), &PXHRFFormViewController::inputItem);
    item("selectUserInfo", QStringLiteral("사용자 정보 수정"), &PXHRFFormViewController::selectUserInfo);
    m_rightClickMenu->addSeparator();
    item("deleteItem", QStringLiteral("삭제"), &PXHRFFormViewController::deleteItem);
    m_rightClickMenu->addSeparator();
    item("saveItem", QStringLiteral("저장"), &PXHRFFormViewController::saveItem);
    item("saveAnotherNameItem", QStringLiteral("다른 이름으로 저장"), &PXHRFFormViewController::saveAnotherNameItem);
    connect(m_rightClickMenu, &QMenu::aboutToShow, this, &PXHRFFormViewController::menuWillOpen);
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        // The row is stored before the popup because aboutToShow runs menuWillOpen, which reads
        // it. A click below the last row gives an invalid index and so -1.
        m_clickedRow = view->indexAt(at).row();
        m_rightClickMenu->popup(view->viewport()->mapToGlobal(at));
    });

    QPushButton* search = makeButton(this, "searchButton", QStringLiteral("체크리스트 검색"));
    QPushButton* input = makeButton(this, "inputButton", QStringLiteral("직접 입력"));
    QPushButton* user = makeButton(this, "userInfoButton", QStringLiteral("사용자 정보 수정"));
    connect(search, &QPushButton::clicked, this, &PXHRFFormViewController::searchItem);
    connect(input, &QPushButton::clicked, this, &PXHRFFormViewController::inputItem);
    connect(user, &QPushButton::clicked, this, &PXHRFFormViewController::selectUserInfo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(search);
    buttons->addWidget(input);
    buttons->addWidget(user);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(view, 1);

    if (m_hrf) {
        // A new document: never sorted, never read.
        setNewFile(true);
        m_model->setTable(&m_hrf->m_pSWList);
        return;
    }
    m_loading = true;
    const QString path = filePath();
    m_loader.start([this, path](const platform::Worker::Run& run) {
        // The result travels in a shared_ptr around the unique_ptr, which keeps the posted lambda
        // copyable. A failed open resets the inner pointer, so loadFinished receives null. The
        // worker uses its own copy of the path and leaves the form's members alone.
        auto hrf = std::make_shared<std::unique_ptr<FileHRF>>(std::make_unique<FileHRF>());
        if ((*hrf)->openWithFileName(path, true))
            (*hrf)->m_pSWList.sortByFieldName(QStringLiteral("GUBUN"), true); // the first showing sorts once
        else
            hrf->reset();
        run.post([this, hrf] { loadFinished(std::move(*hrf)); });
    });
}

void PXHRFFormViewController::loadFinished(std::unique_ptr<FileHRF> hrf)
{
    // The flag, the document and the model are all settled before the notices and the loaded
    // signal, so a slot connected to loaded sees the finished state. tellRecordsRefused stays
    // silent when the count is 0.
    m_loading = false;
    m_hrf = std::move(hrf);
    m_model->setTable(m_hrf ? &m_hrf->m_pSWList : nullptr);
    if (!m_hrf)
        tellFileUnreadable();
    else
        tellRecordsRefused(filePath(), m_hrf->refusedRecords());
    emit loaded(m_hrf != nullptr);
}

FileHRF* PXHRFFormViewController::hrf() const
{
    return m_hrf.get();
}

TableMulti* PXHRFFormViewController::swlist() const
{
    return m_hrf ? &m_hrf->m_pSWList : nullptr;
}

const QList<int>& PXHRFFormViewController::showArray() const
{
    return m_model->showArray();
}

bool PXHRFFormViewController::saveCurrentFileWithFilePath(const QString& path)
{
    // The form can be deleted while the save runs, so its path is updated only if it still exists;
    // the answer is true either way because the file was written. The unsaved flag is not touched
    // here, as clearing it belongs to setSavedAt.
    QPointer<PXHRFFormViewController> self(this);
    if (!m_hrf || !snapshotsave::save(*m_hrf, path, window()))
        return false;
    if (self)
        setFilePath(path);
    return true;
}

void PXHRFFormViewController::searchItem()
{
    PXConsoleApplication* app = consoleApplication();
    if (!app)
        return;
    // Always a fresh viewer; the one in the slot goes first.
    auto viewer = std::make_unique<PXCheckListWindowController>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty; from then on
    // the application owns the viewer.
    PXCheckListWindowController* shown = viewer.get();
    app->setChecWinController(std::move(viewer));
    shown->showWindow();
}

void PXHRFFormViewController::inputItem()
{
    if (!m_hrf)
        return;
    // The dialog is made at the first call and kept for later ones. Its answers come back through
    // the two inputSoftwareWindowController overloads.
    if (!m_inputSoftware) {
        m_inputSoftware = std::make_unique<PXInputSoftwareWindowController>(window());
        m_inputSoftware->setDelegate(this);
    }
    m_inputSoftware->run();
}

void PXHRFFormViewController::selectUserInfo()
{
    if (!m_hrf)
        return;
    const TableSingle& user = m_hrf->m_pUserInfo;
    // This dialog lives on the stack and is filled from record 0, so its answer has to reach
    // InputUserWindowController before run returns.
    PXInputUserWindowController dialog(user.select(0, QStringLiteral("PC_NAME")), user.select(0, QStringLiteral("GROUP_NAME")),
                                       user.select(0, QStringLiteral("USER_NAME")),
                                       user.select(0, QStringLiteral("PC_KINDS")), window());
    dialog.setDelegate(this);
    dialog.run();
}

void PXHRFFormViewController::InputUserWindowController(PXInputUserWindowController* dialog,
                                                        const QString& computerName, const QString& companyName,
                                                        const QString& userName, const QString& pcType, bool changed)
{
    (void)dialog;
    if (!changed || !m_hrf)
        return;
    TableSingle& user = m_hrf->m_pUserInfo;
    // correctedUser gets the field names and the present record, or an empty list when there is no
    // record 0, together with the typed values. The result goes back as one tab-separated line.
    const QStringList line = hrfrows::correctedUser(user.getFields(), user.getAt(0).value_or(QStringList()),
                                                    computerName, companyName, userName, pcType);
    user.add(line.join(QLatin1Char('\t')), QStringLiteral("\t"));
    setNeedSave(true);
}

void PXHRFFormViewController::inputSoftwareWindowController(PXInputSoftwareWindowController* dialog,
                                                            const QString& company, const QString& product,
                                                            const QString& appFile, const QString& version)
{
    (void)dialog;
    appendRows({hrfrows::typedRow(company, product, appFile, version)});
}

void PXHRFFormViewController::inputSoftwareWindowController(PXInputSoftwareWindowController* dialog,
                                                            const QString& company, const QString& product,
                                                            const QString& price, const QString& appFile,
                                                            const QString& filePath)
{
    (void)dialog;
    appendRows({hrfrows::typedRow(company, product, price, appFile, filePath)});
}

void PXHRFFormViewController::checklistCopyDidEnd(int returnCode, const ChecklistRecords& entries)
{
    // Any answer but the first button drops the entries and leaves the document unchanged.
    if (returnCode != platform::ui::kAlertFirstButtonReturn)
        return;
    QList<QStringList> rows;
    for (const ChecklistRecord& entry : entries)
        rows.append(hrfrows::fromEntry(entry));
    appendRows(rows);
}

void PXHRFFormViewController::appendRows(const QList<QStringList>& rows)
{
    // A form without its table (not read, or still being read) takes nothing.
    if (!m_hrf)
        return;
    // The records go straight into the table, past the model, so the view shows them only after
    // the reload below.
    for (const QStringList& row : rows)
        m_hrf->m_pSWList.add(row);
    m_model->reload();
    setNeedSave(true);
}

void PXHRFFormViewController::deleteItem()
{
    // The clicked row may be -1 or may lie past the end once rows have been removed, so both ends
    // are checked.
    if (!m_hrf || m_clickedRow < 0 || m_clickedRow >= m_model->rowCount())
        return;
    QList<int> rows;
    const QModelIndexList selected = m_hrfTableView->selectionModel()->selectedRows();
    for (const QModelIndex& i : selected)
        rows.append(i.row());
    // A click outside the selection deletes only the clicked row: with rows 2 and 3 selected, a
    // click on 3 removes both, while a click on 5 removes just 5. These are positions in the view,
    // not record indexes.
    if (!rows.contains(m_clickedRow))
        rows = {m_clickedRow};
    m_model->removeVisibleRows(rows);
    setNeedSave(true);
}

void PXHRFFormViewController::saveItem()
{
    if (delegate())
        delegate()->formViewController_saveWithPath(this, filePath());
}

void PXHRFFormViewController::saveAnotherNameItem()
{
    // An empty optional asks for another name; saveItem always passes a path, even an empty one.
    if (delegate())
        delegate()->formViewController_saveWithPath(this, std::nullopt);
}

void PXHRFFormViewController::menuWillOpen()
{
    const PXConsoleApplication* app = consoleApplication();
    const bool merging = app && app->isMerging();
    // Only the delete and save items are adjusted; the others keep their state. With no
    // application object, no merge counts as running.
    for (QAction* a : m_rightClickMenu->actions()) {
        if (a->objectName() == QLatin1String("deleteItem"))
            a->setEnabled(m_clickedRow >= 0);
        else if (a->objectName() == QLatin1String("saveItem"))
            a->setEnabled(isNeedSave() && !merging);
    }
}
