/*
 * A list of names with a tick each, shown either as one checkable name column or as a tick column
 * beside the names. Ticks set through the view's setData, a header click or setAllTicked all pass
 * through setTicked, which is where onTickChanged is called. Filling the list with setNames goes
 * around that path and makes no such call.
 */
#include "platform/ui/CheckListModel.h"

namespace platform::ui {

namespace {
using Column = ListTableModel<CheckItem>::Column;

QList<Column> columnsFor(CheckListModel::Layout layout, const QString& tickTitle, const QString& nameTitle)
{
    auto name = [](const CheckItem& i) { return QVariant(i.name); };
    auto checked = [](const CheckItem& i) { return i.ticked; };
    auto tickValue = [](const CheckItem& i) { return QVariant(i.ticked ? 1 : 0); };
    // setData below sets ticks, so that every change is reported; the column only
    // has to be checkable.
    auto setChecked = [](CheckItem&, bool) {};
    if (layout == CheckListModel::Layout::NameWithCheckBox) {
        Column c{nameTitle, name};
        c.checked = checked;
        c.setChecked = setChecked;
        return {c};
    }
    // The tick column gives no text, only its check state; the 1 or 0 is supplied separately.
    Column tick{tickTitle, [](const CheckItem&) { return QVariant(); }, tickValue};
    tick.checked = checked;
    tick.setChecked = setChecked;
    return {tick, Column{nameTitle, name}};
}
} // namespace

CheckListModel::CheckListModel(Layout layout, const QString& tickTitle, const QString& nameTitle, QObject* parent)
    : ListTableModel<CheckItem>(columnsFor(layout, tickTitle, nameTitle), parent)
{
}

void CheckListModel::setNames(const QStringList& names, bool ticked)
{
    QList<CheckItem> items;
    items.reserve(names.size());
    for (const QString& n : names)
        items.append(CheckItem{n, ticked});
    setRows(std::move(items));
}

QStringList CheckListModel::names() const
{
    QStringList out;
    for (const CheckItem& i : rows())
        out << i.name;
    return out;
}

QStringList CheckListModel::tickedNames() const
{
    QStringList out;
    for (const CheckItem& i : rows()) {
        if (i.ticked)
            out << i.name;
    }
    return out;
}

QList<int> CheckListModel::tickedRows() const
{
    QList<int> out;
    for (int r = 0; r < rows().size(); ++r) {
        if (rows()[r].ticked)
            out << r;
    }
    return out;
}

bool CheckListModel::isTicked(int row) const
{
    return row >= 0 && row < rows().size() && rows()[row].ticked;
}

void CheckListModel::setTicked(int row, bool ticked)
{
    // A row out of range or already in the wanted state ends here, so onTickChanged hears of real
    // changes only.
    if (row < 0 || row >= rows().size() || rows()[row].ticked == ticked)
        return;
    // The row is updated before the callback, so a handler that asks for tickedNames() gets the
    // new state.
    updateRow(row, [ticked](CheckItem& i) { i.ticked = ticked; });
    if (onTickChanged)
        onTickChanged(row, ticked);
}

void CheckListModel::setAllTicked(bool ticked)
{
    for (int r = 0; r < rows().size(); ++r)
        setTicked(r, ticked);
}

bool CheckListModel::headerClicked(int section)
{
    if (!m_headerToggle || section != tickColumn())
        return false;
    // A mixed list becomes fully ticked, and only a fully ticked one is cleared. An empty list
    // changes nothing, yet the click still counts as handled.
    const bool anyUnticked = std::any_of(rows().begin(), rows().end(), [](const CheckItem& i) { return !i.ticked; });
    setAllTicked(anyUnticked);
    return true;
}

bool CheckListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != tickColumn()
        || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return ListTableModel<CheckItem>::setData(index, value, role);
    // Only the value of Qt::Checked (2) ticks the row; a partial state, or a plain true that
    // converts to 1, unticks it.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

} // namespace platform::ui
