#include "console/NumberText.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace numbertext {

double decimalPrefix(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // The same blanks the count reader skips (any Unicode space, U+3000 too), so a
    // price and a count typed alike read alike.
    while (i < n && text[i].isSpace())
        ++i;
    // The longest prefix that forms a number: [sign] digits [. digits] [e [sign] digits].
    QByteArray number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number += char(text[i++].unicode());
    const auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    qsizetype digits = 0;
    qsizetype wholeDigits = 0;
    qsizetype firstNonZero = -1; // among all digits of the mantissa
    const auto takeDigit = [&] {
        if (firstNonZero < 0 && text[i] != u'0')
            firstNonZero = digits;
        number += char(text[i++].unicode());
        ++digits;
    };
    while (isDigit(i)) {
        takeDigit();
        ++wholeDigits;
    }
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        while (isDigit(i))
            takeDigit();
    }
    if (digits == 0)
        return 0;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype k = i + 1;
        const bool negativeExponent = k < n && text[k] == u'-';
        if (k < n && (text[k] == u'+' || text[k] == u'-'))
            ++k;
        if (isDigit(k)) {
            number += 'e';
            for (qsizetype m = i + 1; m < k; ++m)
                number += char(text[m].unicode());
            while (isDigit(k)) {
                exponent = std::min<std::int64_t>(exponent * 10 + (text[k].unicode() - u'0'), 1'000'000'000);
                number += char(text[k++].unicode());
            }
            if (negativeExponent)
                exponent = -exponent;
        }
    }
    const char* first = number.constData();
    if (*first == '+')
        ++first; // from_chars takes no plus sign
    double value = 0;
    const auto [end, error] = std::from_chars(first, number.constData() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // Out of range either way: the first significant digit's power of ten tells
        // a number too large (infinity) from one too small (zero), as strtod reads them.
        const bool negative = number.startsWith('-');
        const std::int64_t order = wholeDigits - 1 - firstNonZero + exponent;
        if (order < 0)
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return value;
}

QString fixed(double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QString();
    return QString::fromLatin1(buffer, end - buffer);
}

QString money(double value)
{
    const QString whole = fixed(value, 0);
    const bool negative = whole.startsWith(u'-');
    const QString digits = negative ? whole.mid(1) : whole;
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    for (qsizetype k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += u',';
        out += digits[k];
    }
    return negative ? u'-' + out : out;
}

bool isPartialIntegerValid(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (n == 0)
        return true;
    while (i < n && text[i].isSpace())
        ++i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digitsFrom = i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i > digitsFrom && i == n;
}

} // namespace numbertext
