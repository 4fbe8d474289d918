#include "data/HistoryLogger.h"

#include "data/PXUserDefaults.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString nowText()
{
    return platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

HistoryLogger* HistoryLogger::sharedInstance()
{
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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not create history.log: %1").arg(file.errorString()));
}

void HistoryLogger::append(const QString& line)
{
    QFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcData).noquote() << PX_WHERE(QStringLiteral("could not open history.log: %1").arg(file.errorString()));
        return;
    }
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
    return QStringLiteral("%1\t옵션 (%2), 점검 시작")
        .arg(nowText(), option.isEmpty() ? QStringLiteral("기본") : option);
}

QString HistoryLogger::finishLine(const QString& elapsed, long count)
{
    return QStringLiteral("%1\t경과 시간 : %2, 총 %3, 점검 종료").arg(nowText(), elapsed, QString::number(count));
}
