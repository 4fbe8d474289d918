/*
 * Tests the owning list and map, the byte string with its tokenizers and helpers, and the
 * conversions between UTF-8 and UTF-16. The containers take over heap objects passed to them; a
 * test item writes its tag to a log when it is destroyed, which makes ownership visible as an
 * ordered list of strings. The string tests separate a string without a buffer from one with an
 * empty buffer, because comparisons and pointer conversions treat them differently. Many checks
 * pin edge behaviour that callers may rely on, such as growth steps, truncation and results for
 * null.
 */
#include "docfonts/KString.h"
#include "docfonts/StlContainer.h"
#include "docfonts/WString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nsHWP;

namespace {

// An item that records its own destruction.
struct Tracked : StlObject {
    Tracked(uint32_t id, const char* key, std::vector<std::string>* log, std::string tag)
        : m_log(log), m_tag(std::move(tag))
    {
        m_fnSetID(id);
        m_fnSetKey(key);
    }
    ~Tracked() override { m_log->push_back(m_tag); }
    std::vector<std::string>* m_log;
    std::string m_tag;
};

std::string tagOf(StlObject* o)
{
    // The downcast holds because every object the tests put into a container is a Tracked.
    return o ? static_cast<Tracked*>(o)->m_tag : "null";
}

// Shows a missing buffer as "<null>", apart from an empty text, and takes the length from the
// string so that zero bytes inside it are kept.
std::string shown(const KString& s)
{
    const char* p = s;
    return p ? std::string(p, s.m_fnGetLength()) : "<null>";
}

} // namespace

// Follows one list through insertion, refusal, lookup, removal and reversal, with the log showing
// when each item dies. A push takes ownership even when it returns false, so the caller must not
// touch or delete the object afterwards.
TEST(StlList, OwnsWhatItHolds)
{
    std::vector<std::string> gone;
    {
        StlList list;
        EXPECT_TRUE(list.m_fnPushBack(new Tracked(1, "a", &gone, "A")));
        EXPECT_TRUE(list.m_fnPushBack(new Tracked(0, "b", &gone, "B")));
        EXPECT_TRUE(list.m_fnPushFront(new Tracked(2, nullptr, &gone, "C")));
        // Refused duplicates are destroyed at once: by id when set, else by key.
        EXPECT_FALSE(list.m_fnPushBack(new Tracked(1, "zzz", &gone, "dupId"), true));
        EXPECT_FALSE(list.m_fnPushFront(new Tracked(0, "b", &gone, "dupKey"), true));
        // With neither id nor key there is nothing to compare, so the duplicate check lets the
        // item in.
        EXPECT_TRUE(list.m_fnPushBack(new Tracked(0, nullptr, &gone, "noIdNoKey"), true));
        EXPECT_EQ(gone, (std::vector<std::string>{"dupId", "dupKey"}));
        // The list is C A B noIdNoKey at this point; index 1 puts D before A.
        EXPECT_TRUE(list.m_fnInsertIndex(new Tracked(3, "d", &gone, "D"), 1));
        EXPECT_TRUE(list.m_fnInsertIndex(new Tracked(4, "e", &gone, "E"), 99));   // past the end: appended
        ASSERT_EQ(list.m_fnGetSize(), 6u);

        std::string order;
        // A default-constructed iterator starts at the first item on its first use.
        Iterator it;
        while (StlObject* o = list.m_fnGetNext(it))
            order += tagOf(o) + " ";
        EXPECT_EQ(order, "C D A B noIdNoKey E ");
        EXPECT_EQ(list.m_fnGetNext(it), nullptr);   // stays at the end

        EXPECT_EQ(tagOf(list.m_fnFindNode(3u)), "D");
        EXPECT_EQ(tagOf(list.m_fnFindNode("b")), "B");
        EXPECT_EQ(list.m_fnFindNode(static_cast<const char*>(nullptr)), nullptr);
        // Index access, forwards and backwards, stays right after changes.
        EXPECT_EQ(tagOf(list.m_fnGetIndex(0)), "C");
        EXPECT_EQ(tagOf(list.m_fnGetIndex(4)), "noIdNoKey");
        EXPECT_EQ(tagOf(list.m_fnGetIndex(2)), "A");
        EXPECT_EQ(list.m_fnGetIndex(6), nullptr);
        EXPECT_TRUE(list.m_fnDelNode(3u));
        // With D gone the list is C A B noIdNoKey E, so index 2 moves from A to B. A position
        // remembered from the earlier index calls must not survive the removal.
        EXPECT_EQ(tagOf(list.m_fnGetIndex(2)), "B");
        EXPECT_TRUE(list.m_fnDelNode("a"));
        EXPECT_FALSE(list.m_fnDelNode("a"));
        EXPECT_TRUE(list.m_fnDelHead());
        EXPECT_TRUE(list.m_fnDelTail());
        EXPECT_EQ(tagOf(list.m_fnGetIndex(0)), "B");
        // Removal destroys the item at once, in the order of the calls: D by id, A by key, then
        // head C and tail E.
        EXPECT_EQ(gone, (std::vector<std::string>{"dupId", "dupKey", "D", "A", "C", "E"}));
        list.m_fnPushBack(new Tracked(9, "z", &gone, "Z"));
        // B noIdNoKey Z turns into Z noIdNoKey B.
        list.m_fnReverse();
        auto it2 = list.m_fnBegin();
        EXPECT_EQ(tagOf(list.m_fnNext(it2)), "Z");
        EXPECT_EQ(tagOf(list.m_fnNext(it2)), "noIdNoKey");
        EXPECT_EQ(tagOf(list.m_fnNext(it2)), "B");
        EXPECT_TRUE(list.m_fnIsEnd(it2));
        EXPECT_EQ(list.m_fnNext(it2), nullptr);
    }
    // Six were logged before the scope ended; B, noIdNoKey and Z were still in the list and follow
    // with its destructor.
    EXPECT_EQ(gone.size(), 9u);   // the rest went with the list
}

