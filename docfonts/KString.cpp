/*
 * Implements a growable byte string together with helpers for plain C text: bounded copying,
 * tokenizing, percent escapes and hex output. Constructors, assignments and the stream-style
 * operators turn their value into bytes and pass them to m_fnGrowAppend, which alone enlarges a
 * buffer while keeping its text. A string that has received nothing has a null m_pBuf, and the
 * methods test for that; once a buffer exists, m_nLen counts its bytes and a zero byte follows
 * them. Numeric comparisons and conversions parse the text each time through m_fnAtoi, m_fnAtol
 * and m_fnAtof. The static helpers work on the caller's memory, and the tokenizers cut it up in
 * place.
 */
#include "docfonts/KString.h"

#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace nsHWP {

namespace {

constexpr size_t kScratch = 256;   // number formatting scratch, at most 255 bytes used
const char kHexDigits[] = "0123456789ABCDEF";

bool inSet(char c, const char* set)
{
    // strchr also finds the terminator of the set, so the zero byte is excluded here. Loops that
    // advance while inSet holds rely on this to stop at the end of the text.
    return set && c != '\0' && std::strchr(set, c) != nullptr;
}

bool equalsIgnoreCase(const char* text, const char* word)
{
    return text && strcasecmp(text, word) == 0;
}

} // namespace

// ---- construction and assignment ----

KString::KString() = default;
// The converting constructors append to a string that is still empty, so a null or empty text
// leaves it without a buffer.
KString::KString(bool v) { *this << v; }
KString::KString(char v) { *this << v; }
KString::KString(unsigned char v) { *this << v; }
KString::KString(short v) { *this << v; }
KString::KString(unsigned short v) { *this << v; }
KString::KString(int v) { *this << v; }
KString::KString(unsigned v) { *this << v; }
KString::KString(long v) { *this << v; }
KString::KString(unsigned long v) { *this << v; }
KString::KString(char* text) { *this << text; }
KString::KString(const char* text) { *this << text; }
KString::KString(const KString& other) { *this << other; }
KString::KString(double v) { *this << v; }

KString::~KString()
{
    delete[] m_pBuf;
}

// The value assignments drop the old buffer with its capacity and then append, so a reused string
// allocates again.
KString& KString::operator=(bool v) { m_fnClear(); return *this << v; }
KString& KString::operator=(char v) { m_fnClear(); return *this << v; }
KString& KString::operator=(unsigned char v) { m_fnClear(); return *this << v; }
KString& KString::operator=(short v) { m_fnClear(); return *this << v; }
KString& KString::operator=(unsigned short v) { m_fnClear(); return *this << v; }
KString& KString::operator=(int v) { m_fnClear(); return *this << v; }
KString& KString::operator=(unsigned v) { m_fnClear(); return *this << v; }
KString& KString::operator=(long v) { m_fnClear(); return *this << v; }
KString& KString::operator=(unsigned long v) { m_fnClear(); return *this << v; }
KString& KString::operator=(char* text) { return *this = static_cast<const char*>(text); }
KString& KString::operator=(double v) { m_fnClear(); return *this << v; }

KString& KString::operator=(const char* text)
{
    KString copy(text);   // the text may point into this string's own buffer
    // The swap passes the old buffer to copy, whose destructor frees it only after the new text
    // has been built.
    std::swap(m_pBuf, copy.m_pBuf);
    std::swap(m_nCapacity, copy.m_nCapacity);
    std::swap(m_nLen, copy.m_nLen);
    return *this;
}

KString& KString::operator=(const KString& other)
{
    // Without this check, self-assignment would free the bytes it is about to copy.
    if (this == &other)
        return *this;
    m_fnClear();
    return *this << other;
}

