#pragma once
// The one ordering of table values, shared by the table sorts and every sortable
// column of the console: case is ignored, runs of decimal digits compare by their
// numeric value (a2 before a10), everything else compares by UTF-16 code unit,
// without normalisation.
#include <QStringView>
#include <compare>

std::weak_ordering compareSortValues(QStringView a, QStringView b) noexcept;

// The same with case kept: runs of digits compare by value, everything else by UTF-16
// code unit ("B" before "a"); the order of file names listed by path.
std::weak_ordering compareNumericText(QStringView a, QStringView b) noexcept;
