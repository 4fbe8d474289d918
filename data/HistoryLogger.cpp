/*
 * Appends timestamped run lines to a single log file that is opened and closed again for each
 * line. sharedInstance sets the path once through setupInstance, and append then reads it for
 * every write. The startLine and finishLine helpers only build text; the caller passes it to
 * append. The mutex guards the path string, not the writing.
 */
#include "data/HistoryLogger.h"

#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/WriteTarget.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace {

constexpr const char* kWriter = "history log";

QString nowText()
{
    return platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

HistoryLogger* HistoryLogger::sharedInstance()
{
    // A function-local static is initialised once even when threads race here, so no caller
    // receives the pointer before setupInstance has finished.
    static HistoryLogger* const instance = [] {
        static HistoryLogger writer;
        writer.setupInstance();
        return &writer;
    }();
    return instance;
}

void HistoryLogger::setupInstance()
{
    const QString path = PXUserDefaults::standardUserDefaults()->LOGSFolderPath() + QStringLiteral("/history.log");
    setFilePath(path);
    if (QFileInfo::exists(path))
        return;
    int error = 0;
    // Without O_TRUNC, a file that appears after the existence check keeps its content. The
    // descriptor closes at the end of this function.
    const platform::UniqueFd fd = platform::openRegularForWriting(path, O_WRONLY | O_CREAT, 0666, kWriter, &error);
    if (!fd.isValid() && error != 0)
        qCWarning(lcData).noquote()
            << PX_WHERE(QStringLiteral("could not create history.log: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
}

void HistoryLogger::append(const QString& line)
{
    // A device or pipe at the log's path is left alone, and never waited on.
    int error = 0;
    platform::UniqueFd fd =
        platform::openRegularForWriting(filePath(), O_WRONLY | O_APPEND | O_CREAT, 0666, kWriter, &error);
    QFile file;
    if (!fd.isValid() || !file.open(fd.get(), QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        // An invalid descriptor with error still 0 means the open was declined without a system
        // error, and the line is dropped without a message here.
        if (fd.isValid() || error != 0)
            qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not open history.log: %1")
                                                        .arg(fd.isValid() ? file.errorString()
                                                                          : QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    // QFile now closes the descriptor because of AutoCloseHandle, so fd must give it up or it
    // would be closed twice. On the failure path above, fd still owns it.
    fd.release();
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size())
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not write history.log: %1").arg(file.errorString()));
}

QString HistoryLogger::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return _filePath;
}

void HistoryLogger::setFilePath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    _filePath = path;
}

QString HistoryLogger::startLine(const QString& option)
{
    // Both values go into one arg call, so a "%2" inside the option text is not taken for a
    // placeholder.
    return QStringLiteral("%1\t옵션 (%2), 점검 시작")
        .arg(nowText(), option.isEmpty() ? QStringLiteral("기본") : option);
}

QString HistoryLogger::finishLine(const QString& elapsed, long count)
{
    return QStringLiteral("%1\t경과 시간 : %2, 총 %3, 점검 종료").arg(nowText(), elapsed, QString::number(count));
}
