#include "platform/Download.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QVariant>
#include <QTimer>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <sys/mman.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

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

constexpr long kMaxRedirects = 20;
// A body without a length is taken in blocks of this size and joined once at its end,
// block by block, so that it never holds much more than the body itself.
constexpr size_t kBlockBytes = 1024 * 1024;

// Where a test's authorities are kept: on the application object, so that a loaded
// plug-in's own copy of this layer sees them too.
constexpr char kTestAuthoritiesKey[] = "scrutorTestAuthorities";

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The test authorities as PEM, or empty for the system's store.
QByteArray testAuthoritiesPem()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(kTestAuthoritiesKey).toByteArray() : QByteArray();
}

QString socketText(const char* text)
{
    return QCoreApplication::translate("QAbstractSocket", text);
}

// A name under the reserved ".invalid" domain never resolves: nobody is asked.
bool isInvalidDomain(QString host)
{
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    host = host.toLower();
    return host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

bool headerNameIs(const QByteArray& line, const char* name, QByteArray* value)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || line.left(colon).trimmed().toLower() != name)
        return false;
    *value = line.mid(colon + 1).trimmed();
    return true;
}

// The body as it arrives: one buffer of the announced size, or blocks that are joined
// once at the end and released one by one as they are copied.
class Body {
public:
    Body() = default;
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;
    ~Body() { clear(); }

    qint64 size() const { return m_size; }
    void expect(qint64 length)
    {
        if (m_size == 0 && m_blocks.empty() && length > 0) {
            m_whole.reserve(qsizetype(length));
            m_direct = true;
        }
    }
    bool append(const char* data, qint64 n)
    {
        if (m_direct && m_whole.size() + n <= m_whole.capacity()) {
            m_whole.append(data, qsizetype(n));
            m_size += n;
            return true;
        }
        if (m_direct) { // more than announced: curl ends that as an error; keep counting
            m_size += n;
            return true;
        }
        while (n > 0) {
            if (m_blocks.empty() || m_used == kBlockBytes) {
                void* block = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (block == MAP_FAILED)
                    return false;
                m_blocks.push_back(static_cast<char*>(block));
                m_used = 0;
            }
            const size_t take = qMin<size_t>(size_t(n), kBlockBytes - m_used);
            std::memcpy(m_blocks.back() + m_used, data, take);
            m_used += take;
            m_size += qint64(take);
            data += take;
            n -= qint64(take);
        }
        return true;
    }
    QByteArray take()
    {
        if (m_direct) {
            QByteArray out = std::move(m_whole);
            clear();
            return out;
        }
        QByteArray out(qsizetype(m_size), Qt::Uninitialized);
        char* to = out.data();
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            const size_t n = i + 1 == m_blocks.size() ? m_used : kBlockBytes;
            std::memcpy(to, m_blocks[i], n);
            to += n;
            ::munmap(m_blocks[i], kBlockBytes);
            m_blocks[i] = nullptr;
        }
        clear();
        return out;
    }
    void clear()
    {
        for (char* b : m_blocks) {
            if (b)
                ::munmap(b, kBlockBytes);
        }
        m_blocks.clear();
        m_whole = QByteArray();
        m_direct = false;
        m_used = 0;
        m_size = 0;
    }

private:
    QByteArray m_whole;
    bool m_direct = false;
    std::vector<char*> m_blocks;
    size_t m_used = 0; // of the last block
    qint64 m_size = 0;
};

} // namespace

// One request: its curl handles, the notifiers of their sockets and what the callbacks
// have seen. Lives on the Download's thread; the callbacks run there too, inside curl's
// calls, so they only record and never end the request themselves.
struct Download::Transfer {
    Download* owner;
    DownloadRequest request;
    quint64 serial;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    std::unordered_map<curl_socket_t, std::unique_ptr<QSocketNotifier>> readers, writers;
    bool closing = false;

    qint64 headBytes = 0;
    Body body;
    bool bodyStarted = false;
    bool sawHttps = false;
    // Of the latest TLS connection: the peer ended its data with close_notify.
    bool closeNotify = false;
    // Of the latest response.
    QByteArray contentLength;
    bool chunked = false;
    QByteArray contentEncoding;
    QByteArray contentDisposition;
    // Set by a callback that refused what it saw.
    std::optional<DownloadResult> verdict;

