#include "platform/ui/TableViews.h"

#include "platform/ui/CheckListModel.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

namespace platform::ui {

void readOnlyRows(QTableView* view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->verticalHeader()->hide();
    // Every row one height: an interactive row header keeps an entry per row, which
    // makes a reset of a million rows take a fifth of a second on the GUI thread.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setWordWrap(false);
}

void sortOnHeaderClick(QTableView* view)
{
    // No indicator yet: enabling sorting then sorts nothing (column -1).
    view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
}

void toggleTicksOnHeaderClick(QTableView* view, CheckListModel* model)
{
    QHeaderView* header = view->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, model,
                     [model](int section) { model->headerClicked(section); });
}

} // namespace platform::ui