TEST(StlList, SortIsStable)
{
    std::vector<std::string> gone;
    StlList list;
    // Ids 2 and 1 appear twice, which works because the duplicate check is off unless asked for.
    // The tags tell equal ids apart.
    for (auto [id, tag] : {std::pair{2u, "b1"}, {1u, "a1"}, {2u, "b2"}, {1u, "a2"}, {0u, "z"}})
        list.m_fnPushBack(new Tracked(id, nullptr, &gone, tag));
    // Without a comparison function the order stays as it was, so b1 is still first.
    list.m_fnSort(nullptr);
    EXPECT_EQ(tagOf(list.m_fnGetIndex(0)), "b1");
    list.m_fnSort([](const StlObject* a, const StlObject* b) { return a->m_fnGetID() < b->m_fnGetID(); });
    std::string order;
    for (unsigned i = 0; i < list.m_fnGetSize(); ++i)
        order += tagOf(list.m_fnGetIndex(i)) + " ";
    EXPECT_EQ(order, "z a1 a2 b1 b2 ");
    // Clearing destroys the items and leaves a usable empty list, on which removing the head just
    // returns false.
    list.m_fnClear();
    EXPECT_EQ(list.m_fnGetSize(), 0u);
    EXPECT_FALSE(list.m_fnDelHead());
    EXPECT_EQ(gone.size(), 5u);
}