    Transfer(Download* d, const DownloadRequest& r, quint64 s) : owner(d), request(r), serial(s) {}
    ~Transfer()
    {
        closing = true;
        // The notifiers go before curl closes their sockets.
        readers.clear();
        writers.clear();
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    void refuse(DownloadResult::Outcome outcome, int code, const QString& text)
    {
        if (verdict)
            return;
        DownloadResult r;
        r.outcome = outcome;
        r.errorCode = code;
        r.errorText = text;
        verdict = std::move(r);
    }
    void protocolFailure(const char* text)
    {
        refuse(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure, QString::fromLatin1(text));
    }
    // A body in a content coding is refused: nothing here decodes it.
    bool coded() const
    {
        for (const QByteArray& c : contentEncoding.split(',')) {
            const QByteArray token = c.trimmed().toLower();
            if (!token.isEmpty() && token != "identity")
                return true;
        }
        return false;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        t->owner->m_idle->start();
        t->headBytes += qint64(n);
        if (t->headBytes > kMaxHeadBytes) {
            t->refuse(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("header too large"));
            return 0;
        }
        QByteArray line(data, qsizetype(n));
        if (line.contains('\0')) {
            t->protocolFailure("invalid HTTP header");
            return 0;
        }
        line = line.trimmed();
        QByteArray value;
        if (line.startsWith("HTTP/")) { // a new response of the request
            t->contentLength.clear();
            t->chunked = false;
            t->contentEncoding.clear();
            t->contentDisposition.clear();
        } else if (headerNameIs(line, "content-length", &value)) {
            // Digits only, and one value however often it is repeated.
            bool digits = !value.isEmpty();
            for (const char c : value)
                digits = digits && c >= '0' && c <= '9';
            if (!digits || (!t->contentLength.isNull() && t->contentLength != value)) {
                t->protocolFailure("invalid Content-Length");
                return 0;
            }
            t->contentLength = value;
        } else if (headerNameIs(line, "transfer-encoding", &value)) {
            // Chunked is the only transfer coding taken.
            if (value.trimmed().toLower() != "chunked") {
                t->protocolFailure("unsupported transfer coding");
                return 0;
            }
            t->chunked = true;
        } else if (headerNameIs(line, "content-encoding", &value)) {
            t->contentEncoding += (t->contentEncoding.isEmpty() ? "" : ",") + value;
        } else if (headerNameIs(line, "content-disposition", &value)) {
            t->contentDisposition = value;
        }
        return n;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        t->owner->m_idle->start();
        if (!t->bodyStarted) {
            t->bodyStarted = true;
            if (t->coded()) {
                t->protocolFailure("unsupported content coding");
                return 0;
            }
            curl_off_t length = -1;
            if (curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK
                && length <= t->request.maxBodyBytes)
                t->body.expect(length); // one buffer, no growing copies
        }
        // Never more than one byte past the cap is taken in: that byte says "too large".
        const qint64 room = t->request.maxBodyBytes + 1 - t->body.size();
        const qint64 take = qBound<qint64>(0, room, qint64(n));
        if (!t->body.append(data, take)) {
            t->refuse(DownloadResult::Outcome::TransportError, QNetworkReply::UnknownNetworkError,
                      QStringLiteral("out of memory"));
            return 0;
        }
        if (t->body.size() > t->request.maxBodyBytes) {
            t->refuse(DownloadResult::Outcome::TooLarge, kTooLargeCode, QStringLiteral("body too large"));
            return 0;
        }
        return n;
    }

    // Each TLS connection gets its own context: watch it for the peer's close_notify,
    // which libcurl does not tell apart from a bare end of the stream.
    static CURLcode onSslContext(CURL*, void* sslContext, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        t->closeNotify = false;
        auto* ctx = static_cast<SSL_CTX*>(sslContext);
        SSL_CTX_set_msg_callback(ctx, &Transfer::onTlsMessage);
        SSL_CTX_set_msg_callback_arg(ctx, t);
        return CURLE_OK;
    }
    static void onTlsMessage(int written, int, int contentType, const void* buf, size_t len, SSL*, void* user)
    {
        const auto* bytes = static_cast<const unsigned char*>(buf);
        if (!written && contentType == SSL3_RT_ALERT && len >= 2 && bytes[1] == SSL_AD_CLOSE_NOTIFY)
            static_cast<Transfer*>(user)->closeNotify = true;
    }
    // Over TLS a body that only the end of the stream delimits is whole only if the
    // peer said so; a bare end may be a cut made by anyone on the way.
    bool cutShort() const
    {
        const char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const QByteArray method = request.method.toUpper();
        const bool bodyless = method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
        return url && QByteArray(url).toLower().startsWith("https:") && !bodyless && contentLength.isNull()
            && !chunked && !closeNotify;
    }

    // Any thread may cancel a blocking fetch; curl asks here between its steps.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->owner->m_cancelFlag && t->owner->m_cancelFlag->load()) {
            t->refuse(DownloadResult::Outcome::Cancelled, kCancelledCode, QStringLiteral("cancelled"));
            return 1;
        }
        return 0;
    }

    // Before each request of the chain is sent: once on HTTPS, never back to plain HTTP.
    static int onConnected(void* user, char*, char*, int, int)
    {
        auto* t = static_cast<Transfer*>(user);
        const char* url = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
        const bool https = url && QByteArray(url).toLower().startsWith("https:");
        if (t->sawHttps && !https) {
            t->refuse(DownloadResult::Outcome::TransportError, QNetworkReply::InsecureRedirectError,
                      QStringLiteral("insecure redirect"));
            return CURL_PREREQFUNC_ABORT;
        }
        t->sawHttps = t->sawHttps || https;
        return CURL_PREREQFUNC_OK;
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->closing)
            return 0;
        const auto watch = [t, socket](std::unordered_map<curl_socket_t, std::unique_ptr<QSocketNotifier>>& set,
                                       QSocketNotifier::Type type, bool on, int action) {
            auto it = set.find(socket);
            if (!on) {
                if (it != set.end())
                    it->second->setEnabled(false);
                return;
            }
            if (it == set.end()) {
                auto notifier = std::make_unique<QSocketNotifier>(qintptr(socket), type);
                Download* owner = t->owner;
                QObject::connect(notifier.get(), &QSocketNotifier::activated, owner,
                                 [owner, socket, action] { owner->drive(socket, action); });
                it = set.emplace(socket, std::move(notifier)).first;
            }
            it->second->setEnabled(true);
        };
        if (what == CURL_POLL_REMOVE) {
            // Not deleted here: one of them may be the sender that led into curl.
            for (auto* set : {&t->readers, &t->writers}) {
                if (auto it = set->find(socket); it != set->end()) {
                    it->second->setEnabled(false);
                    t->retired.push_back(std::move(it->second));
                    set->erase(it);
                }
            }
            return 0;
        }
        watch(t->readers, QSocketNotifier::Read, what & CURL_POLL_IN, CURL_CSELECT_IN);
        watch(t->writers, QSocketNotifier::Write, what & CURL_POLL_OUT, CURL_CSELECT_OUT);
        return 0;
    }

    static int onTimer(CURLM*, long ms, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        if (t->closing)
            return 0;
        if (ms < 0)
            t->owner->m_curlTimer->stop();
        else
            t->owner->m_curlTimer->start(int(qMin<long>(ms, 24l * 3600 * 1000)));
        return 0;
    }

    std::vector<std::unique_ptr<QSocketNotifier>> retired;
};

