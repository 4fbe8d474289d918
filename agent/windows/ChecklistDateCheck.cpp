/*
 * Asks the checklist server for its date and runs a callback when that date beats the file's
 * version. start() stores the version and callback and launches the download; done() turns the
 * result into a Reply, which serverIsNewer() judges, and then emits finished(). One download
 * object serves every request, so a new start() first cuts off the previous one.
 */
#include "agent/windows/ChecklistDateCheck.h"

#include "data/SortCompare.h"
#include "platform/Log.h"

#include "platform/Download.h"

#include <QJsonDocument>
#include <QJsonObject>

const QString ChecklistDateCheck::kRequestPath = QStringLiteral("/cmmn/checklistDate.nis?CHECKLIST_TYPE=4");

ChecklistDateCheck::ChecklistDateCheck(QObject* parent) : QObject(parent), m_download(new platform::Download(this))
{
    connect(m_download, &platform::Download::finished, this, &ChecklistDateCheck::done);
}

ChecklistDateCheck::~ChecklistDateCheck()
{
    // The child download is deleted only by QObject's destructor, after this class's members are
    // gone; disconnecting now keeps done() from running in between.
    m_download->disconnect(this);
}

bool ChecklistDateCheck::isRunning() const
{
    return m_download->isRunning();
}

QUrl ChecklistDateCheck::requestUrl(const QString& host)
{
    return QUrl(QStringLiteral("https://") + host + kRequestPath);
}

bool ChecklistDateCheck::dateIsNewer(const QString& serverDate, const QString& fileVersion)
{
    // Texts of different length are never compared: "20240102" is not newer than "20240101000000".
    // Equal dates are not newer either.
    return serverDate.size() == fileVersion.size() && compareSortValues(serverDate, fileVersion) > 0;
}

bool ChecklistDateCheck::serverIsNewer(const Reply& reply, const QString& fileVersion)
{
    if (reply.errorCode != 0) {
        qCWarning(lcAgent).noquote()
            << QStringLiteral("[checklist data request task] error(%1): %2").arg(reply.errorCode).arg(reply.errorText);
        return false;
    }
    if (reply.status != 200) {
        qCWarning(lcAgent).noquote() << QStringLiteral("[checklist data request task] status code: %1").arg(reply.status);
        return false;
    }
    if (reply.body.isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
    if (doc.isNull())
        return false;
    // Only an object whose DATE is a text counts; anything else is not a date.
    const QJsonValue date = doc.isObject() ? doc.object().value(QStringLiteral("DATE")) : QJsonValue();
    // A missing DATE and a numeric one, as in {"DATE": 20240102}, both end here.
    if (!date.isString()) {
        qCWarning(lcAgent).noquote() << QStringLiteral("[checklist data request task] no DATE text in the reply; ignored");
        return false;
    }
    const QString serverDate = date.toString();
    qCInfo(lcAgent).noquote() << QStringLiteral("[checklist data request task] date: %1").arg(serverDate);
    if (!dateIsNewer(serverDate, fileVersion))
        return false;
    qCInfo(lcAgent).noquote() << QStringLiteral("server's checklist date > file's checklist date");
    return true;
}

void ChecklistDateCheck::start(const QUrl& url, const QString& fileVersion, std::function<void()> newer)
{
    // The earlier request's end is not reported.
    m_download->disconnect(this);
    m_download->abort();
    // The disconnect above also removed the constructor's connection, so without this line done()
    // would never run. Connecting after abort() keeps the dropped request's end from being judged
    // against the new version.
    connect(m_download, &platform::Download::finished, this, &ChecklistDateCheck::done);
    m_fileVersion = fileVersion;
    m_newer = std::move(newer);
    platform::DownloadRequest request;
    request.url = url;
    // A server that trickles its answer is cut off at the same time as a silent one.
    request.inactivityTimeoutMs = m_timeoutMs;
    request.totalTimeoutMs = m_timeoutMs;
    request.maxBodyBytes = kMaxAnswerBytes;
    m_download->start(request);
}

void ChecklistDateCheck::done(const platform::DownloadResult& result)
{
    Reply r;
    // An HTTP error status is an answer, not a transport error.
    if (!result.finished()) {
        r.errorCode = result.errorCode;
        r.errorText = result.errorText;
    }
    r.status = result.httpStatus;
    r.body = result.body;
    // The callback may be empty, and calling an empty std::function throws. finished() follows
    // only once the callback has returned.
    if (serverIsNewer(r, m_fileVersion) && m_newer)
        m_newer();
    emit finished();
}
