#pragma once
// The investigation result's two spreadsheet exports: every installation grouped by
// software or by PC, as the HTML fragment spreadsheet programs open. The builders read
// a snapshot of the three tables (copies the form takes on the GUI thread), so they
// run on a worker while the investigator goes on editing.
#include "data/HtmlExport.h"
#include "data/Table.h"

#include <QDateTime>
#include <QString>

namespace rstexport {

// What an export reads: copies of "#SWLIST", "#USERINFO" and "#PCHISTORY".
struct Snapshot {
    TableMulti software;
    TableMulti users;
    TableMulti history;
};

// The proposed file name (without extension): "SW별 설치내역_<time>_mac" or
// "PC별 설치내역_<time>_mac", the time as "yyyy년MM월dd일HH시mm분ss초".
QString proposedName(bool byPC, const QDateTime& when);

// By software: a section per software row not of kind "99", in table order, listing
// the history rows of that software (SW_ID and ID compared as integers) in history
// order with their users' names (looked up by ID text).
HtmlExport bySoftware(const Snapshot& tables);

// By PC: a section per user row, in table order, listing that user's history rows
// (USER_ID compared as text) in ascending order of SW_ID as integers, history order
// among equal ones, with their software's names (looked up by ID text).
HtmlExport byPC(const Snapshot& tables);

// The same files written as they are built (HtmlExport::save's bytes and outcomes),
// without the whole text held at once.
bool saveBySoftware(const Snapshot& tables, const QString& path, QString* error = nullptr);
bool saveByPC(const Snapshot& tables, const QString& path, QString* error = nullptr);

} // namespace rstexport
