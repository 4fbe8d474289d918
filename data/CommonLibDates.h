#pragma once
// The text forms of a moment behind CommonLib's date operations, apart so that they
// can be checked for any moment (a file's creation time cannot be chosen).
#include <QDateTime>
#include <QString>

namespace commonlib {

// "%d%.2d%.2d%.2d%.2d%.2d": getToday.
QString todayText(const QDateTime& when);
// "%d%.2d%.2d_%.2d%.2d%.2d": getFileCreateDate and getFileAccessDate.
QString fileDateText(const QDateTime& when);
// "%d-%2d-%2d %.2d:%.2d:%.2d" (month and day padded with a space): getFileCreateDate2.
QString paddedFileDateText(const QDateTime& when);

} // namespace commonlib
