// The scrambler and line splitter of every data file.
#include "data/CommonLib.h"
#include "data/RegularFile.h"

#include "ScramblerKey.h"
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"


#include <algorithm>
#include <sys/stat.h>

namespace {

constexpr std::size_t kKeyLength = 16;
static_assert(sizeof(scrutor_generated::kScramblerKey) == kKeyLength + 1,
              "the scrambler key must be 16 characters");

void applyKey(unsigned char* buffer, std::size_t size)
{
    const auto* key = reinterpret_cast<const unsigned char*>(scrutor_generated::kScramblerKey);
    for (std::size_t i = 0; i < size; ++i)
        buffer[i] ^= key[i % kKeyLength];
}

// Cuts unscrambled bytes into lines: LF or CR LF ends a line; a CR before any other
// byte is dropped together with that byte; NUL or the end of the data stops, and an
// unterminated last line is dropped. Lines have no length limit. A line that does
// not decode is left out.
void splitLines(QStringList& lines, const QByteArray& data)
{
    const char* p = data.constData();
    const qsizetype n = data.size();
    QByteArray line;
    qsizetype i = 0;
    qsizetype runStart = 0; // start of the bytes not yet copied into `line`
    auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            line.append(p + runStart, end - runStart);
    };
    auto emitLine = [&](qsizetype end) {
        std::optional<QString> text;
        if (line.isEmpty())
            text = platform::decodeKoreanMac(QByteArrayView(p + runStart, end - runStart));
        else {
            flushRun(end);
            text = platform::decodeKoreanMac(line);
            line.clear();
        }
        if (text)
            lines.append(*text);
    };
    while (i < n) {
        const char c = p[i];
        if (c == '\0')
            return;
        if (c == '\n') {
            emitLine(i);
            ++i;
            runStart = i;
        } else if (c == '\r') {
            if (i + 1 >= n)
                return;
            if (p[i + 1] == '\n') {
                emitLine(i);
            } else {
                flushRun(i);
            }
            i += 2;
            runStart = i;
        } else {
            ++i;
        }
    }
}

} // namespace

bool CommonLib::Encrypt(unsigned char* buffer, uint32_t size)
{
    if (size == 0 || buffer == nullptr)
        return true;
    applyKey(buffer, size);
    std::reverse(buffer, buffer + size);
    return true;
}

bool CommonLib::Decrypt(QStringList& lines, std::FILE* file)
{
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
    if (quint64(size) > quint64(std::numeric_limits<qsizetype>::max() / 2))
        return false;
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    const std::size_t got = std::fread(data.data(), 1, std::size_t(size), file);
    if (got != std::size_t(size)) {
        qCWarning(lcData).noquote()
            << QStringLiteral("[CommonLib] (Decrypt)ERROR : read %1 of %2 bytes").arg(got).arg(qint64(size));
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    std::reverse(bytes, bytes + data.size());
    applyKey(bytes, std::size_t(data.size()));
    splitLines(lines, data);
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
