#include "data/Logger.h"

#include "data/CommonLib.h"
#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MachineIdentity.h"
#include "platform/SafeWrite.h"
#include "platform/WriteTarget.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

QString nowText()
{
    return platform::Clock::now().toString(QString::fromLatin1(kTimeFormat));
}

// UTF-16LE after a byte-order mark.
QByteArray utf16WithBom(const QString& text)
{
    QByteArray out;
    out.reserve(2 + 2 * text.size());
    out.append('\xFF').append('\xFE');
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray headerBytes(const QJsonObject& header)
{
    return utf16WithBom(QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Indented)));
}

QByteArray lengthWord(int32_t length)
{
    const uint32_t v = uint32_t(length);
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    return QByteArray(bytes, 4);
}

std::optional<int32_t> readLengthWord(QFile& file)
{
    const QByteArray b = file.read(4);
    if (b.size() != 4)
        return std::nullopt;
    const auto byte = [&](int i) { return uint32_t(uchar(b.at(i))); };
    return int32_t(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
}

// The serial number as one path component.
QString serialFileName()
{
    QString serial = platform::machineSerialNumber();
    for (QChar& c : serial)
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    if (serial.isEmpty() || serial == QLatin1String(".") || serial == QLatin1String(".."))
        serial = QStringLiteral("unknown");
    return serial;
}

// The log is named by its kind only: its file name is the machine's serial number and
// its path holds the user's home folder; some error texts quote the path.
void warn(const QString& what, const QFileDevice& file)
{
    QString why = file.errorString();
    const QString path = file.fileName();
    if (!path.isEmpty()) {
        why.replace(QFileInfo(path).absoluteFilePath(), QStringLiteral("the log file"));
        why.replace(path, QStringLiteral("the log file"));
    }
    qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("%1 the inspection log: %2").arg(what, why));
}

constexpr const char* kWriter = "inspection log";

// Opens the log through the check every writer makes: anything but a regular file is
// refused without waiting on it and left as it is. A failure is logged by its reason.
bool openLog(QFile& file, const QString& path, int flags, QIODevice::OpenMode mode, const QString& what)
{
    int error = 0;
    platform::UniqueFd fd = platform::openRegularForWriting(path, flags, 0666, kWriter, &error);
    if (!fd.isValid()) {
        if (error != 0)
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("%1 the inspection log: %2")
                                                        .arg(what, QString::fromLocal8Bit(std::strerror(error))));
        return false;
    }
    if (!file.open(fd.get(), mode, QFileDevice::AutoCloseHandle)) {
        warn(what, file);
        return false;
    }
    fd.release();
    return true;
}

} // namespace

Logger::Logger(const QString& filePath)
{
    // Reading waits on a FIFO for ever: only a regular file is read.
    if (!platform::isWritableTarget(filePath, kWriter))
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    _filePath = filePath;
    const auto length = readLengthWord(file);
    if (!length || *length <= 0 || *length > file.size() - 4)
        return;
    const QByteArray bytes = file.read(*length);
    if (bytes.size() != *length)
        return;
    // The header's encoding comes from its byte-order mark.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    const QString text = decode(bytes);
    if (decode.hasError())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return;
    metaDataLength = *length;
    metaData = doc.object();
    _userName = metaData.value(QStringLiteral("USER_NAME")).toString();
    _company = metaData.value(QStringLiteral("GROUP_NAME")).toString();
    _pcName = metaData.value(QStringLiteral("PC_NAME")).toString();
    _HRFFileName = metaData.value(QStringLiteral("HRF_FILE")).toString();
    _IPAddress = metaData.value(QStringLiteral("PC_IP")).toString();
    _startTime = metaData.value(QStringLiteral("START_TIME")).toString();
    _endTime = metaData.value(QStringLiteral("END_TIME")).toString();
    _memo = metaData.value(QStringLiteral("MEMO")).toString();
}

Logger* Logger::sharedInstance()
{
    static Logger* const instance = [] {
        static Logger writer;
        writer.setupInstance();
        return &writer;
    }();
    return instance;
}

void Logger::setupInstance()
{
    const QString folder = PXUserDefaults::standardUserDefaults()->LOGSFolderPath() + QLatin1Char('/')
        + platform::Clock::now().toString(QStringLiteral("yyyyMMdd"));
    const QString path = folder + QLatin1Char('/') + serialFileName() + QStringLiteral(".log");
    if (!CommonLib::isDirectory(folder))
        CommonLib::mkdirs(folder);
    QMutexLocker lock(&m_mutex);
    _filePath = path;
    metaData = QJsonObject();
}