namespace {

// Outcome, Qt's error number and text of a transfer curl ended with `code`.
DownloadResult curlFailure(CURLcode code, const char* detail, qint64 bodyBytes)
{
    using O = DownloadResult::Outcome;
    DownloadResult r;
    r.outcome = O::TransportError;
    const QString curlText = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    const auto set = [&r](O outcome, int error, const QString& text) {
        r.outcome = outcome;
        r.errorCode = error;
        r.errorText = text;
    };
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        if (curlText.contains(QLatin1String("too slow")))
            qCInfo(lcPlatform).noquote() << QStringLiteral("download ended: %1").arg(curlText);
        set(O::TimedOut, kTimedOutCode, timedOutText());
        break;
    case CURLE_FILESIZE_EXCEEDED: set(O::TooLarge, kTooLargeCode, QStringLiteral("body too large")); break;
    case CURLE_OUT_OF_MEMORY:
        // curl holds a header line whole: one past its own limit is past ours too.
        if (bodyBytes == 0)
            set(O::TooLarge, kTooLargeCode, QStringLiteral("header too large"));
        else
            set(O::TransportError, QNetworkReply::UnknownNetworkError, curlText);
        break;
    case CURLE_COULDNT_CONNECT:
        set(O::TransportError, QNetworkReply::ConnectionRefusedError, socketText("Connection refused"));
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        set(O::TransportError, QNetworkReply::HostNotFoundError, socketText("Host not found"));
        break;
    case CURLE_COULDNT_RESOLVE_PROXY: set(O::TransportError, QNetworkReply::ProxyNotFoundError, curlText); break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        set(O::TransportError, QNetworkReply::SslHandshakeFailedError, curlText);
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        set(O::TransportError, QNetworkReply::RemoteHostClosedError,
            socketText("The remote host closed the connection"));
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        set(O::TransportError, QNetworkReply::TooManyRedirectsError, QStringLiteral("too many redirects"));
        break;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_FUNCTION_ARGUMENT:
        set(O::TransportError, QNetworkReply::ProtocolFailure, curlText);
        break;
    case CURLE_PROXY: set(O::TransportError, QNetworkReply::ProxyConnectionRefusedError, curlText); break;
    default: set(O::TransportError, QNetworkReply::UnknownNetworkError, curlText); break;
    }
    return r;
}

} // namespace

