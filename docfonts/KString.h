// Growable narrow string and the library's small string toolkit.
#pragma once

#include "docfonts/StlContainer.h"

#include <array>
#include <cstddef>
#include <string>

namespace nsHWP {

class TokStrings;

// Construction, assignment, appending and comparison each take the same set of built-in types, so
// an argument of one of these types finds an exact overload. The set has no long long: passing one
// fits several overloads equally well, does not compile and needs a cast to a listed type.
class KString {
public:
    KString();
    // Pointers convert to bool implicitly, so a pointer to something other than char, such as
    // const unsigned char*, picks this overload instead of being rejected. Cast such a pointer to
    // const char* if its text is wanted.
    KString(bool v);
    KString(char v);
    KString(unsigned char v);
    KString(short v);
    KString(unsigned short v);
    KString(int v);
    KString(unsigned v);
    KString(long v);
    KString(unsigned long v);
    KString(char* text);
    KString(const char* text);
    KString(const KString& other);
    KString(double v);
    ~KString();

    // The literal type picks the overload: s = 'A' goes to char, s = 65 goes to int, and s = 0
    // also goes to int, not to a null text pointer.
    KString& operator=(bool v);
    KString& operator=(char v);
    KString& operator=(unsigned char v);
    KString& operator=(short v);
    KString& operator=(unsigned short v);
    KString& operator=(int v);
    KString& operator=(unsigned v);
    KString& operator=(long v);
    KString& operator=(unsigned long v);
    KString& operator=(char* text);
    KString& operator=(const char* text);
    KString& operator=(const KString& other);
    KString& operator=(double v);

    KString& operator<<(bool v);
    KString& operator<<(char v);
    KString& operator<<(unsigned char v);
    KString& operator<<(short v);
    KString& operator<<(unsigned short v);
    KString& operator<<(int v);
    KString& operator<<(unsigned v);
    KString& operator<<(long v);
    KString& operator<<(unsigned long v);
    KString& operator<<(char* text);
    KString& operator<<(const char* text);
    KString& operator<<(const KString& other);
    KString& operator<<(double v);

    // These exact matches matter because of the implicit conversions below: without them, s == 5
    // could convert s to several number types for the built-in comparison, and the compiler would
    // find the call ambiguous.
    bool operator==(bool v) const;
    bool operator==(char v) const;
    bool operator==(unsigned char v) const;
    bool operator==(short v) const;
    bool operator==(unsigned short v) const;
    bool operator==(int v) const;
    bool operator==(unsigned v) const;
    bool operator==(long v) const;
    bool operator==(unsigned long v) const;
    bool operator==(char* text) const;
    bool operator==(const char* text) const;
    bool operator==(const KString& other) const;
    bool operator==(double v) const;

    operator bool() const;
    operator char() const;
    operator unsigned char() const;
    // Not const, so a const KString can be turned into a pointer through the const char*
    // conversion alone.
    operator char*();
    operator const char*() const;
    operator short() const;
    operator unsigned short() const;
    operator int() const;
    operator unsigned() const;
    operator long() const;
    operator unsigned long() const;
    operator double() const;

    // The i-th character, or a zero character past the end.
    char operator[](int i) const;
    // One overload for each common index type keeps a subscript from competing with the built-in
    // one that the char* conversions would otherwise offer, for example with a long index.
    char operator[](unsigned i) const;
    char operator[](long i) const;
    char operator[](unsigned long i) const;

    unsigned m_fnGetLength() const { return m_nLen; }
    int m_fnGetCapacity() const { return m_nCapacity; }

    KString& m_fnCat(char c);
    KString& m_fnCat(const char* text);
    KString& m_fnCat(int width, const char* text);
    KString& m_fnFixedStrCat(int width, const char* text);
    // The caller gives the length, so no terminator has to be searched for. ListText::m_fnFlush
    // passes a finished listing through here in one call.
    KString& m_fnByteCat(const void* bytes, size_t n);
    void m_fnCreateString(unsigned n);
    void m_fnReSize(unsigned n);
    void m_fnCreateString(const char* text);
    void m_fnClear();
    KString& m_fnHexCat(unsigned char byte);
    const char* m_fnCatHexs(const void* block, size_t n);
    // Formats with %c %d %s %f %u %ul %lu %lf; every other "%x" is copied as it stands.
    KString& m_fnSprintf(const char* format, ...);
    void m_fnSkip(const char* set);
    void m_fnTrim(const char* set);

    static char* m_fnSkipString(char* text, const char* set);
    static char* m_fnTrimTailString(char* text, const char* set);
    static char* m_fnGetOptimizeString(char* text, const char* set);

    // Bounded copies: dst holds size bytes and always ends NUL-terminated.
    static char* m_fnStrCpy(char* dst, size_t size, const char* src);
    static char* m_fnStrnCatCpy(char* dst, size_t size, const char* src);
    // Arguments behind the ellipsis are not converted to fit the format. Convert a KString to
    // const char* explicitly first, since passing a class with its own copy constructor and
    // destructor this way is not portable.
    static char* m_fnStrCat(char* dst, size_t size, const char* format, ...);
    static char* m_fnStrnCat(char* dst, size_t size, const char* format, ...);

