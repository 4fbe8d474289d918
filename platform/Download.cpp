#include "platform/Download.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <optional>

namespace platform {

namespace {

// Error numbers of the outcomes that Qt has no number for.
constexpr int kTimedOutCode = -1001;
constexpr int kTooLargeCode = -1103;
constexpr int kCancelledCode = -999;

// Qt reports HTTP error statuses as reply errors too; with a status present they are
// answers, not transport failures.
bool isHttpStatusError(QNetworkReply::NetworkError e)
{
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
        || e == QNetworkReply::ProtocolInvalidOperationError
        || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
}

// One parameter of a Content-Disposition value; `name` lower-case.
std::optional<QByteArray> dispositionParameter(const QByteArray& header, const QByteArray& name)
{
    qsizetype i = 0;
    const qsizetype n = header.size();
    // Skip the disposition type.
    while (i < n && header.at(i) != ';')
        ++i;
    while (i < n) {
        ++i; // ';'
        while (i < n && (header.at(i) == ' ' || header.at(i) == '\t'))
            ++i;
        const qsizetype keyStart = i;
        while (i < n && header.at(i) != '=' && header.at(i) != ';')
            ++i;
        const QByteArray key = header.mid(keyStart, i - keyStart).trimmed().toLower();
        if (i >= n || header.at(i) == ';')
            continue;
        ++i; // '='
        while (i < n && (header.at(i) == ' ' || header.at(i) == '\t'))
            ++i;
        QByteArray value;
        if (i < n && header.at(i) == '"') {
            ++i;
            while (i < n && header.at(i) != '"') {
                if (header.at(i) == '\\' && i + 1 < n)
                    ++i;
                value.append(header.at(i));
                ++i;
            }
            while (i < n && header.at(i) != ';')
                ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < n && header.at(i) != ';')
                ++i;
            value = header.mid(valueStart, i - valueStart).trimmed();
        }
        if (key == name)
            return value;
    }
    return std::nullopt;
}

QString decodeExtendedValue(const QByteArray& value)
{
    // charset'language'percent-encoded
    const qsizetype first = value.indexOf('\'');
    const qsizetype second = first < 0 ? -1 : value.indexOf('\'', first + 1);
    if (second < 0)
        return {};
    const QByteArray charset = value.left(first).toLower();
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.mid(second + 1));
    if (charset == "utf-8")
        return QString::fromUtf8(bytes);
    if (charset == "iso-8859-1")
        return QString::fromLatin1(bytes);
    return {};
}

} // namespace

QString suggestedFileName(const QByteArray& contentDisposition, const QUrl& finalUrl)
{
    if (const auto ext = dispositionParameter(contentDisposition, "filename*")) {
        const QString name = decodeExtendedValue(*ext);
        if (!name.isEmpty())
            return name;
    }
    if (const auto plain = dispositionParameter(contentDisposition, "filename"); plain && !plain->isEmpty())
        return QString::fromUtf8(*plain);
    return finalUrl.fileName(QUrl::FullyDecoded);
}

QString httpStatusText(int status)
{
    struct Entry {
        int status;
        const char* text;
    };
    static constexpr Entry kTable[] = {
        {100, "continue"}, {101, "switching protocols"},
        {200, "no error"}, {201, "created"}, {202, "accepted"}, {203, "non-authoritative information"},
        {204, "no content"}, {205, "reset content"}, {206, "partial content"},
        {300, "multiple choices"}, {301, "moved permanently"}, {302, "found"}, {303, "see other"},
        {304, "not modified"}, {305, "use proxy"}, {307, "temporarily redirected"}, {308, "permanently redirected"},
        {400, "bad request"}, {401, "unauthorized"}, {402, "payment required"}, {403, "forbidden"},
        {404, "not found"}, {405, "method not allowed"}, {406, "unacceptable"}, {407, "proxy authentication required"},
        {408, "request timed out"}, {409, "conflict"}, {410, "no longer exists"}, {411, "length required"},
        {412, "precondition failed"}, {413, "request too large"}, {414, "requested URL too long"},
        {415, "unsupported media type"}, {416, "requested range not satisfiable"}, {417, "expectation failed"},
        {429, "too many requests"},
        {500, "internal server error"}, {501, "unimplemented"}, {502, "bad gateway"}, {503, "service unavailable"},
        {504, "gateway timed out"}, {505, "unsupported version"},
    };
    for (const Entry& e : kTable) {
        if (e.status == status)
            return QString::fromLatin1(e.text);
    }
    if (status >= 100 && status < 200)
        return QStringLiteral("informational");
    if (status >= 200 && status < 300)
        return QStringLiteral("success");
    if (status >= 300 && status < 400)
        return QStringLiteral("redirected");
    if (status >= 400 && status < 500)
        return QStringLiteral("client error");
    if (status >= 500 && status < 600)
        return QStringLiteral("server error");
    return QStringLiteral("unknown status");
}

