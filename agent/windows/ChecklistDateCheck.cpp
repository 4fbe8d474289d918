#include "agent/windows/ChecklistDateCheck.h"

#include "data/SortCompare.h"
#include "platform/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

const QString ChecklistDateCheck::kRequestPath = QStringLiteral("/cmmn/checklistDate.nis?CHECKLIST_TYPE=4");

ChecklistDateCheck::ChecklistDateCheck(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this)) {}

ChecklistDateCheck::~ChecklistDateCheck()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QUrl ChecklistDateCheck::requestUrl(const QString& host)
{
    return QUrl(QStringLiteral("https://") + host + kRequestPath);
}

bool ChecklistDateCheck::dateIsNewer(const QString& serverDate, const QString& fileVersion)
{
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
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_fileVersion = fileVersion;
    m_newer = std::move(newer);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setTransferTimeout(m_timeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &ChecklistDateCheck::done);
}

void ChecklistDateCheck::done()
{
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    Reply r;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status is an answer, not a transport error.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        r.errorCode = int(reply->error());
        r.errorText = reply->errorString();
    }
    r.status = status;
    r.body = reply->readAll();
    reply->deleteLater();
    if (serverIsNewer(r, m_fileVersion) && m_newer)
        m_newer();
    emit finished();
}
