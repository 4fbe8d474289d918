// Number texts against the C library's own conversions in the "C" locale, and the
// same answers whatever locale the process runs in.
#include "console/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

using numbertext::decimalPrefix;
using numbertext::fixed;
using numbertext::money;

TEST(NumberText, DecimalPrefixReadsWhatStrtodReads)
{
    const char* const cases[] = {"", "-", "abc", "12", "  12", "\t-3.5x", "+7", "1,500", "1500", ".5", "5.",
                                 "-.25e2", "1e", "1e+", "2E3kg", "0x10", "  - 4", "007", "1.2.3", "99999999999999999999",
                                 "1e400", "-1e400", "3e-2"};
    std::setlocale(LC_NUMERIC, "C");
    for (const char* c : cases) {
        char* end = nullptr;
        const double expected = std::strtod(c, &end);
        // strtod also reads hexadecimal and "inf"; the prefix reader reads decimal only.
        if (QByteArray(c).contains("0x")) {
            EXPECT_EQ(decimalPrefix(QString::fromLatin1(c)), 0.0) << c;
            continue;
        }
        EXPECT_EQ(decimalPrefix(QString::fromLatin1(c)), expected) << c;
    }
    EXPECT_EQ(decimalPrefix(u"12원"), 12.0);
    EXPECT_EQ(decimalPrefix(u"원12"), 0.0);
}

TEST(NumberText, FixedAndMoneyMatchPrintfInTheCLocale)
{
    const double values[] = {0, 0.5, 1.5, 2.5, -0.5, -2.5, 0.05, 0.15, 0.25, 12.345, -12.345, 1e15, 999.5,
                             1234567.4, -123456, 66.66666, 100, 1.0 / 3};
    std::setlocale(LC_NUMERIC, "C");
    for (double v : values) {
        for (int decimals : {0, 1, 2}) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
            EXPECT_EQ(fixed(v, decimals).toStdString(), buffer) << v << " " << decimals;
        }
    }
    struct Case {
        double value;
        const char* text;
    };
    const Case money_cases[] = {{0, "0"},         {999, "999"},         {1000, "1,000"},      {1234567, "1,234,567"},
                                {-123456, "-123,456"}, {-1000, "-1,000"}, {-999, "-999"},      {1500.5, "1,500"},
                                {2500.5, "2,500"}, {1e9, "1,000,000,000"}, {0.4, "0"}};
    for (const Case& c : money_cases)
        EXPECT_EQ(money(c.value).toStdString(), c.text) << c.value;
    EXPECT_EQ(money(decimalPrefix(u"1,500")), QStringLiteral("1"));
    EXPECT_EQ(money(decimalPrefix(QStringLiteral("1,500").remove(u','))), QStringLiteral("1,500"));
}

TEST(NumberText, ALocaleWithADecimalCommaChangesNothing)
{
    const char* locales[] = {"de_DE.UTF-8", "ko_KR.UTF-8", "fr_FR.UTF-8"};
    for (const char* name : locales) {
        if (!std::setlocale(LC_ALL, name))
            continue;
        EXPECT_EQ(fixed(1234.5678, 2), QStringLiteral("1234.57")) << name;
        EXPECT_EQ(money(-1234567.6), QStringLiteral("-1,234,568")) << name;
        EXPECT_EQ(decimalPrefix(u"3.25"), 3.25) << name;
        EXPECT_EQ(decimalPrefix(u"3,25"), 3.0) << name;
    }
    std::setlocale(LC_ALL, "C");
}

} // namespace