QString timedOutText()
{
    return QCoreApplication::translate("QAbstractSocket", "Socket operation timed out");
}

Download::Download(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<platform::DownloadResult>();
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (!m_transfer)
            return;
        DownloadResult r;
        r.outcome = DownloadResult::Outcome::TimedOut;
        r.errorCode = kTimedOutCode;
        r.errorText = timedOutText();
        end(std::move(r));
    });
    m_curlTimer = new QTimer(this);
    m_curlTimer->setSingleShot(true);
    connect(m_curlTimer, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
}

Download::~Download()
{
    m_transfer.reset();
}

bool Download::isRunning() const
{
    return m_transfer != nullptr;
}

void Download::start(const DownloadRequest& request)
{
    if (m_transfer)
        end({}, false);
    initCurl();
    m_transfer = std::make_unique<Transfer>(this, request, ++m_serial);
    Transfer* t = m_transfer.get();
    m_idle->start(qMax(1, request.inactivityTimeoutMs));

    const QString scheme = request.url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || request.url.host().isEmpty()) {
        DownloadResult r;
        r.errorCode = QNetworkReply::ProtocolUnknownError;
        r.errorText = QStringLiteral("Protocol \"%1\" is unknown").arg(request.url.scheme());
        failLater(r);
        return;
    }
    if (isInvalidDomain(request.url.host())) {
        DownloadResult r;
        r.errorCode = QNetworkReply::HostNotFoundError;
        r.errorText = socketText("Host not found");
        failLater(r);
        return;
    }
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    if (!t->multi || !t->easy) {
        DownloadResult r;
        r.errorCode = QNetworkReply::UnknownNetworkError;
        r.errorText = QStringLiteral("out of memory");
        failLater(r);
        return;
    }
    curl_multi_setopt(t->multi, CURLMOPT_SOCKETFUNCTION, &Transfer::onSocket);
    curl_multi_setopt(t->multi, CURLMOPT_SOCKETDATA, t);
    curl_multi_setopt(t->multi, CURLMOPT_TIMERFUNCTION, &Transfer::onTimer);
    curl_multi_setopt(t->multi, CURLMOPT_TIMERDATA, t);

    CURL* e = t->easy;
    const bool tls = scheme == QLatin1String("https");
    curl_easy_setopt(e, CURLOPT_URL, request.url.toEncoded().constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, tls ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Nothing of a request outlives it: no connection kept or taken from an earlier one.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray pem = testAuthoritiesPem();
    if (!pem.isEmpty()) {
        curl_blob blob{const_cast<char*>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    }
    // Codings are refused, never decoded (see onHeader and onBody); chunks are undone.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    if (request.lowSpeedBytes > 0 && request.lowSpeedWindowMs > 0) {
        // curl counts in whole seconds: the same rate over the window rounded up.
        const long seconds = qMax(1L, long((request.lowSpeedWindowMs + 999) / 1000));
        const long rate = qMax(1L, long((request.lowSpeedBytes * 1000 + request.lowSpeedWindowMs - 1) / request.lowSpeedWindowMs));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, rate);
    }
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onSslContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, t);

    const QByteArray method = request.method.isEmpty() ? QByteArray("GET") : request.method.toUpper();
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (!request.body.isEmpty() || (method != "GET")) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.body.constData());
        if (method != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    bool cacheControl = false;
    bool userAgent = false;
    const auto safe = [](const QByteArray& v) { return !v.contains('\r') && !v.contains('\n') && !v.contains('\0'); };
    for (const auto& h : request.headers) {
        const QByteArray name = h.first.trimmed().toLower();
        // A caller's header never carries a line end, nor replaces the framing or coding.
        if (name.isEmpty() || !safe(h.first) || !safe(h.second) || h.first.contains(':') || name == "host"
            || name == "content-length" || name == "connection" || name == "transfer-encoding"
            || name == "accept-encoding" || name == "expect")
            continue;
        cacheControl = cacheControl || name == "cache-control";
        userAgent = userAgent || name == "user-agent";
        t->headers = curl_slist_append(t->headers, QByteArray(h.first + ": " + h.second).constData());
    }
    if (!cacheControl)
        t->headers = curl_slist_append(t->headers, "Cache-Control: no-cache");
    if (!userAgent)
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Mozilla/5.0");
    t->headers = curl_slist_append(t->headers, "Accept-Encoding: identity");
    t->headers = curl_slist_append(t->headers, "Connection: close");
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    // Only arms curl's timer: the transfer begins when this thread's loop runs.
    if (curl_multi_add_handle(t->multi, e) != CURLM_OK) {
        DownloadResult r;
        r.errorCode = QNetworkReply::UnknownNetworkError;
        r.errorText = QStringLiteral("cannot start the request");
        failLater(r);
    }
}