void Logger::startInspect()
{
    // The host summary may still be in the making: wait for it before taking the lock.
    const QString ip = PXUserDefaults::standardUserDefaults()->IPAddress();

    QMutexLocker lock(&m_mutex);
    if (_filePath.isEmpty())
        return;
    // The day's log is replaced through the writer: never a device or pipe that stands
    // at its path, never where a link leads; the new one keeps the owner and mode of the old.
    platform::SafeWrite file(_filePath, kWriter);
    if (!file.open()) {
        if (file.outcome() != platform::SafeWrite::Outcome::NotRegular)
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not create the inspection log: %1").arg(file.errorString()));
        return;
    }
    metaData = QJsonObject{
        {QStringLiteral("USER_NAME"), _userName},
        {QStringLiteral("GROUP_NAME"), _company},
        {QStringLiteral("PC_NAME"), _pcName},
        {QStringLiteral("PC_IP"), ip},
        {QStringLiteral("START_TIME"), nowText()},
        {QStringLiteral("END_TIME"), QStringLiteral("0000-00-00 00:00:00")},
        {QStringLiteral("MEMO"), QString()},
        {QStringLiteral("HRF_FILE"), _HRFFileName},
    };
    const QByteArray header = headerBytes(metaData);
    metaDataLength = int32_t(header.size());
    const QByteArray bytes = lengthWord(metaDataLength) + header;
    if (!file.write(bytes) || !file.commit())
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not write the inspection log: %1").arg(file.errorString()));
}

void Logger::appendFilePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    if (_filePath.isEmpty())
        return;
    // Only after a run's header: a path line alone would make a file no reader can parse.
    QFile file;
    if (!openLog(file, _filePath, O_WRONLY | O_APPEND, QIODevice::WriteOnly | QIODevice::Append,
                 QStringLiteral("could not open")))
        return;
    const QByteArray bytes = utf16WithBom(path) + utf16WithBom(QStringLiteral("\n"));
    if (file.write(bytes) != bytes.size())
        warn(QStringLiteral("could not write"), file);
}

void Logger::finishInspect()
{
    QMutexLocker lock(&m_mutex);
    // Without the header of a run there is nothing to finish; writing one would
    // spoil the log that is there.
    if (_filePath.isEmpty() || metaData.isEmpty())
        return;
    QFile file;
    if (!openLog(file, _filePath, O_RDWR, QIODevice::ReadWrite, QStringLiteral("could not open")))
        return;
    metaData.insert(QStringLiteral("END_TIME"), nowText());
    const QByteArray header = headerBytes(metaData);
    const auto onDisk = readLengthWord(file);
    if (onDisk && *onDisk == header.size()) {
        if (!file.seek(4) || file.write(header) != header.size())
            warn(QStringLiteral("could not write"), file);
        metaDataLength = int32_t(header.size());
        return;
    }

    // The new header has another length: rewrite the whole file, keeping the path
    // lines that follow the old header.
    QByteArray rest;
    if (onDisk && *onDisk >= 0 && *onDisk <= file.size() - 4 && file.seek(4 + qint64(*onDisk)))
        rest = file.readAll();
    file.close();
    platform::SafeWrite out(_filePath, kWriter);
    const QByteArray bytes = lengthWord(int32_t(header.size())) + header + rest;
    if (!out.open() || !out.write(bytes) || !out.commit()) {
        if (out.outcome() != platform::SafeWrite::Outcome::NotRegular)
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not rewrite the inspection log: %1").arg(out.errorString()));
        return;
    }
    metaDataLength = int32_t(header.size());
}

#define PX_LOGGER_PROPERTY(getter, setter, member)      \
    QString Logger::getter() const                      \
    {                                                   \
        QMutexLocker lock(&m_mutex);                    \
        return member;                                  \
    }                                                   \
    void Logger::setter(const QString& value)           \
    {                                                   \
        QMutexLocker lock(&m_mutex);                    \
        member = value;                                 \
    }

PX_LOGGER_PROPERTY(userName, setUserName, _userName)
PX_LOGGER_PROPERTY(company, setCompany, _company)
PX_LOGGER_PROPERTY(pcName, setPcName, _pcName)
PX_LOGGER_PROPERTY(HRFFileName, setHRFFileName, _HRFFileName)
PX_LOGGER_PROPERTY(IPAddress, setIPAddress, _IPAddress)
PX_LOGGER_PROPERTY(startTime, setStartTime, _startTime)
PX_LOGGER_PROPERTY(endTime, setEndTime, _endTime)
PX_LOGGER_PROPERTY(memo, setMemo, _memo)
PX_LOGGER_PROPERTY(filePath, setFilePath, _filePath)

#undef PX_LOGGER_PROPERTY