KString& KString::operator<<(bool v) { return m_fnCat(v ? "true" : "false"); }
KString& KString::operator<<(char v) { return m_fnCat(v); }
// Appended as a character, not as a number: 65 adds "A".
KString& KString::operator<<(unsigned char v) { return m_fnCat(static_cast<char>(v)); }
KString& KString::operator<<(short v) { m_fnAppendNumber("%d", static_cast<int>(v)); return *this; }
KString& KString::operator<<(unsigned short v) { m_fnAppendNumber("%u", static_cast<unsigned>(v)); return *this; }
KString& KString::operator<<(int v) { m_fnAppendNumber("%d", v); return *this; }
KString& KString::operator<<(unsigned v) { m_fnAppendNumber("%u", v); return *this; }
KString& KString::operator<<(long v) { m_fnAppendNumber("%ld", v); return *this; }
KString& KString::operator<<(unsigned long v) { m_fnAppendNumber("%lu", v); return *this; }
KString& KString::operator<<(char* text) { return m_fnCat(static_cast<const char*>(text)); }
KString& KString::operator<<(const char* text) { return m_fnCat(text); }
// The default precision gives six decimals, so 1.5 adds "1.500000".
KString& KString::operator<<(double v) { m_fnAppendNumber("%lf", v); return *this; }

// Appending a string to itself doubles it, because m_fnGrowAppend accepts bytes from its own
// buffer.
KString& KString::operator<<(const KString& other)
{
    if (!other.m_pBuf || other.m_nLen == 0)
        return *this;
    m_fnAppend(other.m_pBuf, other.m_nLen);
    return *this;
}

void KString::m_fnAppendNumber(const char* format, ...)
{
    char scratch[kScratch];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(scratch, kScratch, format, ap);
    va_end(ap);
    if (n <= 0)
        return;
    // vsnprintf returns the length the full result would have had, which can exceed scratch for a
    // huge double. Measuring what was really written keeps the append inside the array.
    m_fnAppend(scratch, std::strlen(scratch));
}

// ---- comparisons ----

bool KString::operator==(bool v) const
{
    if (!m_pBuf)
        return false;
    // Any other text matches neither value: "yes" is unequal to true and to false.
    return v ? equalsIgnoreCase(m_pBuf, "true") : equalsIgnoreCase(m_pBuf, "false");
}

// The character comparisons need a text of exactly one byte, so "ab" does not equal 'a'.
bool KString::operator==(char v) const { return m_pBuf && m_nLen == 1 && m_pBuf[0] == v; }
bool KString::operator==(unsigned char v) const { return m_pBuf && m_nLen == 1 && static_cast<unsigned char>(m_pBuf[0]) == v; }
// The numeric comparisons parse first and then narrow to the operand's type. With a 16-bit short,
// "65537" equals 1, and a text without leading digits counts as 0.
bool KString::operator==(short v) const { return m_pBuf && static_cast<short>(m_fnAtoi(m_pBuf)) == v; }
bool KString::operator==(unsigned short v) const { return m_pBuf && static_cast<unsigned short>(m_fnAtoi(m_pBuf)) == v; }
bool KString::operator==(int v) const { return m_pBuf && m_fnAtoi(m_pBuf) == v; }
bool KString::operator==(unsigned v) const { return m_pBuf && static_cast<unsigned>(m_fnAtoi(m_pBuf)) == v; }
bool KString::operator==(long v) const { return m_pBuf && m_fnAtol(m_pBuf) == v; }
bool KString::operator==(unsigned long v) const { return m_pBuf && static_cast<unsigned long>(m_fnAtol(m_pBuf)) == v; }
bool KString::operator==(char* text) const { return *this == static_cast<const char*>(text); }
bool KString::operator==(const char* text) const { return m_pBuf && text && std::strcmp(m_pBuf, text) == 0; }
bool KString::operator==(double v) const { return m_pBuf && m_fnAtof(m_pBuf) == v; }

bool KString::operator==(const KString& other) const
{
    // Lengths and bytes are compared, so embedded zero bytes take part. A string without a buffer
    // equals nothing, not even another one without a buffer.
    return m_pBuf && other.m_pBuf && m_nLen == other.m_nLen && std::memcmp(m_pBuf, other.m_pBuf, m_nLen) == 0;
}

// ---- conversions ----

