/*
 * Shows the user's program checklist in an editable table and writes it back as a whole file. Rows
 * reach the one table model from the file at start, from the entry form by way of userInputValue,
 * from chosen bundles and from drops. Changes made in the window enable the save button, and a
 * successful save disables it again. Drops wait in a queue and are walked one at a time on a
 * worker, which posts its entries back to the GUI thread before the next walk starts. Closing the
 * window empties the queue and asks the walk to stop; the destructor waits for it to end.
 */
#include "agent/windows/PXUserCheckListWindwoControllerWindowController.h"

#include "platform/ui/ClosingDialog.h"
#include "agent/windows/ToolWindows.h"
#include "data/CommonLib.h"
#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ExportPanel.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kOk = QStringLiteral("확인");
const QString kSaveFailed = QStringLiteral("저장하지 못했습니다.");

// The table offers a copy for every drop and hands dropped file paths on. The
// viewport's drag events are taken before the view's own drop handling sees them.
class DropTable : public QTableView {
public:
    DropTable(QWidget* parent, std::function<void(const QStringList&)> dropped)
        : QTableView(parent), m_dropped(std::move(dropped))
    {
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        // Qt calls the filter installed last first, so this one runs ahead of the filter the
        // scroll area put on its own viewport.
        viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The view may be watching other objects too; their events go to the base class untouched.
        if (watched != viewport())
            return QTableView::eventFilter(watched, e);
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. The
            // content is not looked at until the drop.
            static_cast<QDragMoveEvent*>(e)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(e);
            drop->acceptProposedAction();
            QStringList paths;
            // Links that are not local files are left out: a drop of one web link and two files
            // hands on two paths. With no local file the callback is not called, but the event is
            // still consumed.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            if (!paths.isEmpty())
                m_dropped(paths);
            return true;
        }
        default:
            return QTableView::eventFilter(watched, e);
        }
    }

private:
    std::function<void(const QStringList&)> m_dropped;
};

// Builds the eight table columns, one for each checklist field. The getter reads values by
// position while the setter goes by key, so keys(), labels() and values must keep the same order.
// The lambdas hold k by value because they are used long after the loop has ended.
QList<platform::ui::TableColumn<UserCheckListEntry>> entryColumns()
{
    QList<platform::ui::TableColumn<UserCheckListEntry>> columns;
    for (int k = 0; k < 8; ++k) {
        platform::ui::TableColumn<UserCheckListEntry> c(UserCheckListEntry::labels().at(k),
                                                        [k](const UserCheckListEntry& e) { return e.values[std::size_t(k)]; });
        c.setValue = [k](UserCheckListEntry& e, const QVariant& v) {
            e.setValue(UserCheckListEntry::keys().at(k), v.toString());
            return true;
        };
        columns << c;
    }
    return columns;
}

} // namespace

// ---- entry form ------------------------------------------------------------------------

