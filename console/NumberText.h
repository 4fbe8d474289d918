#pragma once
// Numbers read from and written into the console's tables and pages, the same in every
// locale: the C library's conversions follow the process locale (a Korean or German
// locale would change the decimal point), these never do.
#include <QString>
#include <QStringView>

#include <cstdint>

namespace numbertext {

// The number at the start of `text` as a text-to-double conversion reads it: leading
// blanks skipped (any Unicode space, as the count reader skips them), an optional
// sign, digits with at most one decimal point and an optional exponent; reading stops
// at the first character that cannot continue the number. No number at all (an empty
// text, "-", "abc") gives 0. "1,500" gives 1. A number too large reads as infinity;
// one too small for a double reads as 0 (or the denormal it rounds to), never inf.
double decimalPrefix(QStringView text);

// `value` with exactly `decimals` digits after the point ("%.0f", "%.1f", "%.2f"),
// rounded as printf rounds; a point, never a comma.
QString fixed(double value, int decimals);

// Money text: "%.0f", then "," between groups of three digits counted from the right,
// a minus sign kept in front of the first group: 1234567 -> "1,234,567", -123456 ->
// "-123,456", 999 -> "999".
QString money(double value);

// What the whole-number field takes while it is edited: the empty text, or a text that
// reads whole as one integer (leading white space and one sign allowed, digits, nothing
// after them): "", "12", " -3" yes; "12a", "1.5", "-", "3 " no.
bool isPartialIntegerValid(QStringView text);

// Sums and differences of counts in 64 bits, so thousands of PCs never overflow.
inline std::int64_t sum(std::int64_t a, std::int64_t b) { return a + b; }

} // namespace numbertext