KString::operator bool() const { return equalsIgnoreCase(m_pBuf, "true"); }
KString::operator char() const { return m_pBuf ? m_pBuf[0] : '\0'; }
KString::operator unsigned char() const { return m_pBuf ? static_cast<unsigned char>(m_pBuf[0]) : 0; }
// Writing through this pointer does not update m_nLen, so the text must keep its length.
KString::operator char*() { return m_pBuf; }
// Gives null, not an empty text, while there is no buffer; callers have to test for it before
// using C string functions.
KString::operator const char*() const { return m_pBuf; }
KString::operator short() const { return static_cast<short>(m_fnAtoi(m_pBuf)); }
KString::operator unsigned short() const { return static_cast<unsigned short>(m_fnAtoi(m_pBuf)); }
KString::operator int() const { return m_fnAtoi(m_pBuf); }
KString::operator unsigned() const { return static_cast<unsigned>(m_fnAtoi(m_pBuf)); }
KString::operator long() const { return m_fnAtol(m_pBuf); }
// The text is read as a signed long first: "-1" becomes the largest unsigned long, and larger
// positive numbers stop at LONG_MAX.
KString::operator unsigned long() const { return static_cast<unsigned long>(m_fnAtol(m_pBuf)); }
KString::operator double() const { return m_fnAtof(m_pBuf); }

// A negative index is caught before the cast, which would turn it into a huge position. The range
// is checked against m_nLen, not the capacity.
char KString::operator[](int i) const { return i >= 0 ? (*this)[static_cast<unsigned long>(i)] : '\0'; }
char KString::operator[](unsigned i) const { return (*this)[static_cast<unsigned long>(i)]; }
char KString::operator[](long i) const { return i >= 0 ? (*this)[static_cast<unsigned long>(i)] : '\0'; }
char KString::operator[](unsigned long i) const { return (m_pBuf && i < m_nLen) ? m_pBuf[i] : '\0'; }

// ---- growth ----

// Appends n bytes; when the buffer is too small it becomes grownCapacity bytes (at least
// what is needed). The bytes may lie in this string's own buffer.
void KString::m_fnGrowAppend(const char* bytes, size_t n, size_t grownCapacity)
{
    const size_t needed = static_cast<size_t>(m_nLen) + n;
    if (needed > UINT_MAX - 1)
        throw std::length_error("KString");
    // The extra byte is for the terminator: a capacity of 1025 holds 1024 bytes of text.
    if (!m_pBuf || needed + 1 > static_cast<size_t>(m_nCapacity)) {
        const size_t cap = grownCapacity < needed + 1 ? needed + 1 : grownCapacity;
        // The capacity is stored in an int, so a larger buffer could not be recorded.
        if (cap > static_cast<size_t>(INT_MAX))
            throw std::length_error("KString");
        // The new buffer is filled before the old one is freed, since bytes may point into the old
        // one. If new throws, the string is still unchanged.
        char* buf = new char[cap];
        if (m_pBuf)
            std::memcpy(buf, m_pBuf, m_nLen);
        if (n)
            std::memcpy(buf + m_nLen, bytes, n);
        delete[] m_pBuf;
        m_pBuf = buf;
        m_nCapacity = static_cast<int>(cap);
    } else if (n) {
        // memmove is needed because a source in this buffer can reach into the bytes being
        // written, for instance when it includes the old terminator.
        std::memmove(m_pBuf + m_nLen, bytes, n);
    }
    m_nLen = static_cast<unsigned>(needed);
    m_pBuf[m_nLen] = '\0';
}

void KString::m_fnAppend(const char* bytes, size_t n)
{
    // Returning here keeps a string without a buffer in that state when nothing is added.
    if (n == 0)
        return;
    const size_t exact = static_cast<size_t>(m_nLen) + n + 1;
    // The first append allocates an exact fit, and later growth adds 10240 spare bytes to save
    // reallocations. "abc" takes 4 bytes; appending "de" then allocates 4 + 2 + 10240 = 10246.
    m_fnGrowAppend(bytes, n, m_pBuf ? static_cast<size_t>(m_nCapacity) + n + 10240 : exact);
}

KString& KString::m_fnCat(char c)
{
    // Single characters grow the buffer in steps of 1024, from 1025 to 2049 and so on. A zero
    // character is stored and counted in m_nLen like any other.
    m_fnGrowAppend(&c, 1, m_pBuf ? static_cast<size_t>(m_nCapacity) + 1024 : 1025);
    return *this;
}

KString& KString::m_fnCat(const char* text)
{
    if (!text || !*text)
        return *this;
    m_fnAppend(text, std::strlen(text));
    return *this;
}

