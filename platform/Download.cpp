#include "platform/Download.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <optional>

namespace platform {

namespace {

// Error numbers of the outcomes that Qt has no number for.
constexpr int kTimedOutCode = -1001;
constexpr int kTooLargeCode = -1103;
constexpr int kCancelledCode = -999;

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

// How much the socket may hold before it stops reading from the system: a flood waits
// in the kernel, never in this process, until it is checked.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// What is taken from the socket at a time; unparsed bytes never exceed it.
constexpr qint64 kSliceBytes = 64 * 1024;
constexpr int kMaxRedirects = 20;

int networkError(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError: return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError: return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError: return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyConnectionRefusedError: return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError: return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError: return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError: return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyAuthenticationRequiredError: return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::NetworkError: return QNetworkReply::TemporaryNetworkFailureError;
    default: return QNetworkReply::UnknownNetworkError;
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A header value a caller gives never carries a line end into the request.
bool safeHeaderPart(const QByteArray& v)
{
    return !v.contains('\r') && !v.contains('\n') && !v.contains('\0');
}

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
    dropSocket();
}

bool Download::isRunning() const
{
    return m_stage != Stage::Idle;
}

void Download::start(const DownloadRequest& request)
{
    dropSocket();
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
    m_method = request.method.isEmpty() ? QByteArray("GET") : request.method;
    m_sendBody = request.body;
    m_redirects = 0;
    m_headBytes = 0;
    m_body.clear();
    m_windowBytes = 0;
    m_idle->start(qMax(1, request.inactivityTimeoutMs));
    if (request.totalTimeoutMs > 0)
        m_deadline->start(request.totalTimeoutMs);
    if (request.lowSpeedBytes > 0 && request.lowSpeedWindowMs > 0)
        m_speed->start(request.lowSpeedWindowMs);
    connectTo(request.url);
}

void Download::connectTo(const QUrl& url)
{
    m_url = url;
    m_stage = Stage::Connecting;
    m_in.clear();
    m_status = 0;
    m_headers.clear();
    m_left = -1;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        // Reported from the event loop, as every other end is.
        QTimer::singleShot(0, this, [this, url] {
            if (m_stage == Stage::Connecting && m_url == url && !m_socket)
                fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolUnknownError,
                     QStringLiteral("Protocol \"%1\" is unknown").arg(url.scheme()));
        });
        return;
    }
    const bool tls = scheme == QLatin1String("https");
    QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
    m_socket = socket;
    socket->setReadBufferSize(kReadBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &Download::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &Download::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, &Download::onSocketError);
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &Download::onConnected);
        ssl->connectToHostEncrypted(url.host(), port);
    } else {
        connect(socket, &QTcpSocket::connected, this, &Download::onConnected);
        socket->connectToHost(url.host(), port);
    }
}

