#include "data/FileFramework.h"

#include "data/CommonLib.h"
#include "data/RegularFile.h"
#include "data/SectionLines.h"
#include "platform/KoreanMacCodec.h"
#include "platform/Log.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <optional>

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
            multi->m_arrData().clear();
        else if (auto* single = dynamic_cast<TableSingle*>(s.table))
            single->m_arrData().clear();
    }
    m_fileName.clear();
}

bool FileFramework::openWithFileName(const QString& name, bool isFullPath)
{
    if (!m_traits.readable || m_sections.empty()) {
        qCInfo(lcData).noquote() << QStringLiteral("FileFramework:openWithFileName:%1").arg(name);
        return false;
    }
    qCInfo(lcData).noquote() << QStringLiteral("%1:openWithFileName:%2").arg(QLatin1String(m_traits.className), name);
    const QString op = operationName("openWithFileName");
    const QString path = pathFor(name, isFullPath);

    SectionLines lines;
    {
        // A folder, FIFO, socket or device is refused at once, as a file that cannot be opened.
        StdioFile file = openRegularFileForReading(path);
        const int error = file ? std::ferror(file.get()) : 0;
        if (!file || error != 0) {
            if (m_traits.openFailed)
                qCWarning(lcData).noquote() << fillTemplate(m_traits.openFailed, op, __LINE__, error);
            return false;
        }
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

    for (const Section& s : m_sections) {
        Table& table = *s.table;
        // A many-record table takes a record of exactly its column count as it stands; a
        // one-record table takes any (padded or cut).
        auto* multi = dynamic_cast<TableMulti*>(&table);
        const qsizetype columns = multi ? multi->m_arrField().size() : 0;
        const int32_t end = table.getEndPosition();
        const qsizetype coming = end - table.getStartPosition() - 1;
        if (multi)
            multi->m_arrData().reserve(multi->m_arrData().size() + coming);
        willAddRecords(table, coming);
        for (int32_t i = table.getStartPosition() + 1; i < end; ++i) {
            const QStringView line = lines.at(i);
            qint64 index = -1;
            if (multi) {
                if (std::optional<QStringList> record = splitRecord(line, columns)) {
                    multi->m_arrData().append(std::move(*record));
                    index = multi->m_arrData().size() - 1;
                }
            } else {
                index = table.add(*splitRecord(line, -1));
            }
            if (index >= 0) {
                recordAdded(table, index);
                continue;
            }
            if (!s.insertFailed)
                continue;
            const QString shown = m_traits.logsRecordText
                ? line.toString()
                : QStringLiteral("line %1 (%2 values)").arg(i).arg(line.count(QLatin1Char('\t')) + 1);
            qCWarning(lcData).noquote() << fillTemplate(s.insertFailed, op, __LINE__, 0, shown);
        }
    }

    m_fileName = path;
    return true;
}

QByteArray FileFramework::getContents(qsizetype* count)
{
    QString text;
    qsizetype replaced = 0;
    for (const Section& s : m_sections) {
        const Table& table = *s.table;
        const std::size_t records = table.getCount();
        if (text.capacity() - text.size() < qsizetype(records) * 64)
            text.reserve(text.size() + qsizetype(records) * 160 + 64);
        text += makeStartTag(table.getTag());
        appendLinefeed(text);
        for (std::size_t i = 0; i < records; ++i)
            appendRecordLine(text, table.getAt(int32_t(i)).value_or(QStringList()), replaced);
        text += makeEndTag(table.getTag());
        appendLinefeed(text);
    }
    logReplacedCharacters(replaced);
    if (m_traits.folded)
        text = CommonLib::encodingForSpecialCharacter(text);
    QByteArray bytes = platform::encodeKoreanMac(text);
    if (count)
        *count = bytes.size();
    return bytes;
}

namespace {

bool breaksRecord(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == 0;
}

} // namespace

void FileFramework::appendRecordLine(QString& text, const QStringList& values, qsizetype& replaced)
{
    for (qsizetype v = 0; v < values.size(); ++v) {
        if (v > 0)
            text += QLatin1Char('\t');
        const QString& value = values.at(v);
        const auto* s = reinterpret_cast<const char16_t*>(value.utf16());
        const qsizetype n = value.size();
        qsizetype i = 0;
        while (i < n && (s[i] >= 0x20 || !breaksRecord(s[i])))
            ++i;
        if (i == n) {
            text += value;
            continue;
        }
        const qsizetype from = text.size();
        text += value;
        QChar* d = text.data() + from;
        for (; i < n; ++i) {
            if (breaksRecord(s[i])) {
                d[i] = QLatin1Char(' ');
                ++replaced;
            }
        }
    }
    appendLinefeed(text);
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

bool FileFramework::saveAsFileName(const QString& name, bool isFullPath)
{
    const QString path = pathFor(name, isFullPath);
    willSave(path);
    qsizetype count = 0;
    QByteArray bytes = getContents(&count);
    if (count == 0 || count > qsizetype(std::numeric_limits<uint32_t>::max()))
        return false;
    CommonLib::Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), uint32_t(count));

    // Written beside the old file and renamed over it only when every byte is out.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto fail = [&](int line) {
        // A short write leaves no error behind; it is a write error all the same.
        const int code = file.error() != QFileDevice::NoError ? int(file.error()) : int(QFileDevice::WriteError);
        if (m_traits.writeFailed)
            qCWarning(lcData).noquote()
                << fillTemplate(m_traits.writeFailed, operationName("saveAsFileName"), line, code);
        file.cancelWriting();
        return false;
    };
    if (file.write(bytes) != bytes.size())
        return fail(__LINE__);
    if (!file.commit())
        return fail(__LINE__);
    return true;
}
