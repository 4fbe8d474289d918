#include "data/SortCompare.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

int sign(std::weak_ordering o)
{
    return o < 0 ? -1 : (o > 0 ? 1 : 0);
}

} // namespace

TEST(SortCompare, OrdersByNumberCaseAndCodeUnit)
{
    struct Case { const char16_t* a; const char16_t* b; int expected; };
    const Case cases[] = {
        {u"a2", u"a10", -1},
        {u"9", u"10", -1},
        {u"A", u"b", -1},
        {u"a", u"B", -1},
        {u"Adobe", u"aDOBE", 0},
        {u"", u"", 0},
        {u"", u"a", -1},
        {u"abc", u"ab", 1},
        {u"9", u"A", -1},                 // a digit sorts before a letter
        {u"x007", u"x7", 0},              // leading zeros carry no value
        {u"x007y", u"x7z", -1},           // ... and comparison goes on after the run
        {u"v1.10", u"v1.9", 1},
        {u"0", u"00", 0},
        // Digit runs far beyond 64 bits compare by value, without overflow.
        {u"n123456789012345678901234567890", u"n123456789012345678901234567891", -1},
        {u"n99999999999999999999", u"n100000000000000000000", -1},
        {u"n000000000000000000000000000001", u"n2", -1},
        {u"_", u"a", -1},                 // case folding goes towards lower case
        {u"가", u"나", -1},               // otherwise by code unit
        {u"É", u"é", 0},                  // case ignored beyond ASCII
        {u"e\u0301", u"é", -1},          // no normalisation: 'e' < 'é'
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        EXPECT_EQ(sign(compareSortValues(a, b)), c.expected) << a.toStdString() << " vs " << b.toStdString();
        EXPECT_EQ(sign(compareSortValues(b, a)), -c.expected) << b.toStdString() << " vs " << a.toStdString();
    }
}
