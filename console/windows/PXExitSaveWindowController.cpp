/*
 * Asks what to do with unsaved documents at quit time and records the answer for the caller. The
 * constructor lists the document keys with every row selected, run() blocks until a button or a
 * close ends the sheet, and the button handlers store their result before going through end().
 * Saving itself is done by the tab controller, key by key; documents it reports as new are
 * collected for the caller, and failures only raise a flag. The caller therefore has to look at
 * the flags and the collected keys as well as the returned choice.
 */
#include "console/windows/PXExitSaveWindowController.h"

#include "console/ExitSaveList.h"
#include "console/windows/PXResultTabViewController.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

PXExitSaveWindowController::PXExitSaveWindowController(PXResultTabViewController* tabs, const QStringList& items,
                                                       QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_tabs(tabs), m_items(items)
{
    setObjectName(QStringLiteral("PXExitSaveWindowController"));
    setWindowTitle(QStringLiteral("Scrutor"));
    auto* layout = new QVBoxLayout(this);
    m_titleField = new QLabel(QStringLiteral("저장하지 않은 문서가 있습니다. 종료하기 전에 저장하시겠습니까?"), this);
    m_titleField->setObjectName(QStringLiteral("titleField"));
    QFont bold = m_titleField->font();
    bold.setBold(true);
    m_titleField->setFont(bold);
    layout->addWidget(m_titleField);

    // Shows the last part of a path; a new document's key has no folder, so it appears unchanged.
    // The rows themselves keep the full key.
    platform::ui::TableColumn<QString> name(QStringLiteral("문서"), [](const QString& key) {
        return QFileInfo(key).fileName();
    });
    m_model = new platform::ui::ListTableModel<QString>({name}, this);
    m_listView = new QTableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setModel(m_model);
    platform::ui::readOnlyRows(m_listView);
    m_listView->horizontalHeader()->setStretchLastSection(true);
    m_listView->horizontalHeader()->hide();
    layout->addWidget(m_listView, 1);

    auto* buttons = new QHBoxLayout;
    auto* withoutSaveBtn = new QPushButton(QStringLiteral("저장 안 함"), this);
    withoutSaveBtn->setObjectName(QStringLiteral("withoutSaveBtn"));
    auto* cancelBtn = new QPushButton(QStringLiteral("취소"), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    m_saveBtn = new QPushButton(this);
    m_saveBtn->setObjectName(QStringLiteral("saveBtn"));
    m_saveBtn->setDefault(true);
    buttons->addWidget(withoutSaveBtn);
    buttons->addStretch(1);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(m_saveBtn);
    layout->addLayout(buttons);
    connect(m_saveBtn, &QPushButton::clicked, this, &PXExitSaveWindowController::save);
    connect(withoutSaveBtn, &QPushButton::clicked, this, &PXExitSaveWindowController::withoutSave);
    connect(cancelBtn, &QPushButton::clicked, this, &PXExitSaveWindowController::cancel);

    // As the window loads: everything listed and selected.
    m_needSave = true;
    m_model->setRows(m_items);
    // Selecting comes after the rows are set, as there is nothing to select before, and ahead of
    // the connection below, so that this first selection does not replace the initial button
    // title.
    m_listView->selectAll();
    m_saveBtn->setText(exitsave::initialSaveTitle(int(m_items.size())));
    connect(m_listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PXExitSaveWindowController::selectionChanged);
    // The full path as the tool tip of the row under the mouse.
    m_listView->setMouseTracking(true);
    connect(m_listView, &QTableView::entered, this, [this](const QModelIndex& index) {
        m_listView->setToolTip(index.isValid() ? m_items.value(index.row()) : QString());
    });
    resize(440, 280);
}

PXExitSaveWindowController::~PXExitSaveWindowController() = default;

// Only m_choice is reset here. The cancel and failure flags and newFileArray keep what an earlier
// run left in them.
PXExitSaveWindowController::Choice PXExitSaveWindowController::run()
{
    m_choice = Choice::None;
    // The response code cannot tell the buttons apart, since end() passes the same one for all
    // three; m_choice carries the answer instead.
    const int answer = platform::ui::dialogs().runModalWindow(this, platform::ui::kModalResponseCancel);
    (void)answer;
    // Every other way out (close button, Esc) is the sheet's cancel.
    if (m_choice == Choice::None) {
        m_cancel = true;
        m_choice = Choice::Cancel;
    }
    return m_choice;
}

void PXExitSaveWindowController::selectionChanged()
{
    m_saveBtn->setText(exitsave::saveTitleAfterSelection(int(m_items.size()),
                                                         int(m_listView->selectionModel()->selectedRows().size())));
}

// Row numbers index m_items directly, because the model was filled from it in the same order. A
// failure does not stop the loop, and the sheet ends with Choice::Save whatever happened: if one
// of three documents is new and another fails, newFileArray holds one key, saveFailed() is true
// and the choice is still Save.
void PXExitSaveWindowController::save()
{
    QList<int> selected;
    for (const QModelIndex& i : m_listView->selectionModel()->selectedRows())
        selected.append(i.row());
    for (int row : exitsave::rowsToSave(int(m_items.size()), selected)) {
        const QString key = m_items.at(row);
        // Without a tab controller nothing can be saved, so the row counts as failed.
        switch (m_tabs ? m_tabs->saveFileTabWhenExitName(key) : PXResultTabViewController::ExitSave::Failed) {
        case PXResultTabViewController::ExitSave::Saved:
            break;
        case PXResultTabViewController::ExitSave::NewDocument:
            m_newFileArray.append(key);
            break;
        case PXResultTabViewController::ExitSave::Failed:
            m_saveFailed = true;
            break;
        }
    }
    end(Choice::Save);
}

void PXExitSaveWindowController::withoutSave()
{
    m_needSave = false;
    end(Choice::WithoutSave);
}

void PXExitSaveWindowController::cancel()
{
    m_cancel = true;
    end(Choice::Cancel);
}

void PXExitSaveWindowController::end(Choice choice)
{
    // Stored before the run is stopped, because run() takes a choice of None to mean that the
    // sheet was closed without a button.
    m_choice = choice;
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseStop);
    hide();
}

// Placing on every show lets the sheet follow a main window that was moved or resized since.
void PXExitSaveWindowController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeOverParent();
}

void PXExitSaveWindowController::placeOverParent()
{
    QWidget* main = parentWidget();
    if (!main)
        return;
    // Centred on the main window, hanging 79 points below its top, like a sheet.
    const QRect frame = main->geometry();
    // A main window at (100, 50) that is 1000 wide puts a 440-wide sheet at x = 100 + 560 / 2 =
    // 380 and y = 129. These are screen coordinates only while the parent is a top-level window.
    move(frame.x() + (frame.width() - width()) / 2, frame.y() + 79);
}