// Covers the string-keyed and the integer-keyed side of one map, which have separate sizes,
// iterators and indexes. A refused insert destroys the new object and keeps the old one.
TEST(StlMap, KeysAreUniqueAndOrderedAsBytes)
{
    std::vector<std::string> gone;
    {
        StlMap map;
        // Bytes are compared as unsigned: capitals come before small letters, a prefix before the
        // longer name, and 0xEB after all ASCII. As signed chars the last key would come first.
        for (const char* k : {"arial", "Arial-Bold", "Zapf", "Arial", "\xEB\xB0\x94", "Ar"})
            EXPECT_TRUE(map.m_fnSetMap(k, new Tracked(0, k, &gone, k)));
        EXPECT_FALSE(map.m_fnSetMap("Arial", new Tracked(0, "Arial", &gone, "second")));
        // A null key cannot be stored, but the object has been handed over all the same and is
        // destroyed.
        EXPECT_FALSE(map.m_fnSetMap(static_cast<const char*>(nullptr), new Tracked(0, nullptr, &gone, "nullKey")));
        EXPECT_EQ(gone, (std::vector<std::string>{"second", "nullKey"}));
        EXPECT_EQ(tagOf(map.m_fnFindMap("Arial")), "Arial");   // the first stays
        EXPECT_EQ(map.m_fnFindMap(static_cast<const char*>(nullptr)), nullptr);

        std::string order;
        Iterator it;
        while (StlObject* o = map.m_fnGetNextS(it))
            order += tagOf(o) + "|";
        EXPECT_EQ(order, "Ar|Arial|Arial-Bold|Zapf|arial|\xEB\xB0\x94|");
        ASSERT_EQ(map.m_fnGetSizeStr(), 6u);
        EXPECT_EQ(map.m_fnGetIndexS(6), nullptr);
        EXPECT_EQ(tagOf(map.m_fnGetIndexS(5)), "\xEB\xB0\x94");
        EXPECT_EQ(tagOf(map.m_fnGetIndexS(1)), "Arial");
        EXPECT_TRUE(map.m_fnDelMap("Ar"));
        EXPECT_FALSE(map.m_fnDelMap("Ar"));
        EXPECT_EQ(tagOf(map.m_fnGetIndexS(1)), "Arial-Bold");   // index follows the change

        auto s = map.m_fnBeginS();
        EXPECT_TRUE(map.m_fnIsEndS(s));   // true while it stands on an object
        // Five names are left after Ar was removed, so five steps move the iterator past the last
        // one.
        for (int i = 0; i < 5; ++i)
            map.m_fnNextS(s);
        EXPECT_FALSE(map.m_fnIsEndS(s));
        EXPECT_EQ(map.m_fnNextS(s), nullptr);

        for (uint32_t id : {30u, 10u, 20u})
            EXPECT_TRUE(map.m_fnSetMap(id, new Tracked(id, nullptr, &gone, std::to_string(id))));
        EXPECT_FALSE(map.m_fnSetMap(10u, new Tracked(10, nullptr, &gone, "dup10")));
        EXPECT_EQ(map.m_fnGetSizeInt(), 3u);
        EXPECT_EQ(tagOf(map.m_fnFindMap(20u)), "20");
        Iterator ii;
        std::string ids;
        while (StlObject* o = map.m_fnGetNextI(ii))
            ids += tagOf(o) + " ";
        EXPECT_EQ(ids, "10 20 30 ");
        EXPECT_EQ(tagOf(map.m_fnGetIndexI(2)), "30");
        EXPECT_EQ(map.m_fnGetIndexI(3), nullptr);
        auto i2 = map.m_fnBeginI();
        EXPECT_EQ(tagOf(map.m_fnNextI(i2)), "10");
        // One step has been taken, so the iterator stands on 20 and the function still answers
        // true.
        EXPECT_TRUE(map.m_fnIsEndI(i2));
        EXPECT_TRUE(map.m_fnDelMap(20u));
        EXPECT_FALSE(map.m_fnDelMap(20u));
    }
    // Two refused names, six stored names, one refused id and three stored ids. Ar and 20 were
    // destroyed earlier by removal and count once each.
    EXPECT_EQ(gone.size(), 2u + 6u + 1u + 3u);

    StlMap empty;
    EXPECT_EQ(empty.m_fnGetIndexS(0), nullptr);
    Iterator none;
    EXPECT_EQ(empty.m_fnGetNextS(none), nullptr);
}