void Download::onConnected()
{
    if (!m_socket || sender() != m_socket || m_stage != Stage::Connecting)
        return;
    m_idle->start();
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = m_url.scheme().toLower() == QLatin1String("https") ? 443 : 80;
    if (m_url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(m_url.port());

    QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    bool cacheControl = false;
    bool userAgent = false;
    for (const auto& h : m_request.headers) {
        const QByteArray name = h.first.toLower();
        if (!safeHeaderPart(h.first) || !safeHeaderPart(h.second) || h.first.contains(':')
            || name == "host" || name == "content-length" || name == "connection"
            || name == "transfer-encoding" || name == "accept-encoding")
            continue;
        cacheControl = cacheControl || name == "cache-control";
        userAgent = userAgent || name == "user-agent";
        head += h.first + ": " + h.second + "\r\n";
    }
    if (!cacheControl)
        head += "Cache-Control: no-cache\r\n";
    if (!userAgent)
        head += "User-Agent: Mozilla/5.0\r\n";
    head += "Accept-Encoding: identity\r\nConnection: close\r\n";
    if (!m_sendBody.isEmpty() || (m_method != "GET" && m_method != "HEAD"))
        head += "Content-Length: " + QByteArray::number(m_sendBody.size()) + "\r\n";
    head += "\r\n";
    m_stage = Stage::Head;
    m_socket->write(head);
    if (!m_sendBody.isEmpty())
        m_socket->write(m_sendBody);
}

void Download::onReadyRead()
{
    if (!m_socket || sender() != m_socket)
        return;
    consume();
}

// Takes what the socket holds, a slice at a time, through the parser.
bool Download::consume()
{
    while (m_socket && m_socket->bytesAvailable() > 0) {
        if (m_stage == Stage::Connecting)
            return true; // nothing is expected before the request went out
        m_idle->start();
        const qsizetype had = m_in.size();
        m_in.resize(had + kSliceBytes);
        const qint64 got = m_socket->read(m_in.data() + had, kSliceBytes);
        m_in.resize(had + qMax<qint64>(0, got));
        if (got <= 0)
            break;
        qsizetype pos = 0;
        while (pos < m_in.size()) {
            if (m_stage == Stage::Body || m_stage == Stage::ChunkData) {
                const qint64 n = m_left < 0 ? m_in.size() - pos : qMin<qint64>(m_left, m_in.size() - pos);
                if (!takeBody(m_in.constData() + pos, n))
                    return false;
                pos += n;
                if (m_left >= 0) {
                    m_left -= n;
                    if (m_left == 0 && m_stage == Stage::Body) {
                        complete();
                        return false;
                    }
                    if (m_left == 0)
                        m_stage = Stage::ChunkEnd;
                }
                continue;
            }
            // A line of the head, of chunk framing or of trailers.
            const qsizetype end = m_in.indexOf('\n', pos);
            const qsizetype lineBytes = (end < 0 ? m_in.size() : end + 1) - pos;
            const bool counted = m_stage == Stage::Head || m_stage == Stage::Trailers;
            if (counted && m_headBytes + lineBytes > kMaxHeadBytes) {
                fail(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("header too large"));
                return false;
            }
            if (end < 0) {
                // A framing line is short; one that is not is no chunk size.
                if (!counted && m_in.size() - pos > 1024) {
                    fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure,
                         QStringLiteral("invalid chunk size"));
                    return false;
                }
                break; // the rest of the line is still to come
            }
            if (counted)
                m_headBytes += lineBytes;
            QByteArray line = m_in.mid(pos, end - pos);
            pos = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            bool alive = true;
            switch (m_stage) {
            case Stage::Head: alive = headLine(line); break;
            case Stage::ChunkSize: alive = chunkSizeLine(line); break;
            case Stage::ChunkEnd:
                if (!line.isEmpty()) {
                    fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure,
                         QStringLiteral("invalid chunk end"));
                    return false;
                }
                m_stage = Stage::ChunkSize;
                break;
            case Stage::Trailers:
                if (line.isEmpty()) {
                    complete();
                    return false;
                }
                break;
            default: break;
            }
            if (!alive)
                return false;
            if (m_stage == Stage::Connecting) // a redirect: this connection is gone
                return true;
        }
        m_in.remove(0, pos);
    }
    return true;
}

bool Download::headLine(const QByteArray& line)
{
    if (m_status == 0) {
        // The status line; empty lines before it are tolerated.
        if (line.isEmpty())
            return true;
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        const int status = parts.value(1).toInt(&ok);
        if (!line.startsWith("HTTP/1.") || !ok || parts.value(1).size() != 3 || status < 100) {
            fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure,
                 QStringLiteral("invalid HTTP status line"));
            return false;
        }
        m_status = status;
        return true;
    }
    if (line.isEmpty())
        return headDone();
    if ((line.startsWith(' ') || line.startsWith('\t')) && !m_headers.isEmpty()) {
        m_headers.last().second += ' ' + line.trimmed(); // a folded line
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure,
             QStringLiteral("invalid HTTP header"));
        return false;
    }
    m_headers.append(qMakePair(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()));
    return true;
}

bool Download::headDone()
{
    const auto header = [this](const QByteArray& name) {
        QList<QByteArray> values;
        for (const auto& h : m_headers) {
            if (h.first == name)
                values.append(h.second);
        }
        return values;
    };
    if (m_status >= 100 && m_status < 200) {
        // An interim answer: the real one follows on the same connection.
        m_status = 0;
        m_headers.clear();
        return true;
    }
    const QList<QByteArray> location = header("location");
    if (isRedirect(m_status) && !location.isEmpty()) {
        const QUrl next = m_url.resolved(QUrl::fromEncoded(location.first()));
        QString why;
        if (++m_redirects > kMaxRedirects)
            why = QStringLiteral("too many redirects");
        else if (!next.isValid() || (next.scheme().toLower() != QLatin1String("http") && next.scheme().toLower() != QLatin1String("https")))
            why = QStringLiteral("invalid redirect");
        else if (m_url.scheme().toLower() == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
            why = QStringLiteral("insecure redirect");
        if (!why.isEmpty()) {
            fail(DownloadResult::Outcome::TransportError,
                 m_redirects > kMaxRedirects ? QNetworkReply::TooManyRedirectsError : QNetworkReply::InsecureRedirectError, why);
            return false;
        }
        if (m_status == 303 || ((m_status == 301 || m_status == 302) && m_method == "POST")) {
            if (m_method != "HEAD")
                m_method = "GET";
            m_sendBody.clear();
        }
        // The old connection closes before the next one opens.
        QTcpSocket* old = m_socket;
        m_socket = nullptr;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
        connectTo(next);
        return true;
    }

    bool chunked = false;
    for (const QByteArray& te : header("transfer-encoding"))
        chunked = te.toLower().trimmed().endsWith("chunked");
    const QList<QByteArray> lengths = header("content-length");
    if (m_method == "HEAD" || m_status == 204 || m_status == 304) {
        complete();
        return false;
    }
    if (chunked) {
        m_stage = Stage::ChunkSize;
        return true;
    }
    if (!lengths.isEmpty()) {
        bool ok = false;
        const qint64 length = lengths.first().toLongLong(&ok);
        for (const QByteArray& l : lengths)
            ok = ok && l == lengths.first();
        if (!ok || length < 0) {
            fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure,
                 QStringLiteral("invalid Content-Length"));
            return false;
        }
        if (length > m_request.maxBodyBytes) {
            fail(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("body too large"));
            return false;
        }
        if (length == 0) {
            complete();
            return false;
        }
        m_body.reserve(qsizetype(length)); // one buffer, no growing copies
        m_left = length;
    } else {
        m_left = -1;
    }
    m_stage = Stage::Body;
    return true;
}