// Pads with spaces to the given width: a positive width aligns right, a negative one left. For
// "abc", 5 gives two spaces and then the text, while -5 puts the spaces after it. Longer text is
// appended whole, never cut.
KString& KString::m_fnCat(int width, const char* text)
{
    const size_t len = text ? std::strlen(text) : 0;
    // Widening to long before the negation allows for INT_MIN where long is wider than int.
    const size_t field = width < 0 ? static_cast<size_t>(-static_cast<long>(width)) : static_cast<size_t>(width);
    const size_t pad = field > len ? field - len : 0;
    KString copy(text);   // text may lie in this string's buffer
    if (width > 0)
        for (size_t i = 0; i < pad; ++i)
            m_fnCat(' ');
    m_fnCat(static_cast<const char*>(copy));
    if (width < 0)
        for (size_t i = 0; i < pad; ++i)
            m_fnCat(' ');
    return *this;
}

KString& KString::m_fnFixedStrCat(int width, const char* text)
{
    return m_fnCat(width, text);
}

// Takes zero bytes as data. m_nLen counts them, but code that reads the result as a C string stops
// at the first one.
KString& KString::m_fnByteCat(const void* bytes, size_t n)
{
    if (!bytes || n == 0)
        return *this;
    m_fnAppend(static_cast<const char*>(bytes), n);
    return *this;
}

// Discards the old text and reserves room for n bytes plus the terminator, all zeroed. The length
// stays 0, so appends start at the front and up to n bytes fit without reallocation.
void KString::m_fnCreateString(unsigned n)
{
    // The capacity n + 1 has to fit in an int.
    if (n >= static_cast<unsigned>(INT_MAX))
        throw std::length_error("KString");
    char* buf = new char[static_cast<size_t>(n) + 1]();
    delete[] m_pBuf;
    m_pBuf = buf;
    m_nCapacity = static_cast<int>(n) + 1;
    m_nLen = 0;
}

// None of the old text survives the resize; the result is an empty string with room for n bytes.
void KString::m_fnReSize(unsigned n)
{
    m_fnCreateString(n);
}

void KString::m_fnCreateString(const char* text)
{
    // An empty text ends up as a null buffer, not as a buffer holding just a terminator.
    if (!text || !*text) {
        m_fnClear();
        return;
    }
    KString copy(text);
    std::swap(m_pBuf, copy.m_pBuf);
    std::swap(m_nCapacity, copy.m_nCapacity);
    std::swap(m_nLen, copy.m_nLen);
}

// Returns to the state without a buffer that the null checks in the other methods look for.
// Pointers obtained from the string earlier become invalid.
void KString::m_fnClear()
{
    delete[] m_pBuf;
    m_pBuf = nullptr;
    m_nCapacity = 0;
    m_nLen = 0;
}

KString& KString::m_fnHexCat(unsigned char byte)
{
    // The high half of the byte comes first: 0x3A gives "3A".
    const char two[2] = {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    m_fnAppend(two, 2);
    return *this;
}

// Replaces the text with a hex dump of the block, 16 bytes to a line, with two line breaks before
// and after. The block may be null only if n is 0. The returned pointer is this string's own
// buffer and lasts until the string reallocates or is cleared.
const char* KString::m_fnCatHexs(const void* block, size_t n)
{
    // This bound keeps 4 * n within the range that m_fnCreateString accepts.
    if (n > (static_cast<size_t>(INT_MAX) - 16) / 4)
        throw std::length_error("KString");
    const char* raw = static_cast<const char*>(block);
    std::string held;   // the block may lie in the buffer about to be discarded
    if (raw && m_pBuf && raw >= m_pBuf && raw < m_pBuf + m_nCapacity) {
        held.assign(raw, n);
        block = held.data();
    }
    // Four bytes per input byte cover the whole dump from n = 8 on: 16 bytes need 4 + 32 + 17 + 4
    // = 57 of the 64 reserved. Smaller blocks grow while appending.
    m_fnCreateString(static_cast<unsigned>(4 * n));
    m_fnAppend("\r\n\r\n", 4);
    const unsigned char* b = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < n; ++i) {
        m_fnHexCat(b[i]);
        if ((i + 1) % 16 == 0)
            m_fnAppend("\r\n", 2);
        else
            m_fnAppend(" ", 1);
    }
    m_fnAppend("\r\n\r\n", 4);
    return m_pBuf;
}

