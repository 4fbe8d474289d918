// The scrambler and line splitter of every data file.
#include "data/CommonLib.h"
#include "data/RegularFile.h"
#include "data/SectionLines.h"

#include "ScramblerKey.h"
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

// out[i] = in[n - 1 - i] XOR key[i mod 16]: reversing and unkeying in one pass, eight
// bytes at a time.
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

// Cuts unscrambled bytes into lines and decodes each into the shared buffer: LF or CR
// LF ends a line; a CR before any other byte is dropped together with that byte; NUL
// or the end of the data stops, and an unterminated last line is dropped. Lines have
// no length limit. A line that does not decode is left out.
class SectionLinesBuilder {
public:
    SectionLinesBuilder(SectionLines& lines, const QByteArray& data)
        : m_lines(lines), p(data.constData()), n(data.size())
    {
        lines.m_buf.text.resize(n); // a byte never gives more than one unit
        lines.m_buf.spans.clear();
        m_out = reinterpret_cast<char16_t*>(lines.m_buf.text.data());
    }

    void run()
    {
        while (i < n) {
            // A plain line (no CR or NUL before its LF) is decoded where it lies.
            if (m_joined.isEmpty() && runStart == i) {
                const auto* nl = static_cast<const char*>(std::memchr(p + i, '\n', std::size_t(n - i)));
                const qsizetype end = nl ? nl - p : n;
                if (!std::memchr(p + i, '\r', std::size_t(end - i)) && !std::memchr(p + i, '\0', std::size_t(end - i))) {
                    if (!nl)
                        break; // unterminated last line
                    emitLine(end);
                    i = end + 1;
                    runStart = i;
                    continue;
                }
            }
            const char c = p[i];
            if (c == '\0')
                break;
            if (c == '\n') {
                emitLine(i);
                ++i;
                runStart = i;
            } else if (c == '\r') {
                if (i + 1 >= n)
                    break;
                if (p[i + 1] == '\n')
                    emitLine(i);
                else
                    flushRun(i);
                i += 2;
                runStart = i;
            } else {
                ++i;
            }
        }
        m_lines.m_buf.text.truncate(m_used);
    }

private:
    void flushRun(qsizetype end)
    {
        if (end > runStart)
            m_joined.append(p + runStart, end - runStart);
    }
    void emitLine(qsizetype end)
    {
        QByteArrayView bytes(p + runStart, end - runStart);
        if (!m_joined.isEmpty()) {
            flushRun(end);
            bytes = m_joined;
        }
        const qsizetype k = platform::decodeKoreanMacInto(bytes, m_out + m_used);
        if (k >= 0) {
            m_lines.m_buf.spans.push_back({m_used, k});
            m_used += k;
        }
        m_joined.clear();
    }

    SectionLines& m_lines;
    const char* p;
    const qsizetype n;
    qsizetype i = 0;
    qsizetype runStart = 0; // start of the bytes not yet in `m_joined`
    QByteArray m_joined;    // a line cut by a dropped CR pair, so far
    char16_t* m_out = nullptr;
    qsizetype m_used = 0;
};

std::optional<SectionLines::Buffers>& SectionLines::spare()
{
    thread_local std::optional<Buffers> buffers;
    return buffers;
}

SectionLines::SectionLines()
{
    std::optional<Buffers>& kept = spare();
    if (kept) {
        m_buf = std::move(*kept);
        kept.reset();
    }
}

SectionLines::~SectionLines()
{
    std::optional<Buffers>& kept = spare();
    if (kept || m_buf.scrambled.capacity() > kKeptBytes || m_buf.plain.capacity() > kKeptBytes
        || m_buf.text.capacity() > kKeptBytes / 2)
        return;
    m_buf.text.truncate(0);
    m_buf.spans.clear();
    kept = std::move(m_buf);
}

bool SectionLines::read(std::FILE* file)
{
    m_buf.text.truncate(0);
    m_buf.spans.clear();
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
    if (fseeko(file, 0, SEEK_SET) != 0 || size <= 0)
        return false;
    if (quint64(size) > quint64(std::numeric_limits<qsizetype>::max() / 4))
        return false;
    QByteArray& scrambled = m_buf.scrambled;
    scrambled.resize(qsizetype(size));
    const std::size_t got = std::fread(scrambled.data(), 1, std::size_t(size), file);
    if (got != std::size_t(size)) {
        qCWarning(lcData).noquote()
            << QStringLiteral("[CommonLib] (Decrypt)ERROR : read %1 of %2 bytes").arg(got).arg(qint64(size));
        return false;
    }
    QByteArray& plain = m_buf.plain;
    plain.resize(scrambled.size());
    unscrambleInto(reinterpret_cast<const unsigned char*>(scrambled.constData()),
                   reinterpret_cast<unsigned char*>(plain.data()), std::size_t(plain.size()));
    SectionLinesBuilder(*this, plain).run();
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
