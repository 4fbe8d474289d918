#include "data/FileFramework.h"

#include "data/CommonLib.h"
#include "data/RegularFile.h"
#include "data/SectionLines.h"
#include "data/SectionText.h"
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"
#include "platform/NativeName.h"
#include "platform/NoFollowFile.h"
#include "platform/WriteTarget.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// Fills a message template: "%s" the operation, the first "%d" the line, a later
// "%d" the error code, "%@" the argument.
QString fillTemplate(const char* tmpl, const QString& operation, int line, int code = 0,
                     const QString& argument = QString())
{
    const QString source = QString::fromUtf8(tmpl);
    QString out;
    out.reserve(source.size() + operation.size() + argument.size() + 16);
    bool lineDone = false;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('%') && i + 1 < source.size()) {
            const QChar k = source.at(i + 1);
            if (k == QLatin1Char('s')) {
                out += operation;
                ++i;
                continue;
            }
            if (k == QLatin1Char('d')) {
                out += QString::number(lineDone ? code : line);
                lineDone = true;
                ++i;
                continue;
            }
            if (k == QLatin1Char('@')) {
                out += argument;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The values of a record line (TAB between values), as QString::split would give them;
// none when the line does not hold exactly `expected` values (negative: any number).
std::optional<QStringList> splitRecord(QStringView line, qsizetype expected)
{
    const auto* p = reinterpret_cast<const char16_t*>(line.utf16());
    const qsizetype n = line.size();
    qsizetype values = 1;
    for (qsizetype i = 0; i < n; ++i)
        values += p[i] == u'\t';
    if (expected >= 0 && values != expected)
        return std::nullopt;
    QStringList record;
    record.reserve(values);
    qsizetype from = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || p[i] == u'\t') {
            record.append(QString(reinterpret_cast<const QChar*>(p + from), i - from));
            from = i + 1;
        }
    }
    return record;
}

} // namespace

FileFramework::FileFramework(const FileTraits& traits) : m_traits(traits) {}

FileFramework::~FileFramework() = default;

QString FileFramework::makeStartTag(const QString& tag)
{
    return tag + QLatin1String("_START");
}

QString FileFramework::makeEndTag(const QString& tag)
{
    return tag + QLatin1String("_END");
}

void FileFramework::appendLinefeed(QString& text)
{
    text += QLatin1String("\r\n");
}

void FileFramework::addToByteArray(QByteArray&, const QString&) {}

Table* FileFramework::getTableByTag(const QString& tag)
{
    for (const Section& s : m_sections)
        if (s.table->getTag() == tag)
            return s.table;
    return nullptr;
}

Table* FileFramework::newTableWithTag(const QString&, bool)
{
    return nullptr;
}

void FileFramework::addSection(Table& table, const char* insertFailed)
{
    m_sections.push_back({&table, insertFailed});
}

QString FileFramework::folder() const
{
    return QString();
}

void FileFramework::willAddRecords(Table&, qsizetype) {}

void FileFramework::recordAdded(Table&, qint64) {}

void FileFramework::willSave(const QString&) {}

QString FileFramework::operationName(const char* operation) const
{
    return QStringLiteral("%1::%2").arg(QLatin1String(m_traits.className), QLatin1String(operation));
}

QString FileFramework::pathFor(const QString& name, bool isFullPath) const
{
    return isFullPath ? name : QStringLiteral("%1/%2").arg(folder(), name);
}

void FileFramework::emptyForNextFile()
{
    for (const Section& s : m_sections) {
        if (auto* multi = dynamic_cast<TableMulti*>(s.table))
            multi->removeAll();
        else if (auto* single = dynamic_cast<TableSingle*>(s.table))
            single->m_arrData().clear();
    }
    m_fileName.clear();
    m_knownPath.clear();
    m_knownOrigin = {};
    m_refused = 0;
    m_originalKept = false;
}

bool FileFramework::openWithFileName(const QString& name, bool isFullPath)
{
    const QString path = pathFor(name, isFullPath);
    return openFrom(path, [&path] { return openRegularFileForReading(path); }, true);
}

bool FileFramework::openFromDescriptor(int fd, const QString& shownName)
{
    return openFrom(shownName, [fd] { return openDescriptorForReading(fd); }, false);
}

