// The scrambler and line splitter of every data file.
#include "data/CommonLib.h"
#include "data/RegularFile.h"
#include "data/SectionLines.h"
#include "data/SectionText.h"

#include "ScramblerKey.h"
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string.h>
#include <sys/stat.h>

namespace {

constexpr std::size_t kKeyLength = 16;
static_assert(sizeof(scrutor_generated::kScramblerKey) == kKeyLength + 1,
              "the scrambler key must be 16 characters");

const unsigned char* keyBytes()
{
    return reinterpret_cast<const unsigned char*>(scrutor_generated::kScramblerKey);
}

void applyKey(unsigned char* buffer, std::size_t size)
{
    const unsigned char* key = keyBytes();
    for (std::size_t i = 0; i < size; ++i)
        buffer[i] ^= key[i % kKeyLength];
}

// out[i] = in[n - 1 - i] XOR key[(offset + i) mod 16], `offset` a multiple of 16:
// reversing and unkeying in one pass, eight bytes at a time.
void unscrambleInto(const unsigned char* in, unsigned char* out, std::size_t n)
{
    const unsigned char* key = keyBytes();
    std::size_t i = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    uint64_t keyWords[2];
    std::memcpy(keyWords, key, 16);
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + n - i - 8, 8);
        word = __builtin_bswap64(word) ^ keyWords[(i / 8) & 1];
        std::memcpy(out + i, &word, 8);
    }
#endif
    for (; i < n; ++i)
        out[i] = in[n - 1 - i] ^ key[i % kKeyLength];
}

} // namespace

void scrambler::scramblePiece(unsigned char* bytes, std::size_t size, std::uint64_t offset)
{
    const unsigned char* key = keyBytes();
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] ^= key[(offset + i) % kKeyLength];
    std::reverse(bytes, bytes + size);
}

// Cuts unscrambled bytes into lines and decodes each into the text block: LF or CR LF
// ends a line; a CR before any other byte is dropped together with that byte; NUL or
// the end of the data stops, and an unterminated last line is dropped. Lines have no
// length limit. A line that does not decode is left out. The bytes come in pieces;
// what follows the last line end of a piece waits for the next one.
class SectionLinesBuilder {
public:
    SectionLinesBuilder(SectionLines& lines) : m_lines(lines), m_out(lines.m_text->data.get()) {}

    // False once a NUL ended the data.
    bool feed(const char* p, qsizetype n, bool last)
    {
        if (m_stopped)
            return false;
        if (last) {
            if (m_carry.isEmpty()) {
                run(p, n);
            } else {
                m_carry.append(p, n);
                run(m_carry.constData(), m_carry.size());
            }
            m_carry.clear();
            return !m_stopped;
        }
        const auto* lastLf = static_cast<const char*>(memrchr(p, '\n', std::size_t(n)));
        if (!lastLf) {
            m_carry.append(p, n);
            return true;
        }
        qsizetype from = 0;
        if (!m_carry.isEmpty()) {
            // Finish the line begun in an earlier piece.
            const auto* firstLf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(n)));
            from = firstLf - p + 1;
            m_carry.append(p, from);
            run(m_carry.constData(), m_carry.size());
            m_carry.clear();
        }
        const qsizetype upTo = lastLf - p + 1;
        if (from < upTo)
            run(p + from, upTo - from);
        m_carry.append(p + upTo, n - upTo);
        return !m_stopped;
    }

    void finish() { m_lines.m_text->used.store(m_used); }

private:
    // Splits whole lines of `p`; the bytes after the last line end are dropped.
    void run(const char* p, qsizetype n)
    {
        qsizetype i = 0;
        qsizetype runStart = 0; // start of the bytes not yet in `m_joined`
        // Most data holds no NUL at all: then no line needs looking for one.
        const bool anyNul = std::memchr(p, '\0', std::size_t(n)) != nullptr;
        while (i < n && !m_stopped) {
            // A plain line (no CR or NUL before its LF or CR LF) is decoded where it lies.
            if (m_joined.isEmpty() && runStart == i) {
                const auto* nl = static_cast<const char*>(std::memchr(p + i, '\n', std::size_t(n - i)));
                if (!nl && !anyNul && !std::memchr(p + i, '\r', std::size_t(n - i)))
                    break; // unterminated last line
                const qsizetype end = nl ? nl - p : n;
                const qsizetype lineEnd = end > i && p[end - 1] == '\r' ? end - 1 : end;
                if (nl && !std::memchr(p + i, '\r', std::size_t(lineEnd - i))
                    && !(anyNul && std::memchr(p + i, '\0', std::size_t(lineEnd - i)))) {
                    emitLine(QByteArrayView(p + i, lineEnd - i));
                    i = end + 1;
                    runStart = i;
                    continue;
                }
            }
            const char c = p[i];
            if (c == '\0') {
                m_stopped = true;
                break;
            }
            if (c == '\n') {
                emitJoined(p, runStart, i);
                ++i;
                runStart = i;
            } else if (c == '\r') {
                if (i + 1 >= n) {
                    m_stopped = true; // a CR as the last byte ends the data
                    break;
                }
                if (p[i + 1] == '\n')
                    emitJoined(p, runStart, i);
                else if (i > runStart)
                    m_joined.append(p + runStart, i - runStart);
                i += 2;
                runStart = i;
            } else {
                ++i;
            }
        }
        m_joined.clear();
    }
    void emitJoined(const char* p, qsizetype runStart, qsizetype end)
    {
        if (m_joined.isEmpty()) {
            emitLine(QByteArrayView(p + runStart, end - runStart));
            return;
        }
        m_joined.append(p + runStart, end - runStart);
        emitLine(m_joined);
        m_joined.clear();
    }
    void emitLine(QByteArrayView bytes)
    {
        qsizetype tabs = 0;
        const qsizetype k = platform::decodeKoreanMacInto(bytes, m_out + m_used, tabs);
        if (k >= 0) {
            m_lines.m_spans.push_back({m_used, k, tabs});
            m_used += k;
        }
    }

    SectionLines& m_lines;
    char16_t* m_out;
    qsizetype m_used = 0;
    QByteArray m_joined; // a line cut by a dropped CR pair, so far
    QByteArray m_carry;  // the start of a line that goes on in the next piece
    bool m_stopped = false;
};