// Interprets the format itself and appends the result. It knows c, d, s, f, u, ul, lu and lf,
// without widths or flags. Any other pair is copied as it stands and consumes no argument, so
// "%5d" and "%%" both come out unchanged.
KString& KString::m_fnSprintf(const char* format, ...)
{
    if (!format)
        return *this;
    va_list ap;
    va_start(ap, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            m_fnCat(*p);
            continue;
        }
        const char d = p[1];
        if (d == 'c') {
            // A char passed through the variable arguments arrives as an int.
            m_fnCat(static_cast<char>(va_arg(ap, int)));
            // Steps over the letter; the loop's own increment then moves on to the next character.
            ++p;
        } else if (d == 'd') {
            m_fnAppendNumber("%d", va_arg(ap, int));
            ++p;
        } else if (d == 's') {
            // A null argument adds nothing.
            m_fnCat(va_arg(ap, const char*));
            ++p;
        } else if (d == 'f') {
            m_fnAppendNumber("%f", va_arg(ap, double));
            ++p;
        } else if (d == 'u' && p[2] == 'l') {
            m_fnAppendNumber("%lu", va_arg(ap, unsigned long));
            p += 2;
        } else if (d == 'u') {
            m_fnAppendNumber("%u", va_arg(ap, unsigned));
            ++p;
        } else if (d == 'l' && p[2] == 'u') {
            m_fnAppendNumber("%lu", va_arg(ap, unsigned long));
            p += 2;
        } else if (d == 'l' && p[2] == 'f') {
            m_fnAppendNumber("%lf", va_arg(ap, double));
            p += 2;
        } else {
            m_fnCat('%');
            // After a percent sign at the very end, the loop must stop here; another step would
            // pass the terminator.
            if (d == '\0')
                break;
            m_fnCat(d);
            ++p;
        }
    }
    va_end(ap);
    return *this;
}

// Removes leading characters found in set by moving the rest, terminator aside, to the front of
// the buffer.
void KString::m_fnSkip(const char* set)
{
    if (!m_pBuf)
        return;
    unsigned i = 0;
    while (i < m_nLen && inSet(m_pBuf[i], set))
        ++i;
    if (i == 0)
        return;
    std::memmove(m_pBuf, m_pBuf + i, m_nLen - i);
    m_nLen -= i;
    m_pBuf[m_nLen] = '\0';
}

void KString::m_fnTrim(const char* set)
{
    if (!m_pBuf)
        return;
    // Only the tail is shortened, and the buffer is kept even if nothing remains. An embedded zero
    // byte stops the trimming because inSet rejects it.
    while (m_nLen > 0 && inSet(m_pBuf[m_nLen - 1], set))
        --m_nLen;
    m_pBuf[m_nLen] = '\0';
}

// ---- static text helpers ----

char* KString::m_fnSkipString(char* text, const char* set)
{
    if (!text)
        return nullptr;
    // Nothing is moved: the result points further into the same text, so a caller that has to free
    // the memory must keep the original pointer.
    while (inSet(*text, set))
        ++text;
    return text;
}

char* KString::m_fnTrimTailString(char* text, const char* set)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    while (n > 0 && inSet(text[n - 1], set))
        text[--n] = '\0';
    return text;
}

char* KString::m_fnGetOptimizeString(char* text, const char* set)
{
    // Skips first and trims second. With a space as the set, " a b " gives "a b", starting one
    // character into the original, whose last space is overwritten.
    return m_fnTrimTailString(m_fnSkipString(text, set), set);
}

// Copies what fits and terminates the result whenever size is above 0: with size 4, "abcdef"
// becomes "abc". A null src gives an empty text, and the two areas may overlap.
char* KString::m_fnStrCpy(char* dst, size_t size, const char* src)
{
    if (!dst || size == 0)
        return dst;
    size_t n = src ? std::strlen(src) : 0;
    if (n >= size)
        n = size - 1;
    if (n)
        std::memmove(dst, src, n);
    dst[n] = '\0';
    return dst;
}

