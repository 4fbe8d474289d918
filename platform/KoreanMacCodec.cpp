#include "platform/KoreanMacCodec.h"

#include "platform/Log.h"

#include <Poco/MacKoreanEncoding.h>

#include <QChar>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

bool isAsciiControl(uint cp)
{
    return cp < 0x20 || cp == 0x7F;
}

// Conjoining vowels and final consonants: they join the syllable before them.
bool isConjoiningJamo(uint cp)
{
    return (cp >= 0x1160 && cp <= 0x11FF) || (cp >= 0xD7B0 && cp <= 0xD7FF);
}

// The encoding as lookup tables, asked of POCO once per code. POCO answers through a
// virtual call and a search per character; a data file has millions of them.
struct Tables {
    static constexpr int32_t kUndefined = -1;
    static constexpr int32_t kLead = -2;
    static constexpr uint16_t kNoCode = 0xFFFF; // 0xFF never leads a two-byte code

    std::array<int32_t, 256> single{};    // code point, kLead or kUndefined
    std::array<char16_t, 65536> pair{};   // by (lead << 8 | trail); 0 = undefined
    std::array<uint16_t, 65536> code{};   // by code point: one byte (<= 0xFF), two bytes, or kNoCode
    std::array<uint8_t, 65536 / 8> joins{}; // may join the character before (see `joinsBefore`)
    bool asciiIsItself = true;            // every byte below 0x80 decodes to itself

    Tables()
    {
        const Poco::MacKoreanEncoding enc;
        single.fill(kUndefined);
        for (uint b = 0; b < 256; ++b) {
            if (isAsciiControl(b)) {
                single[b] = int32_t(b);
                continue;
            }
            unsigned char bytes[2] = {static_cast<unsigned char>(b), 0};
            const int len = enc.sequenceLength(bytes, 1);
            if (len == 1) {
                const int cp = enc.queryConvert(bytes, 1);
                if (cp >= 0 && cp <= 0xFFFF && !QChar::isSurrogate(char32_t(cp)))
                    single[b] = cp;
            } else if (len == 2) {
                single[b] = kLead;
                for (uint trail = 0; trail < 256; ++trail) {
                    bytes[1] = static_cast<unsigned char>(trail);
                    const int cp = enc.queryConvert(bytes, 2);
                    if (cp > 0 && cp <= 0xFFFF && !QChar::isSurrogate(char32_t(cp)))
                        pair[(b << 8) | trail] = char16_t(cp);
                }
            }
        }

        for (uint b = 0; b < 0x80; ++b)
            asciiIsItself = asciiIsItself && single[b] == int32_t(b);

        code.fill(kNoCode);
        unsigned char out[4];
        for (uint cp = 0; cp <= 0xFFFF; ++cp) {
            if (QChar::isSurrogate(char32_t(cp)))
                continue;
            if (isAsciiControl(cp)) {
                code[cp] = uint16_t(cp);
                continue;
            }
            const int n = enc.convert(int(cp), out, int(sizeof out));
            const uint value = n == 1 ? out[0] : n == 2 ? (uint(out[0]) << 8 | out[1]) : kNoCode;
            if (value != kNoCode)
                code[cp] = uint16_t(value);
        }

        for (uint cp = 0; cp <= 0xFFFF; ++cp) {
            // A high surrogate may start a combining mark beyond the BMP: looked at closely.
            if (isConjoiningJamo(cp) || QChar::isHighSurrogate(char32_t(cp))
                || (!QChar::isSurrogate(char32_t(cp)) && QChar::combiningClass(char32_t(cp)) != 0))
                joins[cp >> 3] |= uint8_t(1u << (cp & 7));
        }
    }

    bool mayJoin(char16_t u) const { return joins[u >> 3] & (1u << (u & 7)); }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

// The code point at i (a lone surrogate stands for itself); i moves past it.
char32_t nextCodePoint(const char16_t* s, qsizetype n, qsizetype& i)
{
    const char16_t u = s[i++];
    if (QChar::isHighSurrogate(u) && i < n && QChar::isLowSurrogate(s[i]))
        return QChar::surrogateToUcs4(u, s[i++]);
    return u;
}

// True when the character at i belongs to the stretch of the character before it.
bool joinsBefore(const Tables& t, const char16_t* s, qsizetype n, qsizetype i)
{
    if (!t.mayJoin(s[i]))
        return false;
    qsizetype j = i;
    const char32_t cp = nextCodePoint(s, n, j);
    if (cp <= 0xFFFF)
        return !QChar::isSurrogate(cp);
    return QChar::combiningClass(cp) != 0;
}

uint16_t codeOf(const Tables& t, char32_t cp)
{
    return cp <= 0xFFFF ? t.code[cp] : Tables::kNoCode;
}

// Appends to `out` from its current end; its storage is reused when it has room.
class Writer {
public:
    Writer(QByteArray& out, qsizetype expected) : m_out(out), m_pos(out.size())
    {
        m_out.resize(m_pos + expected);
        m_data = m_out.data();
    }