// ---- DownloadCancel ----------------------------------------------------------------------

void DownloadCancel::cancel()
{
    std::lock_guard lock(m_mutex);
    m_cancelled.store(true);
    if (m_owner && m_abort)
        QMetaObject::invokeMethod(m_owner, m_abort, Qt::QueuedConnection);
    m_wake.notify_all();
}

bool DownloadCancel::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(qMax(0, ms)), [this] { return m_cancelled.load(); });
    return !m_cancelled.load();
}

void DownloadCancel::attach(QObject* loopOwner, std::function<void()> abort)
{
    std::lock_guard lock(m_mutex);
    m_owner = loopOwner;
    m_abort = std::move(abort);
    if (m_cancelled.load())
        QMetaObject::invokeMethod(m_owner, m_abort, Qt::QueuedConnection);
}

void DownloadCancel::detach()
{
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
    m_abort = nullptr;
}

// ---- Download ----------------------------------------------------------------------------

namespace {

// How much Qt's network thread may hold for a reply before it stops reading the socket:
// the cap is checked as fast as the data comes, never after a flood has piled up.
constexpr qint64 kReadBufferBytes = 1024 * 1024;

} // namespace

QString timedOutText()
{
    return QCoreApplication::translate("QAbstractSocket", "Socket operation timed out");
}

Download::Download(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<platform::DownloadResult>();
}

Download::~Download()
{
    dropReply();
}

bool Download::isRunning() const
{
    return m_reply != nullptr;
}

void Download::start(const DownloadRequest& request)
{
    dropReply();
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(this);
        m_manager->setCache(nullptr);
    }
    const auto timer = [this](QTimer*& t, bool single, void (Download::*slot)()) {
        if (!t) {
            t = new QTimer(this);
            t->setSingleShot(single);
            connect(t, &QTimer::timeout, this, slot);
        }
    };
    timer(m_idle, true, &Download::onTimeout);
    timer(m_deadline, true, &Download::onTimeout);
    timer(m_speed, false, &Download::onSpeedCheck);
    m_request = request;
    m_body.clear();
    m_windowBytes = 0;

    QNetworkRequest r(request.url);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    r.setRawHeader("Cache-Control", "no-cache");
    for (const auto& h : request.headers)
        r.setRawHeader(h.first, h.second);
    m_reply = request.method == "GET" && request.body.isEmpty()
        ? m_manager->get(r)
        : m_manager->sendCustomRequest(r, request.method, request.body);
    m_reply->setReadBufferSize(kReadBufferBytes);
    QNetworkReply* reply = m_reply;
    const auto alive = [this] { m_idle->start(); };
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        if (reply != m_reply)
            return;
        m_idle->start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_request.maxBodyBytes)
            fail(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("body too large"));
        else if (length.isValid() && length.toLongLong() > 0)
            m_body.reserve(qsizetype(length.toLongLong())); // one buffer, no growing copies
    });
    connect(reply, &QNetworkReply::readyRead, this, &Download::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, alive);
    connect(reply, &QNetworkReply::encrypted, this, alive);
    connect(reply, &QNetworkReply::finished, this, &Download::onFinished);
    m_idle->start(qMax(1, request.inactivityTimeoutMs));
    if (request.totalTimeoutMs > 0)
        m_deadline->start(request.totalTimeoutMs);
    if (request.lowSpeedBytes > 0 && request.lowSpeedWindowMs > 0)
        m_speed->start(request.lowSpeedWindowMs);
}

void Download::abort()
{
    if (m_reply)
        fail(DownloadResult::Outcome::Cancelled, kCancelledCode, QStringLiteral("cancelled"));
}