char* KString::m_fnStrnCatCpy(char* dst, size_t size, const char* src)
{
    if (!dst || size == 0)
        return dst;
    // size is that of the whole dst, not the room left. With size 8 and "abc" present, 5 bytes
    // remain, enough for 4 more characters. strnlen keeps the scan inside dst even if it has no
    // terminator.
    const size_t used = strnlen(dst, size);
    if (used >= size) {
        dst[size - 1] = '\0';
        return dst;
    }
    m_fnStrCpy(dst + used, size - used, src);
    return dst;
}

namespace {

// Formats behind the text already in dst and cuts the result to fit. cutWhenFull matters only if
// dst has no terminator within size: true writes one over the last byte, false leaves dst
// untouched. Arguments must not point into dst, since vsnprintf does not allow overlap.
char* appendFormatted(char* dst, size_t size, bool cutWhenFull, const char* format, va_list ap)
{
    if (!dst || size == 0 || !format)
        return dst;
    const size_t used = strnlen(dst, size);
    if (used >= size) {
        if (cutWhenFull)
            dst[size - 1] = '\0';
        return dst;
    }
    std::vsnprintf(dst + used, size - used, format, ap);
    return dst;
}

} // namespace

char* KString::m_fnStrCat(char* dst, size_t size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    appendFormatted(dst, size, false, format, ap);
    va_end(ap);
    return dst;
}

char* KString::m_fnStrnCat(char* dst, size_t size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    appendFormatted(dst, size, true, format, ap);
    va_end(ap);
    return dst;
}

// Unlike the C library function of this name, it takes the full size of dst and then a format.
// Text that may contain percent signs has to be passed as an argument to "%s".
char* strncat(char* dst, size_t size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    appendFormatted(dst, size, true, format, ap);
    va_end(ap);
    return dst;
}

// A null on either side gives -1, so two nulls are not equal, and with nulls the sign says nothing
// about order.
int KString::m_fnStrCmp(const char* a, const char* b) { return (a && b) ? std::strcmp(a, b) : -1; }
int KString::m_fnStrnCmp(const char* a, const char* b, size_t n) { return (a && b) ? std::strncmp(a, b, n) : -1; }
int KString::m_fnStrCaseCmp(const char* a, const char* b) { return (a && b) ? strcasecmp(a, b) : -1; }
int KString::m_fnStrnCaseCmp(const char* a, const char* b, size_t n) { return (a && b) ? strncasecmp(a, b, n) : -1; }
const char* KString::m_fnStrStr(const char* text, const char* find) { return (text && find) ? std::strstr(text, find) : nullptr; }
// Never returns null, so the result can go straight to C string functions.
const char* KString::m_fnStr(const char* text) { return (text && *text) ? text : ""; }
size_t KString::m_fnStrLen(const char* text) { return text ? std::strlen(text) : 0; }

// strtol/strtod keep the conversions defined for any text (atoi's overflow is not).
int KString::m_fnAtoi(const char* text) { return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0; }
long KString::m_fnAtol(const char* text) { return text ? std::strtol(text, nullptr, 10) : 0; }
double KString::m_fnAtof(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

namespace {

// Builds one of two tables indexed by character: digit values, or flags with 1 for each hex digit.
// The flags are needed because the value table holds 0 both for '0' and for characters that are no
// hex digits.
constexpr std::array<unsigned char, 256> hexTable(bool flags)
{
    std::array<unsigned char, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[c] = flags ? 1 : static_cast<unsigned char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[c] = flags ? 1 : static_cast<unsigned char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) t[c] = flags ? 1 : static_cast<unsigned char>(c - 'a' + 10);
    return t;
}

} // namespace

const std::array<unsigned char, 256> KString::s_arrHexToByte = hexTable(false);
const std::array<unsigned char, 256> KString::s_arrIsCharHex = hexTable(true);

// Appends to out without clearing it. With a space in set, "a b%20c" becomes "a%20b%20c". The text
// must not lie in out's buffer, which can move as it grows.
void KString::m_fnEscapeToString(const char* text, const char* set, KString& out)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The checks run in order and the terminator is no hex digit, so p[2] is read only when
        // p[1] is not the end of the text.
        if (c == '%' && s_arrIsCharHex[static_cast<unsigned char>(p[1])] && s_arrIsCharHex[static_cast<unsigned char>(p[2])]) {
            out.m_fnAppend(p, 3);   // an existing escape stays as it is
            p += 2;
        } else if (inSet(*p, set)) {
            out.m_fnCat('%');
            out.m_fnHexCat(c);
        } else {
            out.m_fnCat(*p);
        }
    }
}

