#include "agent/windows/PXSelectSearchWindowController.h"

#include "data/PXUserDefaults.h"
#include "platform/ui/CheckListModel.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/TableViews.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using platform::ui::dialogs;
using Side = PXSelectSearchModel::Side;

// ---- window ---------------------------------------------------------------------------

namespace {

QTableView* makeTable(QWidget* parent, const QString& name, QAbstractItemModel* model)
{
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    // The model goes in before the width is set, because column 0 does not exist without it. Ticks
    // carry the choice, so row selection is off.
    view->setModel(model);
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setColumnWidth(0, 44);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& title)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

PXSelectSearchWindowController::PXSelectSearchWindowController(const QString& checkListPath, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("PXSelectSearchWindowController"));
    setWindowTitle(QStringLiteral("저작권사 선택"));

    // Column 0 of each table is the tick column ("CHECK"); a click on its header ticks
    // or unticks the whole table.
    m_available = new platform::ui::CheckListModel(platform::ui::CheckListModel::Layout::TickColumnThenName,
                                                   QStringLiteral("선택"), QStringLiteral("저작권사"), this);
    m_chosen = new platform::ui::CheckListModel(platform::ui::CheckListModel::Layout::TickColumnThenName,
                                                QStringLiteral("선택"), QStringLiteral("선택된 저작권사"), this);
    // Moves read the ticks from m_lists, not from the table models, so a tick that was not copied
    // there would be ignored.
    m_available->onTickChanged = [this](int row, bool ticked) { m_lists.setTick(Side::Available, row, ticked); };
    m_chosen->onTickChanged = [this](int row, bool ticked) { m_lists.setTick(Side::Chosen, row, ticked); };
    m_available->setHeaderToggle(true);
    m_chosen->setHeaderToggle(true);
    m_companySearchView = makeTable(this, QStringLiteral("companySearchView"), m_available);
    m_selectedCompanySearchView = makeTable(this, QStringLiteral("selectedCompanySearchView"), m_chosen);
    platform::ui::toggleTicksOnHeaderClick(m_companySearchView, m_available);
    platform::ui::toggleTicksOnHeaderClick(m_selectedCompanySearchView, m_chosen);

    m_companySearchField = new QLineEdit(this);
    m_companySearchField->setObjectName(QStringLiteral("companySearchField"));
    m_companySearchField->setPlaceholderText(QStringLiteral("저작권사 검색"));
    m_companySearchField->setClearButtonEnabled(true);
    connect(m_companySearchField, &QLineEdit::textChanged, this, &PXSelectSearchWindowController::copyrightSearch);

    QPushButton* add = makeButton(this, QStringLiteral("addButton"), QStringLiteral("추가 >"));
    QPushButton* remove = makeButton(this, QStringLiteral("removeButton"), QStringLiteral("< 제거"));
    QPushButton* confirm = makeButton(this, QStringLiteral("searchButton"), QStringLiteral("점검 시작"));
    QPushButton* cancelButton = makeButton(this, QStringLiteral("cancelButton"), QStringLiteral("취소"));
    connect(add, &QPushButton::clicked, this, &PXSelectSearchWindowController::addCompany);
    connect(remove, &QPushButton::clicked, this, &PXSelectSearchWindowController::removeCompany);
    connect(confirm, &QPushButton::clicked, this, &PXSelectSearchWindowController::search);
    connect(cancelButton, &QPushButton::clicked, this, &PXSelectSearchWindowController::cancel);

    auto* left = new QVBoxLayout;
    left->addWidget(m_companySearchField);
    left->addWidget(m_companySearchView, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch(1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addLayout(middle);
    lists->addWidget(m_selectedCompanySearchView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("점검할 저작권사를 선택하세요."), this));
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(720, 480);

    // The load comes last, when both table models exist to receive the rows. A checklist that does
    // not open gives no names, and the presets alone are offered.
    const QString path =
        checkListPath.isEmpty() ? PXUserDefaults::standardUserDefaults()->checkListFilePath() : checkListPath;
    m_lists.load(PXSelectSearchModel::checklistCompanies(path));
    reloadTables();
}

void PXSelectSearchWindowController::reload(Side side)
{
    // The rows are copied in the order m_lists has them, because a later tick change reports just
    // a row number and that must mean the same holder on both sides.
    QList<platform::ui::CheckItem> rows;
    for (const PXSelectSearchModel::Row& r : m_lists.rows(side))
        rows.append({r.name, r.tick});
    (side == Side::Available ? m_available : m_chosen)->setRows(rows);
}

void PXSelectSearchWindowController::reloadTables()
{
    reload(Side::Available);
    reload(Side::Chosen);
}

void PXSelectSearchWindowController::addCompany()
{
    m_lists.addCompany();
    // A move changes both sides, so refilling one table would leave the other with rows that no
    // longer match m_lists.
    reloadTables();
}

void PXSelectSearchWindowController::removeCompany()
{
    m_lists.removeCompany();
    reloadTables();
}

void PXSelectSearchWindowController::copyrightSearch()
{
    m_lists.copyrightSearch(m_companySearchField->text());
    reload(Side::Available);
}

void PXSelectSearchWindowController::search()
{
    // The names are copied out while the window still exists. With none chosen the alert is shown
    // and the window stays open.
    const QStringList names = m_lists.chosenNames();
    if (names.isEmpty()) {
        dialogs().runAlert({QStringLiteral("선택된 저작권사가 없습니다."), {}, platform::ui::AlertStyle::Critical,
                            {QStringLiteral("확인")}},
                           this);
        return;
    }
    // A local copy, because the queued call below may run after this window is gone.
    PXSelectSearchWindowControllerDelegate* delegate = m_delegate;
    dialogs().stopModal(this, platform::ui::kModalResponseOK);
    close();
    if (!delegate)
        return;
    // After the window's modal run has unwound, not from inside it; a delegate that
    // is an object and goes away first is not called.
    QPointer<QObject> guard = dynamic_cast<QObject*>(delegate);
    // An empty guard alone cannot tell a delegate that is not a QObject from one that was
    // destroyed. Not a QObject: guarded is false and the call is made. Still alive: guarded is
    // true, guard is set and the call is made. Destroyed meanwhile: guarded is true, guard is null
    // and the call is skipped.
    const bool guarded = !guard.isNull();
    // Queued on qApp rather than on this window, whose destruction would discard the call.
    QMetaObject::invokeMethod(
        qApp,
        [delegate, names, guard, guarded] {
            if (!guarded || guard)
                delegate->selectSearchConfirm(names);
        },
        Qt::QueuedConnection);
}

void PXSelectSearchWindowController::cancel()
{
    // No names are sent here: the delegate is called from search alone.
    close();
}

int agent::runSelectSearch(QWidget* parent, PXSelectSearchWindowControllerDelegate* delegate)
{
    // The empty path selects the checklist from the settings. The window lives on the stack for
    // the length of the modal run; the return value is the modal response, and the names reach the
    // delegate separately.
    PXSelectSearchWindowController window(QString(), parent);
    window.setDelegate(delegate);
    return dialogs().runModalWindow(&window);
}