bool Download::takeBody()
{
    // Never more than one byte past the cap is taken in: that byte says "too large".
    const qint64 room = m_request.maxBodyBytes + 1 - m_body.size();
    const qint64 wanted = qBound<qint64>(0, room, m_reply->bytesAvailable());
    if (wanted > 0) {
        // Straight into the body, no piece in between.
        const qsizetype had = m_body.size();
        m_body.resize(had + wanted);
        const qint64 got = m_reply->read(m_body.data() + had, wanted);
        m_body.resize(had + qMax<qint64>(0, got));
        m_windowBytes += qMax<qint64>(0, got);
    }
    if (m_body.size() > m_request.maxBodyBytes) {
        fail(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("body too large"));
        return false;
    }
    return true;
}

void Download::onReadyRead()
{
    if (!m_reply || sender() != m_reply)
        return;
    m_idle->start();
    takeBody();
}

void Download::onTimeout()
{
    if (m_reply)
        fail(DownloadResult::Outcome::TimedOut, kTimedOutCode, timedOutText());
}

void Download::onSpeedCheck()
{
    if (!m_reply)
        return;
    if (m_windowBytes < m_request.lowSpeedBytes) {
        qCInfo(lcPlatform).noquote() << QStringLiteral("download ended: %1 bytes in %2 ms, below the low-speed limit")
                                            .arg(m_windowBytes)
                                            .arg(m_request.lowSpeedWindowMs);
        fail(DownloadResult::Outcome::TimedOut, kTimedOutCode, timedOutText());
        return;
    }
    m_windowBytes = 0;
}

void Download::onFinished()
{
    if (!m_reply || sender() != m_reply)
        return;
    QNetworkReply* reply = m_reply;
    if (!takeBody())
        return;
    DownloadResult result;
    result.finalUrl = reply->url();
    result.bytesReceived = m_body.size();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError && !(status.isValid() && isHttpStatusError(error))) {
        result.outcome = DownloadResult::Outcome::TransportError;
        result.errorCode = int(error);
        result.errorText = reply->errorString();
        result.httpStatus = status.toInt();
    } else {
        result.outcome = DownloadResult::Outcome::Finished;
        result.httpStatus = status.toInt();
        result.body = std::move(m_body);
        result.suggestedFileName = suggestedFileName(reply->rawHeader("Content-Disposition"), result.finalUrl);
    }
    finish(std::move(result));
}

void Download::fail(DownloadResult::Outcome outcome, int code, const QString& text)
{
    DownloadResult result;
    result.outcome = outcome;
    result.errorCode = code;
    result.errorText = text;
    result.bytesReceived = m_body.size();
    if (m_reply) {
        result.finalUrl = m_reply->url();
        result.httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    finish(std::move(result));
}

void Download::finish(DownloadResult result)
{
    dropReply();
    // Nothing of an ended attempt stays: its buffer is released, not just emptied.
    m_body = QByteArray();
    emit finished(result);
}

void Download::dropReply()
{
    for (QTimer* t : {m_idle, m_deadline, m_speed}) {
        if (t)
            t->stop();
    }
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    // Aborting closes the connection at once; the object goes when control returns.
    reply->abort();
    reply->deleteLater();
}

// ---- blocking --------------------------------------------------------------------------

DownloadResult fetchBlocking(const DownloadRequest& request, DownloadCancel* cancel)
{
    DownloadResult result;
    result.outcome = DownloadResult::Outcome::Cancelled;
    result.errorCode = kCancelledCode;
    result.errorText = QStringLiteral("cancelled");
    if (cancel && cancel->isCancelled())
        return result;

    QEventLoop loop;
    {
        Download download;
        bool done = false;
        QObject::connect(&download, &Download::finished, &loop, [&](const DownloadResult& r) {
            result = r;
            done = true;
            loop.quit();
        });
        if (cancel)
            cancel->attach(&download, [&download] { download.abort(); });
        download.start(request);
        if (!done)
            loop.exec();
        if (cancel)
            cancel->detach();
    }
    return result;
}

void setTrustedAuthoritiesForTesting(const QList<QSslCertificate>& authorities)
{
    static const QList<QSslCertificate> system = QSslConfiguration::defaultConfiguration().caCertificates();
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(authorities.isEmpty() ? system : authorities);
    QSslConfiguration::setDefaultConfiguration(conf);
}

} // namespace platform
