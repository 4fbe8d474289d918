/*
 * Lists programs with a tick each and reports the record positions of those left unticked. The
 * rows come from itemsOf, which reads them from a table, and go into the model through
 * setSelectedArr. Each item carries its record position, so the list can be sorted by its headers
 * without losing the link to the table. The delegate has to be set before the user accepts, as
 * pressAccept tells it the choice just before ending the modal run.
 */
#include "console/windows/PXSelectSWWindowController.h"

#include "console/ReportPage.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/ListTableModel.h"
#include "platform/ui/TableViews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using platform::ui::ListTableModel;
using Item = PXSelectSWWindowController::Item;

namespace {

QList<ListTableModel<Item>::Column> columns()
{
    using Column = ListTableModel<Item>::Column;
    // Shows the record counted from 1 and padded to three digits: record 0 reads "001" and record
    // 11 "012". The bare number goes along beside the text, because as text "1000" would come
    // before "999".
    Column tick(QStringLiteral("선택"), [](const Item& i) { return QStringLiteral("%1").arg(i.record + 1, 3, 10, QLatin1Char('0')); },
                [](const Item& i) { return i.record; });
    tick.checked = [](const Item& i) { return i.check0; };
    tick.setChecked = [](Item& i, bool on) { i.check0 = on; };
    Column remark(QStringLiteral("비고"), [](const Item& i) { return reportpages::etcChangeStr(i.check4); });
    return {tick,
            Column(QStringLiteral("구분"), [](const Item& i) { return i.check1; }),
            Column(QStringLiteral("유형"), [](const Item& i) { return reportpages::typeText(i.check2); }),
            Column(QStringLiteral("저작사"), [](const Item& i) { return i.check3; }),
            Column(QStringLiteral("SW명"), [](const Item& i) { return i.check4; }),
            Column(QStringLiteral("설치"), [](const Item& i) { return i.check5; }),
            remark};
}

} // namespace

// Qt::Window makes this a window of its own even with a parent; otherwise it would be drawn inside
// the parent.
PXSelectSWWindowController::PXSelectSWWindowController(QWidget* parent)
    : QWidget(parent, Qt::Window), m_listView(new QTableView(this)), m_items(new ListTableModel<Item>(columns(), this))
{
    setObjectName(QStringLiteral("PXSelectSWWindowController"));
    setWindowTitle(QStringLiteral("SW 선택"));
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listView->setModel(m_items);
    platform::ui::readOnlyRows(m_listView);
    platform::ui::sortOnHeaderClick(m_listView);
    m_listView->horizontalHeader()->setStretchLastSection(true);

    auto* accept = new QPushButton(QStringLiteral("확인"), this);
    accept->setObjectName(QStringLiteral("acceptButton"));
    accept->setDefault(true);
    connect(accept, &QPushButton::clicked, this, &PXSelectSWWindowController::pressAccept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listView, 1);
    layout->addLayout(buttons);
    resize(720, 480);
}

PXSelectSWWindowController::~PXSelectSWWindowController() = default;

QList<Item> PXSelectSWWindowController::itemsOf(const Table& software)
{
    // The order of these field names fixes the indexes 0 to 5 used below, and those follow the
    // order of Item's members from check1 to check6. Change one and the others must follow.
    const reportpages::Rows rows(software, {QStringLiteral("GUBUN"), QStringLiteral("SW_TYPE"),
                                            QStringLiteral("COMPANY"), QStringLiteral("PRODUCT"),
                                            QStringLiteral("INSTALL_CNT"), QStringLiteral("ETC")});
    QList<Item> out;
    out.reserve(rows.count());
    for (int32_t k = 0; k < rows.count(); ++k) {
        const QStringList r = rows.record(k);
        out.append(Item{int(k), false, rows.value(r, 0), rows.value(r, 1), rows.value(r, 2), rows.value(r, 3),
                        rows.value(r, 4), rows.value(r, 5)});
    }
    return out;
}

// Replaces the rows, ticks included, and then fits the columns, since the widths depend on the new
// texts.
void PXSelectSWWindowController::setSelectedArr(const QList<Item>& items)
{
    m_items->setRows(items);
    m_listView->resizeColumnsToContents();
}

void PXSelectSWWindowController::pressAccept()
{
    // The rows may have been sorted: each hands back its own record position.
    QList<int> unticked;
    for (const Item& i : m_items->rows())
        if (!i.check0)
            unticked << i.record;
    // Puts the positions back in record order whatever the list is sorted by. Rows shown as
    // records 2, 0, 1 with only 0 ticked give 1, 2; with every row ticked the list is empty, and
    // the delegate is still called.
    std::sort(unticked.begin(), unticked.end());
    if (m_delegate)
        m_delegate->selectSW(unticked);
    platform::ui::dialogs().stopModal(this, platform::ui::kModalResponseOK);
    close();
}
