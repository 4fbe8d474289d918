// Number texts against the C library's own conversions in the "C" locale, and the
// same answers whatever locale the process runs in.
#include "console/NumberText.h"
#include "data/ResultRows.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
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

// Numbers beyond a double's range at either end read as strtod reads them: too small
// gives 0 (with its sign) or the denormal, too large gives infinity; a page never shows
// "inf" or "nan" for a tiny price.
TEST(NumberText, NumbersOutOfRangeReadAsStrtodReadsThem)
{
    const QByteArray zeros400(400, '0');
    const QByteArray cases[] = {"1e-999", "-1e-999", "4.5e-330", "2e-324", "3e-324", "1e-310", "-2.5e-315",
                                "0." + zeros400 + "1", "-0." + zeros400 + "1", "100000e-330", "0.00001e-320",
                                "1e-99999999999999999999", "0e-999", "0.0001e310", "1" + zeros400, "1e309",
                                "-1e400", "1e99999999999999999999", "0." + zeros400 + "1e401", "  4.5e-330원"};
    std::setlocale(LC_NUMERIC, "C");
    for (const QByteArray& c : cases) {
        const double expected = std::strtod(c.constData(), nullptr);
        const double got = decimalPrefix(QString::fromUtf8(c));
        EXPECT_EQ(got, expected) << c.constData();
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << c.constData();
    }
    for (const QByteArray& tiny : {QByteArray("1e-999"), QByteArray("4.5e-330"), "0." + zeros400 + "1"}) {
        EXPECT_EQ(money(decimalPrefix(QString::fromLatin1(tiny))), QStringLiteral("0")) << tiny.constData();
        EXPECT_EQ(fixed(decimalPrefix(QString::fromLatin1(tiny)) * 0, 2), QStringLiteral("0.00")) << tiny.constData();
    }
}

// Prices and counts skip the same leading blanks: any Unicode space (the ideographic
// space U+3000 of a Korean keyboard too), and nothing that is not a space.
TEST(NumberText, DecimalAndIntegerReadersSkipTheSameBlanks)
{
    struct Case {
        const char16_t* text;
        int number; // what both readers read
    };
    const Case cases[] = {
        {u" 3", 3},           {u"\t\n3", 3},         {u"\u30003", 3},     {u"\u3000\u3000-3", -3},
        {u"\u00a03", 3},      {u"\u20033", 3},        {u"\u2028 3", 3},     {u"\u3000 \t+3", 3},
        {u"\u200b3", 0},      {u"\ufeff3", 0},        {u"\u3000", 0},       {u"\u3000x3", 0},
        {u"\u30003\u30004", 3},
    };
    for (const Case& c : cases) {
        const QString text = QStringView(c.text).toString(); // keeps a leading U+FEFF
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(decimalPrefix(text), double(c.number));
        EXPECT_EQ(resultrows::intValue(text), c.number);
        EXPECT_EQ(money(decimalPrefix(text)), QString::number(c.number));
    }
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

// The same texts in a Korean and a German locale built for the test (the machine may
// have none installed), against the C locale's.
TEST(NumberText, CompiledKoreanAndGermanLocalesGiveTheCLocalesTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList built;
    for (const char* name : {"ko_KR", "de_DE"}) {
        const int status = QProcess::execute(QStringLiteral("localedef"),
                                             {QStringLiteral("-i"), QLatin1String(name), QStringLiteral("-f"),
                                              QStringLiteral("UTF-8"), dir.filePath(QLatin1String(name) + QStringLiteral(".UTF-8"))});
        if (status == 0)
            built << QLatin1String(name) + QStringLiteral(".UTF-8");
    }
    if (built.isEmpty())
        GTEST_SKIP() << "localedef cannot build locales here";
    const QByteArray oldPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    const double values[] = {-2.5, 0.5, 1.5, 1234567.89, -0.004, 999.5};
    const char* texts[] = {"1,500", " -3.75e1x", "-", ".5", "12원"};
    std::setlocale(LC_ALL, "C");
    QStringList expected;
    for (double v : values)
        expected << fixed(v, 0) << fixed(v, 1) << fixed(v, 2) << money(v);
    for (const char* t : texts)
        expected << QString::number(decimalPrefix(QString::fromUtf8(t)), 'g', 17);
    for (const QString& name : built) {
        ASSERT_NE(std::setlocale(LC_ALL, name.toLatin1().constData()), nullptr) << name.toStdString();
        QStringList got;
        for (double v : values)
            got << fixed(v, 0) << fixed(v, 1) << fixed(v, 2) << money(v);
        for (const char* t : texts)
            got << QString::number(decimalPrefix(QString::fromUtf8(t)), 'g', 17);
        EXPECT_EQ(got, expected) << name.toStdString();
        if (name.startsWith(u"de")) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
            EXPECT_STREQ(buffer, "1,5"); // the C library's own text does follow the locale
        }
    }
    std::setlocale(LC_ALL, "C");
    if (oldPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldPath);
    EXPECT_EQ(money(-0.5), QStringLiteral("-0")); // printf's "%.0f" keeps the sign of a negative half
    EXPECT_EQ(fixed(0.125, 2), QStringLiteral("0.12"));  // ties to even, as printf
    EXPECT_EQ(fixed(0.375, 2), QStringLiteral("0.38"));
}

TEST(NumberText, WholeNumberEntries)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {{"", true},    {"12", true},  {"-3", true},   {"  7", true},  {"+4", true},
                          {"0012", true}, {"12a", false}, {"1.5", false}, {"-", false},  {"3 ", false},
                          {" ", false},  {"1,000", false}, {"١٢", false}, {"99999999999999999999", true}};
    for (const Case& c : cases)
        EXPECT_EQ(numbertext::isPartialIntegerValid(QString::fromUtf8(c.text)), c.valid) << c.text;
}

} // namespace