    void reserveMore(qsizetype bytes)
    {
        if (m_pos + bytes > m_out.size()) {
            m_out.resize(std::max(m_out.size() * 2, m_pos + bytes));
            m_data = m_out.data();
        }
    }
    // The caller has reserved room: two bytes per UTF-16 unit still to come.
    void put(uint16_t code)
    {
        char* d = m_data + m_pos;
        if (code <= 0xFF) {
            d[0] = char(code);
            m_pos += 1;
        } else {
            d[0] = char(code >> 8);
            d[1] = char(code & 0xFF);
            m_pos += 2;
        }
    }
    void finish() { m_out.truncate(m_pos); }

private:
    QByteArray& m_out;
    char* m_data;
    qsizetype m_pos;
};

// A stretch that did not encode character by character: as it stands when every
// character has a code, else in its NFC form with "?" for what still has none.
int encodeStretch(const Tables& t, QStringView stretch, Writer& w)
{
    const auto* s = reinterpret_cast<const char16_t*>(stretch.utf16());
    const qsizetype n = stretch.size();
    w.reserveMore(2 * n);
    bool whole = true;
    for (qsizetype i = 0; i < n && whole;)
        whole = codeOf(t, nextCodePoint(s, n, i)) != Tables::kNoCode;
    if (whole) {
        for (qsizetype i = 0; i < n;)
            w.put(codeOf(t, nextCodePoint(s, n, i)));
        return 0;
    }
    const QString nfc = stretch.toString().normalized(QString::NormalizationForm_C);
    const auto* c = reinterpret_cast<const char16_t*>(nfc.utf16());
    const qsizetype m = nfc.size();
    w.reserveMore(2 * m);
    int bad = 0;
    for (qsizetype i = 0; i < m;) {
        const uint16_t code = codeOf(t, nextCodePoint(c, m, i));
        if (code == Tables::kNoCode) {
            w.put(uint16_t('?'));
            ++bad;
        } else {
            w.put(code);
        }
    }
    return bad;
}

} // namespace

QByteArray encodeKoreanMacQuietly(QStringView text, int& replaced)
{
    QByteArray out;
    encodeKoreanMacAppend(text, out, replaced);
    return out;
}

void encodeKoreanMacAppend(QStringView text, QByteArray& out, int& replaced)
{
    const Tables& t = tables();
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    Writer w(out, 2 * n);
    int bad = 0;
    qsizetype i = 0;
    while (i < n) {
        const uint16_t code = t.code[s[i]];
        if (code != Tables::kNoCode && (i + 1 == n || !joinsBefore(t, s, n, i + 1))) {
            w.put(code);
            ++i;
            continue;
        }
        const qsizetype start = i;
        nextCodePoint(s, n, i);
        while (i < n && joinsBefore(t, s, n, i))
            nextCodePoint(s, n, i);
        bad += encodeStretch(t, text.mid(start, i - start), w);
        w.reserveMore(2 * (n - i)); // an NFC form may be longer than its stretch
    }
    replaced = bad;
    w.finish();
}

void logUnrepresentable(int count)
{
    if (count > 0)
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("Korean Mac encoding: %1 character(s) not representable, written as \"?\"").arg(count);
}

QByteArray encodeKoreanMac(const QString& text, int* replaced)
{
    int bad = 0;
    QByteArray bytes = encodeKoreanMacQuietly(text, bad);
    logUnrepresentable(bad);
    if (replaced)
        *replaced = bad;
    return bytes;
}

namespace {

// How many bytes of the word are TAB.
int tabsIn(uint64_t word)
{
    const uint64_t x = word ^ 0x0909090909090909ull;
    const uint64_t low = 0x7F7F7F7F7F7F7F7Full;
    // One high bit for each byte that was TAB; the multiply adds them up in the top byte.
    const uint64_t marks = ~(((x & low) + low) | x | low) >> 7;
    return int((marks * 0x0101010101010101ull) >> 56);
}

template <bool CountTabs>
qsizetype decodeInto(QByteArrayView bytes, char16_t* out, qsizetype& tabs)
{
    const Tables& t = tables();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < n) {
        // Eight ASCII bytes at once: each is its own character.
        if (t.asciiIsItself && i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                for (int k = 0; k < 8; ++k)
                    out[o + k] = char16_t(p[i + k]);
                if constexpr (CountTabs)
                    tabs += tabsIn(word);
                i += 8;
                o += 8;
                continue;
            }
        }
        const int32_t v = t.single[p[i]];
        if (v >= 0) {
            if constexpr (CountTabs)
                tabs += p[i] == '\t';
            out[o++] = char16_t(v);
            ++i;
            continue;
        }
        if (v != Tables::kLead || i + 1 >= n)
            return -1;
        const char16_t c = t.pair[(uint(p[i]) << 8) | p[i + 1]];
        if (c == 0)
            return -1;
        if constexpr (CountTabs)
            tabs += c == u'\t';
        out[o++] = c;
        i += 2;
    }
    return o;
}

} // namespace

qsizetype decodeKoreanMacInto(QByteArrayView bytes, char16_t* out)
{
    qsizetype unused = 0;
    return decodeInto<false>(bytes, out, unused);
}

qsizetype decodeKoreanMacInto(QByteArrayView bytes, char16_t* out, qsizetype& tabs)
{
    tabs = 0;
    return decodeInto<true>(bytes, out, tabs);
}

std::optional<QString> decodeKoreanMac(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    const qsizetype n = decodeKoreanMacInto(bytes, reinterpret_cast<char16_t*>(out.data()));
    if (n < 0)
        return std::nullopt;
    out.truncate(n);
    return out;
}

} // namespace platform