    static int m_fnStrCmp(const char* a, const char* b);
    static int m_fnStrnCmp(const char* a, const char* b, size_t n);
    static int m_fnStrCaseCmp(const char* a, const char* b);
    static int m_fnStrnCaseCmp(const char* a, const char* b, size_t n);
    static const char* m_fnStrStr(const char* text, const char* find);
    static const char* m_fnStr(const char* text);
    static size_t m_fnStrLen(const char* text);
    static int m_fnAtoi(const char* text);
    static long m_fnAtol(const char* text);
    static double m_fnAtof(const char* text);

    static void m_fnEscapeToString(const char* text, const char* set, KString& out);
    static void m_fnUnEscapeToString(const char* text, KString& out);
    // The 256 entries cover the range of an 8-bit unsigned char. Plain char may be signed, so
    // convert it to unsigned char before indexing, or a byte such as 0xE9 becomes a negative
    // index.
    static const std::array<unsigned char, 256> s_arrHexToByte;
    static const std::array<unsigned char, 256> s_arrIsCharHex;

    // The tokens in out are stored by TokString as bare pointers, so text has to stay alive and in
    // place for as long as out is read.
    static int m_fnTokenizeC(char* text, const char* set, TokStrings& out);
    static int m_fnTokenizeS(char* text, const char* separator, TokStrings& out);
    static int m_fnTokenizeP(char* text, const char* sequence, TokStrings& out);
    // Copies src without the characters of set into dst (size bytes); answers how many were left out.
    static int m_fnRmChr(char* dst, size_t size, const char* src, const char* set);

private:
    void m_fnGrowAppend(const char* bytes, size_t n, size_t grownCapacity);
    void m_fnAppend(const char* bytes, size_t n);
    void m_fnAppendNumber(const char* format, ...);

    // Unless a constructor sets these fields, a string starts with a null buffer and zero capacity
    // and length, so code reading m_pBuf has to allow for null.
    char* m_pBuf = nullptr;
    // Signed, while m_nLen is unsigned: comparing the two directly converts this one to unsigned,
    // so a negative value would look very large.
    int m_nCapacity = 0;
    unsigned m_nLen = 0;
};

// A StlObject holding a copy of one text.
class StringObj : public StlObject {
public:
    // KStrings declares no constructor and builds its m_empty through this one.
    StringObj() = default;
    explicit StringObj(const char* text) : m_str(text) {}
    KString m_str;
};

// Keeps each text as a StringObj in a StlList. m_empty stands outside the list and is not counted
// by m_fnGetNum.
class KStrings {
public:
    KStrings& operator+=(const char* text);
    KString& operator[](unsigned i);
    unsigned m_fnGetNum() const { return m_list.m_fnGetSize(); }

private:
    StringObj m_empty;
    StlList m_list;
};

// A StlObject pointing into a tokenised buffer it does not own.
class TokString : public StlObject {
public:
    // Leaves m_pText null, which is a missing text rather than an empty one; m_empty in TokStrings
    // starts this way.
    TokString() = default;
    explicit TokString(char* text) : m_pText(text) {}
    char* m_pText = nullptr;
};

// The counterpart of KStrings for texts that are not copied: its elements hold pointers, so it
// depends on the tokenised buffer staying in place.
class TokStrings {
public:
    TokStrings& operator+=(char* text);
    char* operator[](unsigned i);
    unsigned m_fnGetNum() const { return m_list.m_fnGetSize(); }

private:
    TokString m_empty;
    StlList m_list;
};

// Comparisons and conversions over a foreign NUL-terminated text.
class CmpString {
public:
    // Keeps the pointer without copying, so the text has to outlive this object. The default
    // argument makes a CmpString over no text at all.
    explicit CmpString(const char* text = nullptr) : m_pText(text) {}

    bool operator==(bool v) const;
    bool operator==(char v) const;
    bool operator==(unsigned char v) const;
    bool operator==(short v) const;
    bool operator==(unsigned short v) const;
    bool operator==(int v) const;
    bool operator==(unsigned v) const;
    bool operator==(long v) const;
    bool operator==(unsigned long v) const;
    bool operator==(const char* text) const;
    bool operator==(double v) const;

    operator bool() const;
    operator char() const;
    operator unsigned char() const;
    // Hands back the stored pointer unchanged, so it is null for a CmpString built without a text.
    operator const char*() const { return m_pText; }
    operator short() const;
    operator unsigned short() const;
    operator int() const;
    operator unsigned() const;
    operator long() const;
    operator unsigned long() const;
    operator double() const;

private:
    const char* m_pText;
};

// Appends formatted text inside a buffer of size bytes; a buffer already full is cut at size - 1.
char* strncat(char* dst, size_t size, const char* format, ...);
// An optional sign followed by decimal digits in the first n characters.
bool isDisitStr(const char* text, size_t n);
void replaceAll(std::string& text, const char* find, const char* replacement);

} // namespace nsHWP
