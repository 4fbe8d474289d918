#pragma once
// Writing an investigation result from a merged list: the ticked software rows with
// their history rows, all users, and the licensed count of each row. A pure function
// of the tables and the ticks, so it runs on a worker over copies of the tables.
#include <QHash>
#include <QString>

#include <memory>

class FileRST;
class TableMulti;

namespace resultwriter {

// An operating-system row: its ETC is "OS" or its PRODUCT contains "Mac OS". A merged
// list's ETC holds the raw company of the per-PC row, so the product name is what
// finds the operating-system row there.
bool isOperatingSystemRow(const QString& etc, const QString& product);

// The licensed count a written row starts with: every install for a row of type 2 or
// without a type ("-"), none for any other type ("0", "상용", "폰트", ...).
QString rightCount(const QString& swType, const QString& installCount);

// Whether any row is ticked.
bool anyTicked(const QHash<QString, bool>& ticks);

// The investigation result of the merged list's tables: every user row, each software
// row whose ID is ticked (in table order, hidden rows included) with RIGHT_CNT added,
// and the history rows of those rows. An operating-system row's RIGHT_CNT becomes the
// number of its history rows on brand PCs (PC_KINDS "0") when there are any. The
// history is walked once. "#HEADER" and "#BASEINFO" stay empty. Null when nothing is
// ticked.
std::unique_ptr<FileRST> write(const TableMulti& users, const TableMulti& software, const TableMulti& history,
                               const QHash<QString, bool>& ticks);

} // namespace resultwriter