namespace {

// What a thread keeps between reads: the text block (while no table holds it) and
// the piece buffers.
struct Spare {
    TextChunkPtr text;
    QByteArray scrambled;
    QByteArray plain;
};

Spare& spare()
{
    thread_local Spare kept;
    return kept;
}

} // namespace

qsizetype SectionLines::s_pieceBytes = SectionLines::kPieceBytes;

void SectionLines::setPieceBytes(qsizetype bytes)
{
    s_pieceBytes = bytes > 0 ? (bytes + 15) / 16 * 16 : kPieceBytes;
}

SectionLines::SectionLines()
{
    Spare& kept = spare();
    m_scrambled = std::move(kept.scrambled);
    m_plain = std::move(kept.plain);
    kept.scrambled = QByteArray();
    kept.plain = QByteArray();
}

SectionLines::~SectionLines()
{
    Spare& kept = spare();
    if (m_scrambled.capacity() <= s_pieceBytes && m_plain.capacity() <= s_pieceBytes) {
        kept.scrambled = std::move(m_scrambled);
        kept.plain = std::move(m_plain);
    }
    if (m_text && m_text->capacity <= kKeptUnits)
        kept.text = std::move(m_text);
}

bool SectionLines::read(std::FILE* file)
{
    m_spans.clear();
    m_text.reset();
    if (file == nullptr)
        return false;
    // A directory or device would report a meaningless size.
    struct stat info {};
    const int fd = fileno(file);
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)))
        return false;
    if (fseeko(file, 0, SEEK_END) != 0)
        return false;
    const off_t size = ftello(file);
    if (size <= 0 || quint64(size) > quint64(std::numeric_limits<qsizetype>::max() / 4))
        return false;
    const qsizetype n = qsizetype(size);

    // A byte never decodes to more than one unit: the block is sized once. The last
    // read's block is taken again when no table holds it.
    Spare& kept = spare();
    if (kept.text && kept.text.use_count() == 1 && kept.text->capacity >= n) {
        m_text = std::move(kept.text);
        m_text->used.store(0);
    } else {
        kept.text.reset();
        m_text = std::make_shared<TextChunk>(n);
    }

    // The file is the text reversed: plain byte p is file byte n - 1 - p. Pieces of
    // the text are read from the end of the file backwards.
    const qsizetype piece = std::min(n, s_pieceBytes);
    m_scrambled.resize(piece);
    m_plain.resize(piece);
    SectionLinesBuilder builder(*this);
    for (qsizetype p = 0; p < n; p += piece) {
        const qsizetype c = std::min(piece, n - p);
        const off_t at = off_t(n - p - c);
        std::size_t got = 0;
        if (fseeko(file, at, SEEK_SET) == 0)
            got = std::fread(m_scrambled.data(), 1, std::size_t(c), file);
        if (got != std::size_t(c)) {
            qCWarning(lcData).noquote()
                << QStringLiteral("[CommonLib] (Decrypt)ERROR : read %1 of %2 bytes").arg(got).arg(qint64(c));
            m_spans.clear();
            return false;
        }
        unscrambleInto(reinterpret_cast<const unsigned char*>(m_scrambled.constData()),
                       reinterpret_cast<unsigned char*>(m_plain.data()), std::size_t(c));
        if (!builder.feed(m_plain.constData(), c, p + c >= n))
            break;
    }
    builder.finish();
    return true;
}

bool CommonLib::Encrypt(unsigned char* buffer, uint32_t size)
{
    if (size == 0 || buffer == nullptr)
        return true;
    applyKey(buffer, size);
    std::reverse(buffer, buffer + size);
    return true;
}

bool CommonLib::DecryptBytes(unsigned char* buffer, uint32_t size)
{
    if (size == 0 || buffer == nullptr)
        return true;
    std::reverse(buffer, buffer + size);
    applyKey(buffer, size);
    return true;
}

bool CommonLib::Decrypt(QStringList& lines, std::FILE* file)
{
    SectionLines read;
    if (!read.read(file))
        return false;
    lines.reserve(lines.size() + read.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        lines.append(read.at(i).toString());
    return true;
}

bool CommonLib::Decrypt(QStringList& lines, const QString& path)
{
    const StdioFile file = openRegularFileForReading(path);
    if (!file)
        return false;
    if (const int error = std::ferror(file.get())) {
        qCWarning(lcData).noquote() << QStringLiteral("ERROR! code=%1").arg(error);
        return false;
    }
    return Decrypt(lines, file.get());
}