bool FileFramework::openFrom(const QString& path, const std::function<StdioFile()>& open, bool isPath)
{
    if (!m_traits.readable || m_sections.empty()) {
        qCInfo(lcData).noquote() << QStringLiteral("FileFramework:openWithFileName:%1").arg(platform::loggedFile(path));
        return false;
    }
    qCInfo(lcData).noquote() << QStringLiteral("%1:openWithFileName:%2").arg(QLatin1String(m_traits.className),
                                                                           platform::loggedFile(path));
    const QString op = operationName("openWithFileName");

    SectionLines lines;
    platform::DocumentOrigin opened;
    qsizetype refused = 0;
    {
        // A folder, FIFO, socket or device is refused at once, as a file that cannot be opened.
        StdioFile file = open();
        const int error = file ? std::ferror(file.get()) : 0;
        if (!file || error != 0) {
            if (m_traits.openFailed)
                qCWarning(lcData).noquote() << fillTemplate(m_traits.openFailed, op, __LINE__, error);
            return false;
        }
        if (isPath)
            opened = platform::documentOrigin(path, fileno(file.get()));
        const bool ok = lines.read(file.get());
        file.reset();
        if (!ok) {
            if (m_traits.decryptFailed)
                qCWarning(lcData).noquote() << fillTemplate(m_traits.decryptFailed, op, __LINE__);
            return false;
        }
    }

    // One pass for the tags; a tag seen again moves the position (the last one wins).
    // Positions are line indexes of this file: one left from an earlier open would
    // point past the end of a shorter file.
    std::vector<QString> startTags;
    std::vector<QString> endTags;
    for (const Section& s : m_sections) {
        s.table->setStartPosition(-1);
        s.table->setEndPosition(-1);
        startTags.push_back(makeStartTag(s.table->getTag()));
        endTags.push_back(makeEndTag(s.table->getTag()));
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        if (!line.startsWith(QLatin1Char('#')))
            continue;
        for (std::size_t k = 0; k < m_sections.size(); ++k) {
            if (line == startTags[k])
                m_sections[k].table->setStartPosition(int32_t(i));
            else if (line == endTags[k])
                m_sections[k].table->setEndPosition(int32_t(i));
        }
    }
    for (const Section& s : m_sections) {
        const int32_t start = s.table->getStartPosition();
        if (start < 0 || start >= s.table->getEndPosition()) {
            if (m_traits.damaged)
                qCWarning(lcData).noquote() << fillTemplate(m_traits.damaged, op, __LINE__);
            return false;
        }
    }

    const TextChunkPtr& text = lines.text();
    for (const Section& s : m_sections) {
        Table& table = *s.table;
        // A many-record table takes a record of exactly its column count: the line
        // itself, in the block just read. A one-record table takes any (padded or cut).
        auto* multi = dynamic_cast<TableMulti*>(&table);
        const int32_t end = table.getEndPosition();
        const qsizetype coming = end - table.getStartPosition() - 1;
        if (multi)
            multi->reserveRecords(multi->size() + coming);
        willAddRecords(table, coming);
        for (int32_t i = table.getStartPosition() + 1; i < end; ++i) {
            const QStringView line = lines.at(i);
            qint64 index = -1;
            if (multi)
                index = multi->appendLine(text, lines.offsetOf(i), line.size(), lines.tabsOf(i));
            else
                index = table.add(*splitRecord(line, -1));
            if (index >= 0) {
                recordAdded(table, index);
                continue;
            }
            ++refused;
            if (!s.insertFailed)
                continue;
            const QString shown = m_traits.logsRecordText
                ? line.toString()
                : QStringLiteral("line %1 (%2 values)").arg(i).arg(line.count(QLatin1Char('\t')) + 1);
            qCWarning(lcData).noquote() << fillTemplate(s.insertFailed, op, __LINE__, 0, shown);
        }
    }

    // A file read through a descriptor has no name to save to.
    m_fileName = isPath ? path : QString();
    m_knownPath = m_fileName;
    m_knownOrigin = opened;
    m_refused = refused;
    m_originalKept = false;
    return true;
}