// Each source type has its own text form. Empty and null text both leave the string without a
// buffer, and numbers are written in decimal, doubles with six places.
TEST(KString, ConstructionAndAssignment)
{
    // In the table, -2147483647 - 1 keeps the type int, whereas the literal 2147483648 would be a
    // long and pick another constructor. 1e300 has 308 characters in this notation and loses the
    // last 53.
    struct Case {
        const char* what;
        KString value;
        std::string expected;
    } cases[] = {
        {"empty", KString(), "<null>"},
        {"true", KString(true), "true"},
        {"false", KString(false), "false"},
        {"char", KString('x'), "x"},
        {"unsigned char", KString(static_cast<unsigned char>('y')), "y"},
        {"short", KString(static_cast<short>(-12)), "-12"},
        {"unsigned short", KString(static_cast<unsigned short>(65535)), "65535"},
        {"int", KString(-2147483647 - 1), "-2147483648"},
        {"unsigned", KString(4294967295u), "4294967295"},
        {"long", KString(-9000000000L), "-9000000000"},
        {"unsigned long", KString(18446744073709551615UL), "18446744073709551615"},
        {"double", KString(1.5), "1.500000"},
        {"a huge double is cut at 255 bytes", KString(1e300), std::to_string(1e300).substr(0, 255)},
        {"text", KString("abc"), "abc"},
        {"empty text", KString(""), "<null>"},
        {"null text", KString(static_cast<const char*>(nullptr)), "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(c.value), c.expected) << c.what;

    KString s("abc");
    s = 42;
    EXPECT_EQ(shown(s), "42");
    // The pieces are joined without separators: -1 followed by 2.250000 reads as -12.250000.
    s << 'x' << 7u << "yz" << KString("!") << -1L << 2.25;
    EXPECT_EQ(shown(s), "42x7yz!-12.250000");
    KString copy(s);
    EXPECT_EQ(shown(copy), shown(s));
    const KString& alias = s;
    s = alias;   // self-assignment keeps the text
    EXPECT_EQ(shown(s), "42x7yz!-12.250000");
    // The source lies inside the buffer that is being replaced, so the text must be copied before
    // the old buffer is given up. Skipping three characters drops 42x.
    s = static_cast<const char*>(s) + 3;   // from its own buffer
    EXPECT_EQ(shown(s), "7yz!-12.250000");
    // Appending a string to itself has the same hazard: growing may move the buffer that is also
    // the source.
    s << s;
    EXPECT_EQ(shown(s), "7yz!-12.2500007yz!-12.250000");
    // Assigning empty text drops the buffer, so the pointer is null and not a pointer to "".
    s = "";
    EXPECT_EQ(static_cast<const char*>(s), nullptr);
}

// The string is converted to the type of the other side, so the rule depends on that type.
// Booleans match only the words true and false in any case, numbers are read from the leading
// digits, and text is compared exactly.
TEST(KString, Comparisons)
{
    EXPECT_TRUE(KString("TRUE") == true);
    EXPECT_TRUE(KString("False") == false);
    EXPECT_FALSE(KString("true") == false);
    EXPECT_FALSE(KString("yes") == true);
    EXPECT_TRUE(KString("x") == 'x');
    // A comparison with a character also requires a length of one.
    EXPECT_FALSE(KString("xx") == 'x');
    // 65536 is 0x10000, whose low 16 bits are 0.
    EXPECT_TRUE(KString("65536") == static_cast<short>(0));   // compared as 16 bits
    EXPECT_TRUE(KString("65535") == static_cast<unsigned short>(65535));
    EXPECT_TRUE(KString("-5") == -5);
    EXPECT_TRUE(KString("12abc") == 12);
    EXPECT_TRUE(KString("4294967295") == 4294967295u);
    EXPECT_TRUE(KString("-9000000000") == -9000000000L);
    EXPECT_TRUE(KString("99999999999999999999") == 9223372036854775807L);   // saturates, never undefined
    EXPECT_TRUE(KString("2.5") == 2.5);
    EXPECT_TRUE(KString("abc") == "abc");
    EXPECT_FALSE(KString("abc") == "abd");
    EXPECT_FALSE(KString("abc") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(KString("abc") == KString("abc"));
    EXPECT_FALSE(KString("abc") == KString("ab"));
    // A string without buffer equals nothing.
    const KString none;
    EXPECT_FALSE(none == 0);
    EXPECT_FALSE(none == "");
    // Equality is therefore not reflexive for such a string, and it cannot be used to test for the
    // missing buffer.
    EXPECT_FALSE(none == none);
    EXPECT_FALSE(none == false);
}

TEST(KString, Conversions)
{
    const KString t("TrUe"), n("-123xyz"), none;
    EXPECT_TRUE(static_cast<bool>(t));
    // Only the word true counts, so a nonzero number converts to false.
    EXPECT_FALSE(static_cast<bool>(n));
    EXPECT_EQ(static_cast<char>(n), '-');
    EXPECT_EQ(static_cast<int>(n), -123);
    EXPECT_EQ(static_cast<long>(n), -123L);
    // 70000 - 65536 = 4464 is what remains in 16 bits.
    EXPECT_EQ(static_cast<unsigned short>(KString("70000")), static_cast<unsigned short>(70000 & 0xFFFF));
    EXPECT_DOUBLE_EQ(static_cast<double>(KString("1e3")), 1000.0);
    EXPECT_EQ(static_cast<int>(none), 0);
    EXPECT_EQ(static_cast<char>(none), '\0');
    EXPECT_EQ(static_cast<const char*>(none), nullptr);
    EXPECT_EQ(n[0], '-');
    EXPECT_EQ(n[6u], 'z');
    // The text has seven characters, so 6 is the last valid index. An index outside on either
    // side, or a string without a buffer, gives a zero character.
    EXPECT_EQ(n[7], '\0');
    EXPECT_EQ(n[-1], '\0');
    EXPECT_EQ(none[0], '\0');
}

// Capacity includes the terminating zero and depends on how the text was added. Appending
// characters one by one grows in steps of 1024, while appending text leaves 10240 bytes of spare
// room from the second time on.
TEST(KString, GrowthSteps)
{
    KString c;
    c.m_fnCat('a');
    EXPECT_EQ(c.m_fnGetCapacity(), 1025);
    // Together with the first one this makes 1024 characters, which with the zero fill 1025 bytes
    // exactly. The next character forces the second step.
    for (int i = 1; i < 1024; ++i)
        c.m_fnCat('a');
    EXPECT_EQ(c.m_fnGetCapacity(), 1025);
    c.m_fnCat('b');
    EXPECT_EQ(c.m_fnGetCapacity(), 2049);
    EXPECT_EQ(c.m_fnGetLength(), 1025u);

    KString t;
    t.m_fnCat("hello");
    EXPECT_EQ(t.m_fnGetCapacity(), 6);   // an exact copy
    t.m_fnCat("!!");
    // Old capacity, new text and reserve: 10248 bytes.
    EXPECT_EQ(t.m_fnGetCapacity(), 6 + 2 + 10240);
    EXPECT_EQ(shown(t), "hello!!");
    t.m_fnCat("");
    t.m_fnCat(static_cast<const char*>(nullptr));
    EXPECT_EQ(shown(t), "hello!!");

    KString b;
    b.m_fnByteCat("a\0b", 3);
    EXPECT_EQ(b.m_fnGetLength(), 3u);
    // Compares four bytes, to include the terminator after the embedded zero.
    EXPECT_EQ(std::memcmp(static_cast<const char*>(b), "a\0b", 4), 0);

    KString z;
    // Given a number, the call reserves room for that many characters and leaves an empty text;
    // given text, it replaces the content with an exact copy.
    z.m_fnCreateString(10u);
    EXPECT_EQ(z.m_fnGetCapacity(), 11);
    EXPECT_EQ(shown(z), "");
    z.m_fnCreateString("xy");
    EXPECT_EQ(z.m_fnGetCapacity(), 3);
    z.m_fnCreateString("");
    EXPECT_EQ(static_cast<const char*>(z), nullptr);
    z.m_fnReSize(4u);
    EXPECT_EQ(z.m_fnGetCapacity(), 5);
    z.m_fnClear();
    EXPECT_EQ(z.m_fnGetCapacity(), 0);
}

// The listing writes 16 bytes to a row, separated by spaces, between two blank lines at each end.
// The former text "old" does not appear in the result.
TEST(KString, HexListings)
{
    auto hexs = [](const std::string& bytes) {
        KString s("old");
        return std::string(s.m_fnCatHexs(bytes.data(), bytes.size()));
    };
    std::string sixteen, expected16 = "\r\n\r\n";
    for (int i = 0; i < 16; ++i) {
        // i * 17 gives 00, 11, 22 up to FF, so both hex digits are the same and the expected row
        // is easy to form. The upper half also covers bytes that are negative as a signed char.
        sixteen += char(i * 17);
        expected16 += std::string(1, "0123456789ABCDEF"[i]) + std::string(1, "0123456789ABCDEF"[i]) + (i == 15 ? "\r\n" : " ");
    }
    // The sixteenth byte ends its row with a line break in place of the space, and the closing two
    // breaks follow it.
    EXPECT_EQ(hexs(sixteen), expected16 + "\r\n\r\n");
    EXPECT_EQ(hexs(sixteen + "\x7F"), expected16 + "7F \r\n\r\n");
    EXPECT_EQ(hexs(""), "\r\n\r\n\r\n\r\n");

    WString w;
    // The wide text is listed as little-endian bytes with its zero unit, so one character gives
    // four bytes.
    EXPECT_STREQ(w.UC(u"A", 1), "\r\n\r\n41 00 00 00 \r\n\r\n");
    EXPECT_STREQ(w.UC(nullptr, 0), "\r\n\r\n00 00 \r\n\r\n");
    EXPECT_EQ(static_cast<const char16_t*>(w)[0], 0);
    EXPECT_STREQ(w.UC(u"\uBC14\uD0D5", 2), "\r\n\r\n14 BC D5 D0 00 00 \r\n\r\n");
    EXPECT_STREQ(static_cast<const char*>(w), "바탕");

    KString h;
    // Writes two capital digits per byte, keeping the leading zero of 0C, and returns the string
    // so that calls can be chained.
    h.m_fnHexCat(0xAB).m_fnHexCat(0x0C);
    EXPECT_EQ(shown(h), "AB0C");
}

// This formatter appends to the string and knows a small set of conversions. What it does not
// know, including %% and a lone percent sign at the end, is copied unchanged.
TEST(KString, Sprintf)
{
    struct Case {
        std::string got;
        std::string expected;
    } cases[] = {
        {shown(KString().m_fnSprintf("%c-%d-%s", 'x', -3, "t")), "x--3-t"},
        {shown(KString().m_fnSprintf("%f|%lf", 1.5, 0.25)), "1.500000|0.250000"},
        {shown(KString().m_fnSprintf("%u items", 7u)), "7 items"},   // the space after %u stays
        {shown(KString().m_fnSprintf("%ul|%lu", 8UL, 9UL)), "8|9"},
        {shown(KString().m_fnSprintf("100%% %x %")), "100%% %x %"},
        {shown(KString().m_fnSprintf("%u", 5u)), "5"},                // %u at the very end
        {shown(KString().m_fnSprintf("[%s]", static_cast<const char*>(nullptr))), "[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    KString s("a");
    s.m_fnSprintf("%d", 1).m_fnSprintf("%s", "b");
    EXPECT_EQ(shown(s), "a1b");
}

// A positive width pads on the left and a negative one on the right. The width is a minimum:
// "abcd" in width 2 is not cut.
TEST(KString, PaddingSkipAndTrim)
{
    EXPECT_EQ(shown(KString("x").m_fnCat(5, "ab")), "x   ab");
    EXPECT_EQ(shown(KString("x").m_fnFixedStrCat(-5, "ab")), "xab   ");
    EXPECT_EQ(shown(KString("x").m_fnCat(2, "abcd")), "xabcd");

    KString s("  \t hi there \t ");
    // Skip removes the listed characters from the front and trim from the end, so the blank
    // between the two words stays.
    s.m_fnSkip(" \t");
    EXPECT_EQ(shown(s), "hi there \t ");
    s.m_fnTrim(" \t");
    EXPECT_EQ(shown(s), "hi there");

    char buf[] = "--abc--";
    EXPECT_STREQ(KString::m_fnSkipString(buf, "-"), "abc--");
    // Returns a pointer into the same buffer and cuts the tail by writing a zero there. The text
    // passed in must be writable and live as long as the result.
    EXPECT_STREQ(KString::m_fnGetOptimizeString(buf, "-"), "abc");
    EXPECT_STREQ(buf, "--abc");
    EXPECT_EQ(KString::m_fnSkipString(nullptr, "-"), nullptr);
}

// The size argument is the whole buffer with its terminator, not the room that is left: six bytes
// hold five characters.
TEST(KString, BoundedCopiesAndFormats)
{
    char small[6] = "zzzzz";
    KString::m_fnStrCpy(small, sizeof small, "abcdefgh");
    EXPECT_STREQ(small, "abcde");
    KString::m_fnStrCpy(small, sizeof small, "ab");
    KString::m_fnStrnCatCpy(small, sizeof small, "cdefg");
    EXPECT_STREQ(small, "abcde");
    KString::m_fnStrCpy(small, sizeof small, "");
    KString::m_fnStrCat(small, sizeof small, "%d-%s", 12, "xyz");
    EXPECT_STREQ(small, "12-xy");

    // A buffer already full (no NUL inside its size) is cut at size - 1 by the n-variants only.
    char full[4] = {'a', 'b', 'c', 'd'};
    KString::m_fnStrCat(full, sizeof full, "%s", "x");
    // Looks at all four bytes by length, because the array has no terminator to stop at.
    EXPECT_EQ(std::string(full, 4), "abcd");
    KString::m_fnStrnCat(full, sizeof full, "%s", "x");
    EXPECT_STREQ(full, "abc");
    char full2[4] = {'a', 'b', 'c', 'd'};
    // Qualified because the C library has a function of the same name, whose number limits the
    // characters appended instead of the buffer size.
    nsHWP::strncat(full2, sizeof full2, "%d", 5);
    EXPECT_STREQ(full2, "abc");
    char room[8] = "ab";
    nsHWP::strncat(room, sizeof room, "%s%d", "cd", 12345);
    // Two old characters, "cd" and three of the five digits fill the seven places.
    EXPECT_STREQ(room, "abcd123");

    // From here on, null arguments get a fixed answer instead of a crash: -1 for comparisons, null
    // for a search, an empty text, or zero.
    EXPECT_EQ(KString::m_fnStrCmp(nullptr, "a"), -1);
    EXPECT_EQ(KString::m_fnStrCmp("a", "a"), 0);
    EXPECT_EQ(KString::m_fnStrnCmp("abc", "abd", 2), 0);
    EXPECT_EQ(KString::m_fnStrCaseCmp("ABC", "abc"), 0);
    EXPECT_EQ(KString::m_fnStrnCaseCmp("ABx", "aby", 2), 0);
    EXPECT_EQ(KString::m_fnStrnCaseCmp(nullptr, "aby", 2), -1);
    EXPECT_STREQ(KString::m_fnStrStr("hello", "ll"), "llo");
    EXPECT_EQ(KString::m_fnStrStr(nullptr, "ll"), nullptr);
    EXPECT_STREQ(KString::m_fnStr(nullptr), "");
    EXPECT_STREQ(KString::m_fnStr("x"), "x");
    EXPECT_EQ(KString::m_fnStrLen(nullptr), 0u);
    EXPECT_EQ(KString::m_fnAtoi(nullptr), 0);
    EXPECT_EQ(KString::m_fnAtol("-7"), -7);
    EXPECT_DOUBLE_EQ(KString::m_fnAtof("0.5"), 0.5);
}

TEST(KString, Escapes)
{
    KString e;
    // A percent sign that already starts a valid escape is left alone, so %41 is not escaped
    // twice. In %zz no hex digits follow, and the sign becomes %25.
    KString::m_fnEscapeToString("a b%41%zz:", " %:", e);
    EXPECT_EQ(shown(e), "a%20b%41%25zz%3A");
    KString u;
    // Not every valid escape is decoded: %20, %41 and %7e are, while the control codes %0A and %7F
    // and the colon %3a stay as written. Broken ones such as %G1 and a percent sign at the end are
    // copied too.
    KString::m_fnUnEscapeToString("a%20b%41%0A%3a%7F%7e%G1%", u);
    EXPECT_EQ(shown(u), "a bA%0A%3a%7F~%G1%");
    EXPECT_EQ(KString::s_arrHexToByte['f'], 15);
    EXPECT_EQ(KString::s_arrIsCharHex['g'], 0);
    EXPECT_EQ(KString::s_arrIsCharHex['9'], 1);
}

// The three splitters read the delimiter argument differently: as a set of single characters, as
// one whole string, or as a sequence used one after the other. The first two drop empty tokens.
TEST(KString, Tokenizers)
{
    auto tokens = [](TokStrings& t) {
        std::vector<std::string> out;
        for (unsigned i = 0; i < t.m_fnGetNum(); ++i)
            out.emplace_back(t[i]);
        return out;
    };
    char a[] = "a,b;;c";
    TokStrings ta;
    EXPECT_EQ(KString::m_fnTokenizeC(a, ",;", ta), 3);
    EXPECT_EQ(tokens(ta), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ta[3], nullptr);

    char b[] = "one<>two<><>three";
    TokStrings tb;
    KString::m_fnTokenizeS(b, "<>", tb);
    EXPECT_EQ(tokens(tb), (std::vector<std::string>{"one", "two", "three"}));

    char c[] = "key=value;rest=x";
    TokStrings tc;
    // The first cut is made at '=' and the second at ';'. The delimiters are then used up, so the
    // second '=' stays in the last token.
    KString::m_fnTokenizeP(c, "=;", tc);
    EXPECT_EQ(tokens(tc), (std::vector<std::string>{"key", "value", "rest=x"}));

    char d[16];
    // Returns how many characters were removed. Text lost because the target is full is not
    // counted, as the next case with result 0 shows.
    EXPECT_EQ(KString::m_fnRmChr(d, sizeof d, "a-b-c", "-"), 2);
    EXPECT_STREQ(d, "abc");
    char e[3];
    EXPECT_EQ(KString::m_fnRmChr(e, sizeof e, "abcdef", "x"), 0);
    EXPECT_STREQ(e, "ab");

    KStrings ks;
    // Empty and null text add no entry, so "second" gets index 1. Reading past the end gives a
    // string without a buffer.
    ks += "first";
    ks += "";
    ks += nullptr;
    ks += "second";
    EXPECT_EQ(ks.m_fnGetNum(), 2u);
    EXPECT_EQ(shown(ks[1]), "second");
    EXPECT_EQ(shown(ks[5]), "<null>");
}

TEST(KString, FreeFunctions)
{
    // n is the number of characters that must be present and valid: "12" passes with 1 and fails
    // with 5. One leading sign is accepted, even with nothing after it.
    struct Case {
        const char* text;
        size_t n;
        bool expected;
    } cases[] = {
        {"123", 3, true}, {"+12", 3, true}, {"-1", 2, true}, {"-", 1, true}, {"1a", 2, false},
        {"12", 1, true}, {"12", 5, false}, {nullptr, 1, false}, {"1", 0, false}, {"+-1", 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDisitStr(c.text, c.n), c.expected) << (c.text ? c.text : "null") << " " << c.n;

    std::string s = "aXbXc";
    // The replacement contains the search text, so a search that restarted at the same place would
    // not end.
    replaceAll(s, "X", "XX");   // goes on after each replacement
    EXPECT_EQ(s, "aXXbXXc");
    // An empty search text and a null replacement leave the string as it is.
    replaceAll(s, "", "y");
    replaceAll(s, "X", nullptr);
    EXPECT_EQ(s, "aXXbXXc");
}

// Follows the rules of KString for a text held elsewhere, with one difference shown here: a
// character is compared with the first one only.
TEST(CmpString, ComparesAForeignText)
{
    EXPECT_TRUE(CmpString("True") == true);
    EXPECT_TRUE(CmpString("xyz") == 'x');   // no length check
    EXPECT_TRUE(CmpString("65536") == static_cast<short>(0));
    EXPECT_TRUE(CmpString("12") == 12);
    EXPECT_TRUE(CmpString("ab") == "ab");
    EXPECT_FALSE(CmpString(nullptr) == "ab");
    EXPECT_EQ(static_cast<int>(CmpString("42")), 42);
    EXPECT_EQ(static_cast<int>(CmpString(nullptr)), 0);
}

// Conversion stops at the first malformed sequence and returns what came before it. The result is
// allocated with new[] and belongs to the caller.
TEST(TextConversion, Utf8ToUtf16)
{
    // Some literals are split after a hex escape, because a letter such as b or c would otherwise
    // be read as a further hex digit.
    struct Case {
        const char* what;
        std::string in;
        std::u16string expected;
    } cases[] = {
        {"ascii", "Arial", u"Arial"},
        {"hangul", "바탕체", u"바탕체"},
        {"four bytes", "a\xF0\x9F\x98\x80" "b", u"a\U0001F600b"},
        {"cut at an invalid byte", "ab\xFF" "cd", u"ab"},
        {"cut at an overlong form", "a\xC0\xAF", u"a"},
        {"cut at an encoded surrogate", "a\xED\xA0\x80", u"a"},
        {"cut at a truncated sequence", "a\xEB\xB0", u"a"},
        {"cut above U+10FFFF", "a\xF4\x90\x80\x80", u"a"},
        {"cut at a stray continuation", "a\x80", u"a"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        char16_t* u = g_fnToUnicode(c.in.c_str());
        EXPECT_EQ(std::u16string(u), c.expected) << c.what;
        delete[] u;
    }
    EXPECT_EQ(g_fnToUnicode(nullptr), nullptr);
}

// Stricter than nsHWP::UTF16ToUTF8, which encodes a lone surrogate: here the text is cut in front
// of it.
TEST(TextConversion, Utf16ToUtf8)
{
    struct Case {
        const char* what;
        std::u16string in;
        std::string expected;
    } cases[] = {
        {"ascii", u"Arial", "Arial"},
        {"hangul", u"굴림", "굴림"},
        {"pair", u"x\U0001F600", "x\xF0\x9F\x98\x80"},
        {"cut at a lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", "a"},
        {"cut at a lone low surrogate", std::u16string(u"a") + char16_t(0xDC00), "a"},
        {"cut at a zero unit", std::u16string(u"ab\0cd", 5), "ab"},
        {"two and three byte forms", u"\u00E9\u07FF\u0800\uFFFF", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        // The second argument counts bytes, hence twice the number of units.
        char* a = g_fnToAnsi(c.in.data(), 2 * c.in.size());
        EXPECT_EQ(std::string(a), c.expected) << c.what;
        delete[] a;
    }
    // The byte length bounds the conversion.
    char* part = g_fnToAnsi(u"abcdef", 4);
    // Four bytes are two units, although the source goes on.
    EXPECT_STREQ(part, "ab");
    delete[] part;
    EXPECT_EQ(g_fnToAnsi(nullptr, 4), nullptr);
}

// A WString takes narrow or wide text and makes the other form when it is asked for. The converted
// text is kept, so a second request returns the same pointer.
TEST(WString, ConversionsOnDemand)
{
    WString fromNarrow("바탕 Arial");
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(fromNarrow)), u"바탕 Arial");
    EXPECT_STREQ(static_cast<const char*>(fromNarrow), "바탕 Arial");
    const char* first = fromNarrow;
    EXPECT_EQ(static_cast<const char*>(fromNarrow), first);   // kept

    WString fromWide(u"굴림");
    EXPECT_STREQ(static_cast<const char*>(fromWide), "굴림");
    fromWide = "x";
    // Assigning new text must also drop the form kept from the old one, or 굴림 would still come
    // back here.
    EXPECT_STREQ(static_cast<const char*>(fromWide), "x");
    // The cast chooses the wide overload; a bare nullptr would fit the narrow and the wide pointer
    // equally well.
    fromWide = static_cast<const char16_t*>(nullptr);
    EXPECT_EQ(static_cast<const char*>(fromWide), nullptr);
    fromWide.m_fnClear();
    EXPECT_EQ(static_cast<const char16_t*>(fromWide), nullptr);
}