// Reported from the event loop, as every other end is.
void Download::failLater(const DownloadResult& result)
{
    const quint64 serial = m_serial;
    QTimer::singleShot(0, this, [this, serial, result] {
        if (m_transfer && m_transfer->serial == serial)
            end(result);
    });
}

bool Download::drive(int socket, int action)
{
    Transfer* t = m_transfer.get();
    if (!t || !t->multi)
        return false;
    int running = 0;
    curl_multi_socket_action(t->multi, curl_socket_t(socket), action, &running);
    t->retired.clear();
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(t->multi, &left)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = m->data.result;
        DownloadResult r;
        if (t->verdict) {
            r = *t->verdict;
        } else if (code != CURLE_OK) {
            r = curlFailure(code, t->error, t->body.size());
        } else if (t->cutShort()) {
            r = curlFailure(CURLE_PARTIAL_FILE, "", t->body.size());
        } else if (t->coded()) { // an empty coded body never reached onBody
            r.outcome = DownloadResult::Outcome::TransportError;
            r.errorCode = QNetworkReply::ProtocolFailure;
            r.errorText = QStringLiteral("unsupported content coding");
        } else {
            r.outcome = DownloadResult::Outcome::Finished;
        }
        end(std::move(r));
        return true;
    }
    return false;
}

void Download::end(DownloadResult result, bool emitResult)
{
    std::unique_ptr<Transfer> t = std::move(m_transfer);
    m_idle->stop();
    m_curlTimer->stop();
    if (!t)
        return;
    result.bytesReceived = t->body.size();
    if (t->easy) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        result.httpStatus = int(status);
        const char* url = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
        result.finalUrl = url ? QUrl::fromEncoded(QByteArray(url)) : t->request.url;
    } else {
        result.finalUrl = t->request.url;
    }
    if (result.finished()) {
        result.suggestedFileName = suggestedFileName(t->contentDisposition, result.finalUrl);
        result.body = t->body.take();
    }
    // The connection closes and every buffer goes before anyone hears of the end.
    t.reset();
    if (emitResult)
        emit finished(result);
}

void Download::abort()
{
    if (!m_transfer)
        return;
    DownloadResult r;
    r.outcome = DownloadResult::Outcome::Cancelled;
    r.errorCode = kCancelledCode;
    r.errorText = QStringLiteral("cancelled");
    end(std::move(r));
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
        if (cancel) {
            download.m_cancelFlag = &cancel->m_cancelled;
            cancel->attach(&download, [&download] { download.abort(); });
        }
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
    QByteArray pem;
    for (const QSslCertificate& c : authorities)
        pem += c.toPem();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kTestAuthoritiesKey, pem.isEmpty() ? QVariant() : QVariant(pem));
}

} // namespace platform