void FileFramework::writeContents(SectionText& out) const
{
    for (const Section& s : m_sections)
        out.section(*s.table);
}

void FileFramework::willWriteContents() const {}

void FileFramework::encodeContents(const std::function<void(QByteArray&)>& piece, int& unrepresentable,
                                   qsizetype& replaced) const
{
    unrepresentable = 0;
    QByteArray bytes; // one buffer for every piece
    SectionText text(
        [&](const QString& plain) {
            int bad = 0;
            bytes.resize(0);
            if (m_traits.folded)
                platform::encodeKoreanMacAppend(CommonLib::encodingForSpecialCharacter(plain), bytes, bad);
            else
                platform::encodeKoreanMacAppend(plain, bytes, bad);
            unrepresentable += bad;
            piece(bytes);
        },
        s_pieceUnits);
    writeContents(text);
    text.finish();
    replaced = text.replaced();
}

QByteArray FileFramework::getContents(qsizetype* count)
{
    willWriteContents();
    QByteArray all;
    int unrepresentable = 0;
    qsizetype replaced = 0;
    encodeContents([&](QByteArray& bytes) { all += bytes; }, unrepresentable, replaced);
    logReplacedCharacters(replaced);
    platform::logUnrepresentable(unrepresentable);
    if (count)
        *count = all.size();
    return all;
}

void FileFramework::logReplacedCharacters(qsizetype replaced) const
{
    if (replaced > 0)
        qCWarning(lcData).noquote() << QStringLiteral("%1: %2 TAB, NUL, CR or LF character(s) inside values written as spaces")
                                           .arg(QLatin1String(m_traits.className))
                                           .arg(replaced);
}

bool FileFramework::save()
{
    if (m_fileName.isEmpty()) {
        if (m_traits.saveWithoutPath)
            qCWarning(lcData).noquote() << fillTemplate(m_traits.saveWithoutPath, operationName("save"), __LINE__);
        return false;
    }
    return saveAsFileName(m_fileName, true);
}

QString FileFramework::originalCopyName(const QString& path, int attempt)
{
    return path + (attempt <= 1 ? QStringLiteral(".orig") : QStringLiteral(".orig%1").arg(attempt));
}

bool FileFramework::keepOriginal(const QString& path) const
{
    const auto failed = [this](const char* why) {
        qCWarning(lcData).noquote() << QStringLiteral("%1: not saved: the file as read could not be kept (%2)")
                                           .arg(QLatin1String(m_traits.className), QLatin1String(why));
        return false;
    };
    // The file that was read, by its resolved path, never through a link put there since.
    const platform::UniqueFd source = platform::openRegularFile(m_knownOrigin.filePath);
    struct stat info {};
    if (!source.isValid() || ::fstat(source.get(), &info) != 0)
        return failed("not readable");
    // A new entry only: an existing copy (or a link planted at its name) is never written.
    for (int attempt = 1; attempt <= 20; ++attempt) {
        if (::lseek(source.get(), 0, SEEK_SET) != 0)
            return failed("not readable");
        platform::SafeWrite copy(originalCopyName(path, attempt), m_traits.className);
        copy.setExclusive(true);
        copy.setMode(int(info.st_mode & 0666));
        if (!copy.open()) {
            if (copy.outcome() == platform::SafeWrite::Outcome::NameTaken)
                continue;
            return failed("no copy made");
        }
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed("not readable");
            if (n == 0)
                break;
            if (!copy.write(buffer, n))
                return failed("write error");
        }
        if (copy.commit())
            return true;
        if (copy.outcome() != platform::SafeWrite::Outcome::NameTaken)
            return failed("write error");
    }
    return failed("no free name");
}

qsizetype FileFramework::s_pieceUnits = SectionText::kPieceUnits;
qsizetype FileFramework::s_keptBytes = qsizetype(16) << 20;

void FileFramework::setSavePieceSizes(qsizetype pieceUnits, qsizetype keptBytes)
{
    s_pieceUnits = pieceUnits > 0 ? pieceUnits : SectionText::kPieceUnits;
    s_keptBytes = keptBytes >= 0 ? keptBytes : qsizetype(16) << 20;
}

