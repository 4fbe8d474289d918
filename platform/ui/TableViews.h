#pragma once
// How the tables of the windows wire their headers to the list-backed models.
class QTableView;

namespace platform::ui {

class CheckListModel;

// A list of records: read-only, whole rows selected (several at a time), no row
// header, rows of one fixed height, one line per cell.
void readOnlyRows(QTableView* view);
// A header click sorts by that column (the model reorders its list), toggling the
// order on a second click; nothing is sorted until the first click.
void sortOnHeaderClick(QTableView* view);
// A click on the tick column's header toggles every tick of `model` (its header
// toggle must be on).
void toggleTicksOnHeaderClick(QTableView* view, CheckListModel* model);

} // namespace platform::ui