void KString::m_fnUnEscapeToString(const char* text, KString& out)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        if (*p == '%' && s_arrIsCharHex[static_cast<unsigned char>(p[1])] && s_arrIsCharHex[static_cast<unsigned char>(p[2])]) {
            const unsigned char v = static_cast<unsigned char>(
                (s_arrHexToByte[static_cast<unsigned char>(p[1])] << 4) | s_arrHexToByte[static_cast<unsigned char>(p[2])]);
            // Control characters, the colon and 127 stay escaped, so "%41%3A" becomes "A%3A" and
            // "%00" cannot put a zero byte into out. Decoding is a single pass: "%2541" gives
            // "%41", which is not decoded again.
            if (v >= 32 && v != ':' && v != 127) {
                out.m_fnCat(static_cast<char>(v));
                p += 2;
                continue;
            }
        }
        out.m_fnCat(*p);
    }
}

// Splits at each character found in set by writing zero bytes into text. TokStrings drops empty
// pieces, so "a,,b" split at commas yields "a" and "b".
int KString::m_fnTokenizeC(char* text, const char* set, TokStrings& out)
{
    if (!text)
        return static_cast<int>(out.m_fnGetNum());
    char* start = text;
    for (char* p = text;; ++p) {
        if (*p == '\0' || inSet(*p, set)) {
            // Has to be noted before the write below, after which a separator looks the same as
            // the end.
            const bool end = *p == '\0';
            *p = '\0';
            out += start;
            if (end)
                break;
            start = p + 1;
        }
    }
    return static_cast<int>(out.m_fnGetNum());
}

int KString::m_fnTokenizeS(char* text, const char* separator, TokStrings& out)
{
    if (!text)
        return static_cast<int>(out.m_fnGetNum());
    const size_t sepLen = separator ? std::strlen(separator) : 0;
    // strstr finds an empty separator at once and start would never advance, so the text is taken
    // as a single piece.
    if (sepLen == 0) {
        out += text;
        return static_cast<int>(out.m_fnGetNum());
    }
    char* start = text;
    while (char* hit = std::strstr(start, separator)) {
        *hit = '\0';
        out += start;
        start = hit + sepLen;
    }
    // The rest after the last separator, or the whole text if none was found.
    out += start;
    return static_cast<int>(out.m_fnGetNum());
}

// Uses each character of sequence once and in order, as a pattern of separators. "k=v;x=y" with
// "=;" gives "k", "v" and "x=y". At the first character not found, the remaining text becomes the
// last piece.
int KString::m_fnTokenizeP(char* text, const char* sequence, TokStrings& out)
{
    if (!text)
        return static_cast<int>(out.m_fnGetNum());
    char* start = text;
    for (const char* s = sequence; s && *s; ++s) {
        char* hit = std::strchr(start, *s);
        if (!hit)
            break;
        *hit = '\0';
        out += start;
        start = hit + 1;
    }
    out += start;
    return static_cast<int>(out.m_fnGetNum());
}

// Copies src without the characters in set and returns how many were left out. "a-b-c" without "-"
// gives "abc" and 2. dst may be src itself, because writing never gets ahead of reading.
int KString::m_fnRmChr(char* dst, size_t size, const char* src, const char* set)
{
    if (!dst || size == 0)
        return 0;
    int removed = 0;
    size_t n = 0;
    for (const char* p = src; p && *p; ++p) {
        if (inSet(*p, set)) {
            ++removed;
            continue;
        }
        // One byte is held back for the terminator. The loop goes on when dst is full, so the
        // count still covers all of src.
        if (n + 1 < size)
            dst[n++] = *p;
    }
    dst[n] = '\0';
    return removed;
}

// ---- KStrings, TokStrings ----

KStrings& KStrings::operator+=(const char* text)
{
    // Empty texts are not stored, so indices count only the non-empty ones.
    if (text && *text)
        m_list.m_fnPushBack(new StringObj(text));
    return *this;
}

