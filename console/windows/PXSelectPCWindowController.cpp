/*
 * Lists the rows of a borrowed user table with a tick box each and hands the IDs of the ticked
 * ones to a delegate. The caller sets the table and the delegate first, then calls run, which
 * fills the list and shows the picker modally until stopModal ends it. The ticks live in the
 * model's items, and pressSelectAll and tickChanged keep them in step with the select-all box. IDs
 * are not kept in the items but read from the table on accept, so the table must outlive the run.
 */
#include "console/windows/PXSelectPCWindowController.h"

#include "data/ResultRows.h"
#include "data/Table.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using platform::ui::dialogs;
using Item = PXSelectPCWindowController::Item;

namespace {

QList<platform::ui::TableColumn<Item>> columns()
{
    using Column = platform::ui::TableColumn<Item>;
    // The tick column has to stay first: the constructor's onEdited handler knows it by column
    // index 0.
    Column check(QStringLiteral("선택"), [](const Item& i) { return QString::number(i.position); });
    check.checked = [](const Item& i) { return i.check0; };
    check.setChecked = [](Item& i, bool on) { i.check0 = on; };
    return {check,
            Column(QStringLiteral("부서"), [](const Item& i) { return i.groupName; }),
            Column(QStringLiteral("사용자"), [](const Item& i) { return i.userName; }),
            Column(QStringLiteral("컴퓨터명"), [](const Item& i) { return i.pcName; }),
            Column(QStringLiteral("PC 구분"), [](const Item& i) { return i.pcKinds; })};
}

} // namespace

PXSelectPCWindowController::PXSelectPCWindowController(QWidget* parent)
    : ClosingDialog(parent, [this] { windowWillClose(); })
{
    setObjectName(QStringLiteral("PXSelectPCWindowController"));
    setWindowTitle(QStringLiteral("PC 선택"));
    m_items = new platform::ui::ListTableModel<Item>(columns(), this);
    m_items->onEdited = [this](int row, int column) {
        if (column == 0)
            tickChanged(row);
    };
    m_listView = new QTableView(this);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setModel(m_items);
    platform::ui::readOnlyRows(m_listView);
    m_listView->horizontalHeader()->setStretchLastSection(true);
    m_listView->setColumnWidth(0, 70);
    m_listView->setColumnWidth(1, 140);
    m_listView->setColumnWidth(2, 120);
    m_listView->setColumnWidth(3, 140);

    m_selectAllBtn = new QCheckBox(QStringLiteral("전체 선택"), this);
    m_selectAllBtn->setObjectName(QStringLiteral("selectAllBtn"));
    // Bound to clicked, not toggled: setChecked does not emit clicked, so when tickChanged clears
    // the box after one row was unticked, the other rows keep their ticks.
    connect(m_selectAllBtn, &QCheckBox::clicked, this, &PXSelectPCWindowController::pressSelectAll);
    auto* select = new QPushButton(QStringLiteral("선택"), this);
    select->setObjectName(QStringLiteral("selectButton"));
    select->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("취소"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setAutoDefault(false);
    connect(select, &QPushButton::clicked, this, &PXSelectPCWindowController::pressSelect);
    connect(cancelButton, &QPushButton::clicked, this, &PXSelectPCWindowController::pressCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_selectAllBtn);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(select);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listView, 1);
    layout->addLayout(buttons);
    resize(620, 380);
}

PXSelectPCWindowController::~PXSelectPCWindowController() = default;

// Replaces the whole list, so each call starts with no row ticked; without a table the list is
// empty. Rows are appended in table order, which pressSelect relies on to get from a row back to
// its record.
void PXSelectPCWindowController::windowDidLoad()
{
    QList<Item> rows;
    if (m_userInfo) {
        for (int32_t i = 0; i < int32_t(m_userInfo->getCount()); ++i) {
            Item item;
            item.position = i + 1;
            item.groupName = m_userInfo->select(i, QStringLiteral("GROUP_NAME"));
            item.userName = m_userInfo->select(i, QStringLiteral("USER_NAME"));
            item.pcName = m_userInfo->select(i, QStringLiteral("PC_NAME"));
            const QString kinds = m_userInfo->select(i, QStringLiteral("PC_KINDS"));
            // Only a kind that reads as 0 gets a label; other numbers leave the cell empty.
            item.pcKinds = resultrows::intValue(kinds) == 0 ? QStringLiteral("브랜드") : QString();
            rows.append(item);
        }
    }
    m_items->setRows(rows);
}

void PXSelectPCWindowController::run()
{
    windowDidLoad();
    dialogs().runModalWindow(this);
}

// Brings the select-all box in line after one row's tick was edited. With three rows and two
// ticked, ticking the third sets the box, and unticking one of them later clears it again.
void PXSelectPCWindowController::tickChanged(int row)
{
    if (m_items->rowAt(row).check0) {
        const QList<Item>& all = m_items->rows();
        if (std::all_of(all.cbegin(), all.cend(), [](const Item& i) { return i.check0; }))
            m_selectAllBtn->setChecked(true);
    } else if (m_selectAllBtn->isChecked()) {
        m_selectAllBtn->setChecked(false);
    }
}

void PXSelectPCWindowController::pressSelectAll()
{
    // Row by row, so the highlighted rows stay highlighted.
    const bool on = m_selectAllBtn->isChecked();
    for (int r = 0; r < m_items->rowCount(); ++r)
        m_items->updateRow(r, [on](Item& item) { item.check0 = on; });
}

void PXSelectPCWindowController::pressSelect()
{
    if (!m_listView->selectionModel()->hasSelection() && !m_selectAllBtn->isChecked()) {
        // The alert leaves the picker open and sends nothing to the delegate, so the user can go
        // on choosing.
        platform::ui::Alert alert;
        alert.message = QStringLiteral("Scrutor");
        alert.informativeText = QStringLiteral("선택된 항목이 없습니다.");
        alert.buttons = {QStringLiteral("확인")};
        dialogs().beginSheet(alert, this, {});
        return;
    }
    QStringList ids;
    const QList<Item>& rows = m_items->rows();
    // The row index doubles as the record index in the table, while the item's position is one
    // higher and would fetch the next PC. With the first and third of three rows ticked, ids holds
    // the IDs of records 0 and 2.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (rows.at(r).check0 && m_userInfo)
            ids.append(m_userInfo->select(int32_t(r), QStringLiteral("ID")));
    }
    if (m_delegate) {
        if (m_isChecckList)
            m_delegate->selectPC(ids, m_pasteArr);
        else
            m_delegate->selectPC(ids);
    }
    // The OK answer is given before close(), because windowWillClose gives an answer of its own,
    // kModalResponseStop.
    dialogs().stopModal(this, platform::ui::kModalResponseOK);
    close();
}

void PXSelectPCWindowController::pressCancel()
{
    dialogs().stopModal(this, platform::ui::kModalResponseCancel);
    close();
}

// Ends the modal run for a window closed without either button.
void PXSelectPCWindowController::windowWillClose()
{
    dialogs().stopModal(this, platform::ui::kModalResponseStop);
}