bool FileFramework::saveAsFileName(const QString& name, bool isFullPath)
{
    const QString path = pathFor(name, isFullPath);
    willSave(path);
    // A device, FIFO or socket keeps its name: it is never replaced by a file.
    if (!platform::isWritableTarget(path, m_traits.className))
        return false;
    // A name that is not UTF-8 cannot be handed to the atomic writer as it stands: it
    // would write a file of another name.
    if (platform::hasEscapedBytes(path)) {
        qCWarning(lcData).noquote()
            << QStringLiteral("%1: not saved: the file name is not UTF-8").arg(QLatin1String(m_traits.className));
        return false;
    }
    // The document's own path is written where its file was read, or not at all: a link
    // or folder put in its place since is never written through.
    const bool ownFile = path == m_knownPath;
    const auto notTheSame = [this] {
        qCWarning(lcData).noquote() << QStringLiteral("%1: not saved: the file or its folder changed since it was opened")
                                           .arg(QLatin1String(m_traits.className));
        return false;
    };
    if (ownFile && !m_knownOrigin.known)
        return notTheSame();
    // Written beside the old file and renamed over it only when every byte is out.
    std::optional<platform::SafeWrite> fileHolder;
    if (ownFile)
        fileHolder.emplace(m_knownOrigin, m_traits.className);
    else
        fileHolder.emplace(path, m_traits.className);
    platform::SafeWrite& file = *fileHolder;
    if (!file.open())
        return file.outcome() == platform::SafeWrite::Outcome::NotTheSame ? notTheSame() : false;
    // The refused records are only in the file itself: it is kept before it is replaced.
    if (ownFile && m_refused > 0 && !m_originalKept) {
        if (!keepOriginal(path))
            return false;
        m_originalKept = true;
    }
    willWriteContents();

    // The scrambled file is the text reversed, keyed from its first byte: where a piece
    // goes depends on the whole length, so the length comes first. A small text keeps
    // its encoded bytes for the writing; a large one is encoded a second time, piece by
    // piece, so neither its text nor its bytes are ever held whole.
    QByteArray kept;
    qint64 total = 0;
    bool keeping = true;
    int unrepresentable = 0;
    qsizetype replaced = 0;
    encodeContents(
        [&](QByteArray& bytes) {
            total += bytes.size();
            if (keeping && total > s_keptBytes) {
                keeping = false;
                kept = QByteArray();
            }
            if (keeping) {
                if (kept.capacity() == 0)
                    kept.reserve(s_keptBytes); // untouched room costs no memory
                kept += bytes;
            }
        },
        unrepresentable, replaced);
    logReplacedCharacters(replaced);
    platform::logUnrepresentable(unrepresentable);
    if (total == 0)
        return false;

    int writeError = 0;
    qint64 offset = 0;
    // Bytes that stand at `offset` of the text go, scrambled, to the mirrored place.
    const auto put = [&](char* data, qint64 size) {
        if (writeError != 0 || size == 0)
            return;
        scrambler::scramblePiece(reinterpret_cast<unsigned char*>(data), std::size_t(size), std::uint64_t(offset));
        writeError = platform::writeFully(file.handle(), data, size, total - offset - size);
        if (writeError != 0)
            return;
        offset += size;
    };
    if (keeping) {
        put(kept.data(), kept.size());
    } else {
        int again = 0;
        qsizetype replacedAgain = 0;
        encodeContents([&](QByteArray& bytes) { put(bytes.data(), bytes.size()); }, again, replacedAgain);
    }
    const auto fail = [&](int line) {
        if (m_traits.writeFailed)
            qCWarning(lcData).noquote()
                << fillTemplate(m_traits.writeFailed, operationName("saveAsFileName"), line, int(QFileDevice::WriteError));
        file.cancel();
        return false;
    };
    // The second encoding gives what the first did; anything else is no file to keep.
    if (writeError != 0 || offset != total)
        return fail(__LINE__);
    if (!file.commit()) {
        if (file.outcome() == platform::SafeWrite::Outcome::NotTheSame)
            return notTheSame();
        if (file.outcome() == platform::SafeWrite::Outcome::NotRegular)
            return false;
        return fail(__LINE__);
    }
    m_knownPath = path;
    m_knownOrigin = file.writtenOrigin();
    return true;
}