PXUserDefineWindowController::PXUserDefineWindowController(PXUserDefineWindwoDelegate* delegate, QWidget* parent)
    : m_delegate(delegate)
{
    // Closing the form this way ends its modal run with the cancel response; m_entry stays empty
    // and the delegate hears nothing.
    auto* dialog = new ClosingDialog(parent, [this] { platform::ui::dialogs().stopModal(m_window, platform::ui::kModalResponseCancel); });
    m_window = dialog;
    dialog->setObjectName(QStringLiteral("PXUserDefineWindowController"));
    dialog->setWindowTitle(QStringLiteral("사용자 정의 프로그램"));
    // Position k must mean the same field here, in labels() and in keys(). confirmButton also
    // relies on position 6 being the executable's file name.
    static const char* const names[] = {"representativeCopyRightField", "representativeProgramField", "companyField",
                                        "productNameField",             "productVersionField",        "originalFileNameField",
                                        "exeFileNameField",             "priceField"};
    auto* form = new QFormLayout;
    for (int k = 0; k < 8; ++k) {
        auto* edit = new QLineEdit(dialog);
        edit->setObjectName(QLatin1String(names[k]));
        edit->setMinimumWidth(260);
        // Return in any field confirms.
        connect(edit, &QLineEdit::returnPressed, this, &PXUserDefineWindowController::confirmButton);
        m_fields << edit;
        form->addRow(UserCheckListEntry::labels().at(k), edit);
    }
    auto* confirm = new QPushButton(QStringLiteral("확인"), dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // Push buttons in a QDialog are auto-default. Left so, Return in a field would click one of
    // them as well as emitting returnPressed.
    confirm->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("취소"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(confirm, &QPushButton::clicked, this, &PXUserDefineWindowController::confirmButton);
    connect(cancel, &QPushButton::clicked, this, &PXUserDefineWindowController::cancelButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    auto* column = new QVBoxLayout(dialog);
    column->addLayout(form);
    column->addLayout(buttons);
}

PXUserDefineWindowController::~PXUserDefineWindowController()
{
    // The QPointer is null if a parent has already destroyed the dialog, and deleting null does
    // nothing. The fields and buttons are children of the dialog and go with it.
    delete m_window;
}

// Blocks until the confirm button, the cancel button or the closing callback calls stopModal, and
// returns the response given there.
int PXUserDefineWindowController::runModal()
{
    return platform::ui::dialogs().runModalWindow(m_window, platform::ui::kModalResponseCancel);
}

QWidget* PXUserDefineWindowController::window() const
{
    return m_window;
}

void PXUserDefineWindowController::confirmButton()
{
    // m_isChanged doubles as the mark that the form was confirmed, so a second Return or click
    // cannot add the same entry twice.
    if (!m_window || m_isChanged)
        return;
    // An empty executable name leaves the form open with what was typed; nothing has been copied
    // to m_entry yet.
    if (m_fields.at(6)->text().isEmpty()) {
        platform::ui::Alert a;
        a.message = QStringLiteral("'실행파일명'은 반드시 입력해야합니다.");
        a.style = platform::ui::AlertStyle::Critical;
        a.buttons = {kOk};
        platform::ui::dialogs().runAlert(a, m_window);
        return;
    }
    for (int k = 0; k < 8; ++k)
        m_entry.setValue(UserCheckListEntry::keys().at(k), m_fields.at(k)->text());
    m_isChanged = true;
    // The delegate receives the entry before the modal run is ended, because addButton destroys
    // this form as soon as runModal returns.
    if (m_delegate)
        m_delegate->userInputValue(m_entry, true);
    platform::ui::dialogs().stopModal(m_window, platform::ui::kModalResponseOK);
    m_window->hide();
}

// Ends the run without touching m_entry or calling the delegate, so the table gains no row.
void PXUserDefineWindowController::cancelButton()
{
    if (!m_window)
        return;
    platform::ui::dialogs().stopModal(m_window, platform::ui::kModalResponseCancel);
    m_window->hide();
}

// ---- editor ----------------------------------------------------------------------------

PXUserCheckListWindwoControllerWindowController::PXUserCheckListWindwoControllerWindowController(QWidget* parent)
    : m_context(std::make_unique<QObject>()), m_walker(m_context.get())
{
    m_model = new TableModel(entryColumns(), this);
    // An edit in place is a change to save.
    m_model->onEdited = [this](int, int) { setChanged(true); };
    // The window has to be built first: setChanged works on m_saveButton, and getCheckListInfo may
    // show an alert over m_window. Without a file the table simply starts empty.
    buildWindow(parent);
    setChanged(false);
    if (QFileInfo::exists(PXUserDefaults::standardUserDefaults()->userCheckListFilePath()))
        getCheckListInfo();
}

PXUserCheckListWindwoControllerWindowController::~PXUserCheckListWindwoControllerWindowController()
{
    // The queue is emptied so that no further walk can start. The join comes before the members
    // go, because the worker's function uses this object through its captured pointer.
    m_pendingDrops.clear();
    m_walker.requestStop();
    m_walker.join();
    delete m_window;
}

void PXUserCheckListWindwoControllerWindowController::buildWindow(QWidget* parent)
{
    auto* dialog = new ClosingDialog(parent, [this] { windowWillClose(); });
    m_window = dialog;
    dialog->setObjectName(QStringLiteral("PXUserCheckListWindwoControllerWindowController"));
    dialog->setWindowTitle(QStringLiteral("사용자 체크리스트"));

    m_table = new DropTable(dialog, [this](const QStringList& paths) { acceptDrop(paths); });
    m_table->setObjectName(QStringLiteral("table"));
    m_table->setModel(m_model);
    // Sorting starts from the file's order, not from a sorted column.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the current indicator, so the indicator must already
    // be at -1 here or the rows would lose the file's order.
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setDefaultSectionSize(110);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Whole rows are selected because removeButton asks for selectedRows(), which reports only
    // rows selected in full.
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    auto button = [dialog](const char* name, const QString& title) {
        auto* b = new QPushButton(title, dialog);
        b->setObjectName(QLatin1String(name));
        // Keeps a Return that reaches the dialog, for instance from the table, from clicking one
        // of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button("addButton", QStringLiteral("추가"));
    QPushButton* fileSelect = button("fileSelectButton", QStringLiteral("응용 프로그램 선택"));
    QPushButton* remove = button("removeButton", QStringLiteral("삭제"));
    m_saveButton = button("saveButton", QStringLiteral("저장"));
    QPushButton* excel = button("excelSaveButton", QStringLiteral("엑셀로 저장"));
    QPushButton* close = button("closeButton", QStringLiteral("닫기"));
    connect(add, &QPushButton::clicked, this, &PXUserCheckListWindwoControllerWindowController::addButton);
    connect(fileSelect, &QPushButton::clicked, this, &PXUserCheckListWindwoControllerWindowController::fileSelectButton);
    connect(remove, &QPushButton::clicked, this, &PXUserCheckListWindwoControllerWindowController::removeButton);
    connect(m_saveButton, &QPushButton::clicked, this, &PXUserCheckListWindwoControllerWindowController::saveButton);
    connect(excel, &QPushButton::clicked, this, &PXUserCheckListWindwoControllerWindowController::excelSaveButton);
    connect(close, &QPushButton::clicked, this, &PXUserCheckListWindwoControllerWindowController::closeBtn);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(fileSelect);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(excel);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(close);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(m_table, 1);
    column->addLayout(buttons);
    dialog->resize(960, 480);
}

int PXUserCheckListWindwoControllerWindowController::runModal()
{
    return platform::ui::dialogs().runModalWindow(m_window, platform::ui::kModalResponseCancel);
}

QWidget* PXUserCheckListWindwoControllerWindowController::window() const
{
    return m_window;
}

void PXUserCheckListWindwoControllerWindowController::alert(const QString& message, bool critical)
{
    platform::ui::Alert a;
    a.message = message;
    a.style = critical ? platform::ui::AlertStyle::Critical : platform::ui::AlertStyle::Warning;
    a.buttons = {kOk};
    platform::ui::dialogs().runAlert(a, m_window);
}

// The enabled state of the save button is the only record of unsaved changes; there is no separate
// flag to keep in step.
void PXUserCheckListWindwoControllerWindowController::setChanged(bool changed)
{
    m_saveButton->setEnabled(changed);
}

void PXUserCheckListWindwoControllerWindowController::getCheckListInfo()
{
    UserCheckListModel file;
    const UserCheckListModel::LoadResult r = file.load(PXUserDefaults::standardUserDefaults()->userCheckListFilePath());
    // Remembered for saveButton, which asks before it writes over a file that could not be read.
    m_unreadableFile = r == UserCheckListModel::LoadResult::Unreadable;
    // Replaces the whole table, so rows added since the last load are lost if this is called
    // again.
    m_model->setRows(file.entries());
    if (m_unreadableFile)
        alert(QStringLiteral("사용자 체크리스트를 열 수 없습니다."), true);
}

void PXUserCheckListWindwoControllerWindowController::addButton()
{
    m_userDefineWindowController = std::make_unique<PXUserDefineWindowController>(this, m_window);
    // On confirm the form calls userInputValue while this call is still running, so the new row is
    // in the table by the time it returns. The response is therefore not needed here.
    m_userDefineWindowController->runModal();
    m_userDefineWindowController.reset();
}

void PXUserCheckListWindwoControllerWindowController::userInputValue(const UserCheckListEntry& entry, bool changed)
{
    if (changed)
        setChanged(true);
    // The form's own entry is const, so the change below is made on a copy.
    UserCheckListEntry added = entry;
    added.kept.reset(); // a new entry
    m_model->appendRow(added);
}

void PXUserCheckListWindwoControllerWindowController::fileSelectButton()
{
    platform::ui::OpenPanel panel;
    panel.directory = QStringLiteral("/Applications");
    panel.fileTypes = {QStringLiteral("app")};
    panel.allowsMultipleSelection = true;
    // Bundles are folders here: let them be chosen.
    panel.canChooseDirectories = true;
    const QStringList chosen = platform::ui::dialogs().runOpenPanel(panel, m_window);
    int added = 0;
    for (const QString& path : chosen) {
        // A typed plain folder or a name ending in "/" is no application.
        if (!UserCheckListModel::isApplicationBundle(path))
            continue;
        addAppInfo(path);
        ++added;
    }
    // With three items chosen, one of them a plain folder, added is 2 and the log reports 1
    // skipped. If nothing was added, the save button stays as it was.
    if (added < chosen.size())
        qCInfo(lcAgent).noquote()
            << QStringLiteral("user checklist: %1 chosen item(s) not an application (.app folder); skipped").arg(chosen.size() - added);
    if (added > 0)
        setChanged(true);
}

// Neither checks that the path is an application nor marks a change; fileSelectButton does both
// around this call, and another caller has to do the same.
void PXUserCheckListWindwoControllerWindowController::addAppInfo(const QString& bundlePath)
{
    m_model->appendRow(UserCheckListModel::entryFromBundle(bundlePath));
}

void PXUserCheckListWindwoControllerWindowController::acceptDrop(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // One drop is queued as one list. A drop of three paths followed by a drop of one gives two
    // lists and two walks, in the order they were dropped.
    m_pendingDrops.append(paths);
    // One walk at a time: a second start would drop the first walk's posts.
    if (!m_walking)
        startNextDrop();
}

// Takes the oldest queued drop and walks it. It is called by acceptDrop when idle and again at the
// end of each walk's post, so the queue empties itself one drop at a time.
void PXUserCheckListWindwoControllerWindowController::startNextDrop()
{
    // An empty queue is what ends the chain: m_walking turns false here, and the next acceptDrop
    // starts a new one.
    m_walking = !m_pendingDrops.isEmpty();
    if (!m_walking)
        return;
    const QStringList paths = m_pendingDrops.takeFirst();
    // The paths are captured by value because this function returns while the worker is still
    // using them.
    m_walker.start([this, paths](const platform::Worker::Run& run) {
        // Walk and read the bundles off the GUI thread; the table changes on it.
        const QStringList bundles = UserCheckListModel::bundlesForDrop(paths, run.stopFlag());
        QList<UserCheckListEntry> entries;
        for (const QString& b : bundles) {
            // A stopped walk returns without posting, so no part of a drop reaches the table and
            // startNextDrop is not called. Whoever stops a walk must therefore reset m_walking, as
            // windowWillClose does.
            if (run.stopRequested())
                return;
            entries << UserCheckListModel::entryFromBundle(b);
        }
        if (run.stopRequested())
            return;
        // The rows go in before startNextDrop runs, so the entries of one drop are in the table
        // before the next walk begins.
        run.post([this, entries] {
            m_model->appendRows(entries);
            setChanged(true);
            startNextDrop();
        });
    });
}

void PXUserCheckListWindwoControllerWindowController::removeButton()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        alert(QStringLiteral("삭제 프로그램을 선택해 주십시오."), true);
        return;
    }
    // Row numbers are collected before anything is removed, since plain model indexes are no
    // longer valid once rows go. The table shows m_model directly, without a sorting proxy, so its
    // row numbers are the model's.
    QList<int> rows;
    for (const QModelIndex& i : selected)
        rows << i.row();
    m_model->removeRowsAt(rows);
    setChanged(true);
}

void PXUserCheckListWindwoControllerWindowController::saveButton()
{
    const QString path = PXUserDefaults::standardUserDefaults()->userCheckListFilePath();
    // The question comes up only if the file could not be read at load and is still there. Any
    // answer but the first button leaves the file, the rows and the save button as they are.
    if (m_unreadableFile && QFileInfo::exists(path)) {
        platform::ui::Alert a;
        a.message = QStringLiteral("기존 파일을 덮어쓰시겠습니까?");
        a.buttons = {QStringLiteral("예"), QStringLiteral("아니오")};
        if (platform::ui::dialogs().runAlert(a, m_window) != platform::ui::kAlertFirstButtonReturn)
            return;
    }
    UserCheckListModel file;
    // The rows are taken in their present order, so a sort made in the table carries over into the
    // file.
    file.entries() = m_model->rows();
    // A failed save keeps the save button enabled and m_unreadableFile unchanged, so the user can
    // try again and is still asked about the old file.
    if (!file.save(path)) {
        alert(kSaveFailed, true);
        return;
    }
    // The file now holds this list, so the next save need not ask about overwriting.
    m_unreadableFile = false;
    setChanged(false);
}

void PXUserCheckListWindwoControllerWindowController::excelSaveButton()
{
    if (m_model->rows().isEmpty()) {
        alert(QStringLiteral("저장할 내용이 없습니다."), true);
        return;
    }
    UserCheckListModel list;
    list.entries() = m_model->rows();
    // The sheet is built before the folder panel opens and captured by value, so it shows the
    // table as it was when the button was pressed. The save button is not affected by an export.
    const HtmlExport sheet = list.exportSheet();
    // The callback holds this guarded pointer instead of the controller, so an answer that arrives
    // after the window is gone writes nothing.
    QPointer<QDialog> window = m_window;
    platform::ui::dialogs().beginOpenPanel(platform::ui::exportFolderPanel(), m_window, [window, sheet](const QStringList& chosen) {
        if (chosen.isEmpty() || !window)
            return;
        const QString path = HtmlExport::fileName(chosen.first(), UserCheckListModel::exportTitle(), platform::Clock::now());
        QString error;
        if (!sheet.save(path, &error)) {
            qCWarning(lcAgent).noquote() << PX_WHERE(QStringLiteral("export not saved: %1").arg(error));
            platform::ui::Alert a;
            a.message = kSaveFailed;
            a.style = platform::ui::AlertStyle::Critical;
            a.buttons = {kOk};
            platform::ui::dialogs().runAlert(a, window);
        }
    });
}

void PXUserCheckListWindwoControllerWindowController::closeBtn()
{
    if (m_window)
        m_window->close();
}

void PXUserCheckListWindwoControllerWindowController::windowWillClose()
{
    // Unsaved changes go with the window; a drop walk stops with it.
    m_pendingDrops.clear();
    // Only asks the walk to stop, so closing does not wait for it; the destructor does the
    // waiting.
    m_walker.requestStop();
    // The stopped walk will not post and so cannot clear this itself. Left true, it would keep
    // later drops waiting in the queue.
    m_walking = false;
    platform::ui::dialogs().stopModal(m_window, platform::ui::kModalResponseCancel);
}

void PXUserCheckListWindwoControllerWindowController::selectAll()
{
    // While a cell is being edited the focus is in its editor, not in the table, and the row
    // selection is left alone.
    if (m_table->hasFocus())
        m_table->selectAll();
}

void PXUserCheckListWindwoControllerWindowController::deselect()
{
    if (m_table->hasFocus())
        m_table->clearSelection();
}

QString PXUserCheckListWindwoControllerWindowController::incodingForSpecialCharacter(const QString& text)
{
    return CommonLib::incodingForSpecialCharacter(text);
}

int agent::runUserCheckListEditor(QWidget* parent)
{
    // The editor lives on the stack, so its destructor joins a walk that is still ending before
    // this function returns the response.
    PXUserCheckListWindwoControllerWindowController editor(parent);
    return editor.runModal();
}