bool Download::chunkSizeLine(const QByteArray& line)
{
    QByteArray digits = line;
    const qsizetype ext = digits.indexOf(';');
    if (ext >= 0)
        digits.truncate(ext);
    digits = digits.trimmed();
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok, 16);
    if (!ok || size < 0 || digits.size() > 15) {
        fail(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure, QStringLiteral("invalid chunk size"));
        return false;
    }
    if (size == 0) {
        m_stage = Stage::Trailers;
        return true;
    }
    if (m_body.size() + size > m_request.maxBodyBytes) {
        fail(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("body too large"));
        return false;
    }
    m_left = size;
    m_stage = Stage::ChunkData;
    return true;
}

bool Download::takeBody(const char* data, qint64 size)
{
    // Never more than one byte past the cap is taken in: that byte says "too large".
    const qint64 room = m_request.maxBodyBytes + 1 - m_body.size();
    const qint64 n = qBound<qint64>(0, room, size);
    m_body.append(data, qsizetype(n));
    m_windowBytes += n;
    if (m_body.size() > m_request.maxBodyBytes) {
        fail(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("body too large"));
        return false;
    }
    return true;
}

void Download::abort()
{
    if (isRunning())
        fail(DownloadResult::Outcome::Cancelled, kCancelledCode, QStringLiteral("cancelled"));
}

void Download::onTimeout()
{
    if (isRunning())
        fail(DownloadResult::Outcome::TimedOut, kTimedOutCode, timedOutText());
}

void Download::onSpeedCheck()
{
    if (!isRunning())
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

// The connection closed or failed: what it still holds is read first.
void Download::onSocketError()
{
    if (!m_socket || sender() != m_socket)
        return;
    if (!consume() || !m_socket)
        return;
    if (m_stage == Stage::Body && m_left < 0 && m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
        complete(); // a body without a length ends with its connection
        return;
    }
    if (m_socket->error() == QAbstractSocket::UnknownSocketError && m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    const QAbstractSocket::SocketError e = m_socket->error();
    fail(DownloadResult::Outcome::TransportError,
         e == QAbstractSocket::UnknownSocketError ? int(QNetworkReply::RemoteHostClosedError) : networkError(e),
         e == QAbstractSocket::UnknownSocketError ? QStringLiteral("Connection closed") : m_socket->errorString());
}

void Download::complete()
{
    DownloadResult result;
    result.outcome = DownloadResult::Outcome::Finished;
    result.finalUrl = m_url;
    result.httpStatus = m_status;
    result.bytesReceived = m_body.size();
    QByteArray disposition;
    for (const auto& h : m_headers) {
        if (h.first == "content-disposition")
            disposition = h.second;
    }
    result.suggestedFileName = suggestedFileName(disposition, m_url);
    result.body = std::move(m_body);
    finish(std::move(result));
}

void Download::fail(DownloadResult::Outcome outcome, int code, const QString& text)
{
    DownloadResult result;
    result.outcome = outcome;
    result.errorCode = code;
    result.errorText = text;
    result.bytesReceived = m_body.size();
    result.finalUrl = m_url;
    result.httpStatus = m_status;
    finish(std::move(result));
}

void Download::finish(DownloadResult result)
{
    dropSocket();
    // Nothing of an ended attempt stays: its buffers are released, not just emptied.
    m_body = QByteArray();
    m_in = QByteArray();
    m_headers.clear();
    emit finished(result);
}

void Download::dropSocket()
{
    for (QTimer* t : {m_idle, m_deadline, m_speed}) {
        if (t)
            t->stop();
    }
    m_stage = Stage::Idle;
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    // Aborting closes the connection at once, mid-handshake too; the object goes when
    // control returns (it may be the sender of the signal being handled).
    socket->abort();
    socket->deleteLater();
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
