#pragma once
// The file pane's rules that need no widget: what each list holds, which rows a
// context-menu command acts on and how the menu's items are set before it opens.
#include <QList>
#include <QString>
#include <QStringList>

namespace filepane {

enum class List { HRF, TLS, RST };

// "hrf", "tls" or "rst".
QString extensionOf(List list);
// The folder of the list, from the settings object.
QString folderOf(List list);

// "<folder>/<name>" of every entry of `folder` whose lower-cased extension is
// `extension` (X.HRF counts), sorted by path with digit runs compared by value (a name
// ending in 2 before the same name ending in 10). Names that are not UTF-8 are listed
// too, their bytes kept (platform/NativeName). A folder that cannot be listed gives
// an empty list.
QStringList listFolder(const QString& folder, const QString& extension);
// The order of listFolder.
bool pathLess(const QString& a, const QString& b);

// The list a right-click opened the menu for: the HRF list when its clicked row is a
// row, otherwise the RST list.
List rightClickedList(int hrfClickedRow);
// The rows a command acts on: the whole selection when the clicked row is part of it,
// otherwise the clicked row alone; none when the click hit no row. In row order.
QList<int> rowsToActOn(int clickedRow, QList<int> selectedRows);

enum class MenuItem { Open, Remove, ShowInFinder, Merge, Reload };
struct MenuItemState {
    bool enabled = false;
    // Sends its command to the pane; an item without target does nothing.
    bool targeted = false;
};
// How `item` is set before the menu opens over `list` with `selectedCount` selected rows.
MenuItemState menuItemState(List list, MenuItem item, int selectedCount, bool merging);

} // namespace filepane
