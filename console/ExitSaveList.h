#pragma once
// The quit-time sheet's rules: the title of its save button and which documents a
// press of it saves.
#include <QList>
#include <QString>

namespace exitsave {

// When the sheet opens: "저장" for exactly one document, else "모두 저장".
QString initialSaveTitle(int itemCount);
// After the selection changed: unchanged ("저장") for exactly one document; otherwise
// "선택항목 저장" while any row is selected and "모두 저장" when none is.
QString saveTitleAfterSelection(int itemCount, int selectedCount);
// The rows to save: the selected ones when some but not all are selected, otherwise
// every row; in row order.
QList<int> rowsToSave(int itemCount, QList<int> selectedRows);

} // namespace exitsave
