/*
 * Decides the save button's title and the rows it saves from plain counts and row numbers.
 */
#include "console/ExitSaveList.h"

#include <algorithm>
#include <numeric>

namespace exitsave {

QString initialSaveTitle(int itemCount)
{
    return itemCount == 1 ? QStringLiteral("저장") : QStringLiteral("모두 저장");
}

QString saveTitleAfterSelection(int itemCount, int selectedCount)
{
    if (itemCount == 1)
        return QStringLiteral("저장");
    return selectedCount > 0 ? QStringLiteral("선택항목 저장") : QStringLiteral("모두 저장");
}

QList<int> rowsToSave(int itemCount, QList<int> selectedRows)
{
    // Invalid rows and repeats must go before the size test below; unique needs the sort. With 4
    // items, {2, 0, 2, 9} becomes {0, 2}.
    selectedRows.erase(std::remove_if(selectedRows.begin(), selectedRows.end(),
                                      [itemCount](int r) { return r < 0 || r >= itemCount; }),
                       selectedRows.end());
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    if (!selectedRows.isEmpty() && selectedRows.size() < itemCount)
        return selectedRows;
    // Reached when no valid row is selected or when all are.
    QList<int> all(itemCount);
    std::iota(all.begin(), all.end(), 0);
    return all;
}

} // namespace exitsave