KString& KStrings::operator[](unsigned i)
{
    auto* o = static_cast<StringObj*>(m_list.m_fnGetIndex(i));
    // Past the end, the result refers to the shared m_empty, so it should only be read.
    return o ? o->m_str : m_empty.m_str;
}

TokStrings& TokStrings::operator+=(char* text)
{
    if (text && *text)
        m_list.m_fnPushBack(new TokString(text));
    return *this;
}

char* TokStrings::operator[](unsigned i)
{
    auto* o = static_cast<TokString*>(m_list.m_fnGetIndex(i));
    // Unlike KStrings, an index past the end gives null here.
    return o ? o->m_pText : nullptr;
}

// ---- CmpString ----

bool CmpString::operator==(bool v) const { return m_pText && (v ? equalsIgnoreCase(m_pText, "true") : equalsIgnoreCase(m_pText, "false")); }
// Compares the first character only, so "ab" equals 'a' here, whereas KString requires a length of
// one.
bool CmpString::operator==(char v) const { return m_pText && m_pText[0] == v; }
bool CmpString::operator==(unsigned char v) const { return m_pText && static_cast<unsigned char>(m_pText[0]) == v; }
bool CmpString::operator==(short v) const { return m_pText && static_cast<short>(KString::m_fnAtoi(m_pText)) == v; }
bool CmpString::operator==(unsigned short v) const { return m_pText && static_cast<unsigned short>(KString::m_fnAtoi(m_pText)) == v; }
bool CmpString::operator==(int v) const { return m_pText && KString::m_fnAtoi(m_pText) == v; }
bool CmpString::operator==(unsigned v) const { return m_pText && static_cast<unsigned>(KString::m_fnAtoi(m_pText)) == v; }
bool CmpString::operator==(long v) const { return m_pText && KString::m_fnAtol(m_pText) == v; }
bool CmpString::operator==(unsigned long v) const { return m_pText && static_cast<unsigned long>(KString::m_fnAtol(m_pText)) == v; }
bool CmpString::operator==(const char* text) const { return m_pText && text && std::strcmp(m_pText, text) == 0; }
bool CmpString::operator==(double v) const { return m_pText && KString::m_fnAtof(m_pText) == v; }

CmpString::operator bool() const { return equalsIgnoreCase(m_pText, "true"); }
CmpString::operator char() const { return m_pText ? m_pText[0] : '\0'; }
CmpString::operator unsigned char() const { return m_pText ? static_cast<unsigned char>(m_pText[0]) : 0; }
CmpString::operator short() const { return static_cast<short>(KString::m_fnAtoi(m_pText)); }
CmpString::operator unsigned short() const { return static_cast<unsigned short>(KString::m_fnAtoi(m_pText)); }
CmpString::operator int() const { return KString::m_fnAtoi(m_pText); }
CmpString::operator unsigned() const { return static_cast<unsigned>(KString::m_fnAtoi(m_pText)); }
CmpString::operator long() const { return KString::m_fnAtol(m_pText); }
CmpString::operator unsigned long() const { return static_cast<unsigned long>(KString::m_fnAtol(m_pText)); }
CmpString::operator double() const { return KString::m_fnAtof(m_pText); }

// ---- free functions ----

bool isDisitStr(const char* text, size_t n)
{
    // Exactly n bytes are examined and no terminator is needed. One leading sign is accepted:
    // "-12" passes, "1.5" does not.
    if (!text || n == 0)
        return false;
    size_t i = 0;
    if (text[0] == '+' || text[0] == '-')
        i = 1;
    for (; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

void replaceAll(std::string& text, const char* find, const char* replacement)
{
    // An empty replacement changes nothing, so this function cannot be used to delete text.
    if (!find || !*find || !replacement || !*replacement)
        return;
    // The copies stay valid if find or replacement points into text, which is modified below.
    const std::string f(find), r(replacement);
    size_t pos = 0;
    while ((pos = text.find(f, pos)) != std::string::npos) {
        text.replace(pos, f.size(), r);
        // Continuing behind the inserted text avoids matching it again; replacing "a" with "aa"
        // would otherwise never end.
        pos += r.size();
    }
}

} // namespace nsHWP
