// The transfer side of the download layer: one request on a thread of its own, carried
// by libcurl (its options and callbacks), with the checks of every head of the chain and
// the body as it arrives. Redirects are libcurl's own.
#include "platform/DownloadTransfer.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QVariant>

#include <openssl/ssl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <system_error>
#include <thread>

namespace platform {

namespace transfer {

DownloadResult refusal(DownloadResult::Outcome outcome, int code, const QString& text)
{
    DownloadResult r;
    r.outcome = outcome;
    r.errorCode = code;
    r.errorText = text;
    return r;
}

QString socketText(const char* text)
{
    return QCoreApplication::translate("QAbstractSocket", text);
}

bool isInvalidDomain(QString host)
{
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    host = host.toLower();
    return host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

// Of URLs written with a scheme, the authority's user information runs to its last `@`
// (a password may hold a raw one); the proxies of the environment as curl echoes them.
QString withoutUserInfo(QString text)
{
    const QRegularExpression withScheme(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\\s'\"]*@"));
    text.replace(withScheme, QStringLiteral("\\1"));
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        QByteArray value = qgetenv(name);
        if (const qsizetype scheme = value.indexOf("://"); scheme >= 0)
            value = value.mid(scheme + 3);
        if (const qsizetype slash = value.indexOf('/'); slash >= 0)
            value.truncate(slash);
        const qsizetype at = value.lastIndexOf('@');
        if (at <= 0)
            continue;
        const QString info = QString::fromLatin1(value.left(at));
        text.replace(info + QLatin1Char('@'), QString());
        text.replace(info, QString());
        text.replace(QString::fromLatin1(QByteArray::fromPercentEncoding(value.left(at))), QString());
    }
    return text;
}

QUrl withoutUserInfo(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo);
}

} // namespace transfer

using transfer::kCancelledCode;
using transfer::kTimedOutCode;
using transfer::kTooLargeCode;
using transfer::refusal;
using transfer::socketText;
using transfer::withoutUserInfo;

namespace {

// The longest chain of redirects libcurl follows.
constexpr long kMaxRedirects = 20;
// A body without a length is taken in blocks of this size and joined once at its end,
// block by block, so that it never holds much more than the body itself.
constexpr size_t kBlockBytes = 1024 * 1024;
// How far a request's thread reads ahead of the asking thread's event loop.
constexpr qint64 kReadAheadBytes = 1024 * 1024;
// The longest a request's thread waits in libcurl before it looks at its stop flag
// again; a stop wakes it at once, this only bounds a missed wake-up.
constexpr int kPollMs = 1000;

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

// Never destroyed: a request's thread may outlive the statics of the process.
std::mutex& lookUpHookMutex()
{
    static auto* const m = new std::mutex;
    return *m;
}
std::function<bool()>& lookUpHook()
{
    static auto* const hook = new std::function<bool()>;
    return *hook;
}

// A status line as it must read: "HTTP/1.0" or "HTTP/1.1", one space, three digits, then
// the end or a space and a reason. `line` is without its line end.
bool readStatusLine(const QByteArray& line, int* status)
{
    if (line.size() < 12 || !(line.startsWith("HTTP/1.0 ") || line.startsWith("HTTP/1.1 ")))
        return false;
    int value = 0;
    for (int i = 9; i < 12; ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (line.size() > 12 && line.at(12) != ' ')
        return false;
    *status = value;
    return true;
}

// A header line as libcurl reads it: the name starts the line and runs to the first
// colon, with no blank in it. Anything else (folding, a blank before the colon, an empty
// name, no colon) is read otherwise by someone and is refused.
bool readHeaderLine(const QByteArray& line, QByteArray* name, QByteArray* value)
{
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const uchar c = uchar(line.at(i));
        if (c <= ' ' || c == 0x7f)
            return false;
    }
    *name = line.left(colon).toLower();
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

// ---- the request's link and thread -----------------------------------------------------

void Download::Link::halt()
{
    std::lock_guard lock(mutex);
    stop = true;
    owner = nullptr;
    for (const curl_socket_t s : sockets)
        ::shutdown(s, SHUT_RDWR);
    if (multi)
        curl_multi_wakeup(multi);
    wake.notify_all();
}

bool Download::Link::stopped()
{
    std::lock_guard lock(mutex);
    return stop;
}

bool Download::Link::note(qint64 bytes, bool wait, qint64 bodyTotal)
{
    std::unique_lock lock(mutex);
    unacknowledged += bytes;
    if (bodyTotal >= 0)
        bodyBytes = bodyTotal;
    if (owner && !reported) {
        reported = true;
        Download* d = owner;
        QMetaObject::invokeMethod(d, [d, self = shared_from_this()] { d->acknowledge(self); }, Qt::QueuedConnection);
    }
    if (wait)
        wake.wait(lock, [this] { return stop || unacknowledged <= kReadAheadBytes; });
    return !stop;
}

void Download::Link::deliver(const DownloadResult& result)
{
    std::lock_guard lock(mutex);
    if (owner && !stop) {
        Download* d = owner;
        QMetaObject::invokeMethod(d, [d, self = shared_from_this(), result] { d->complete(self, result); },
                                  Qt::QueuedConnection);
    }
}

namespace {

// The threads of the requests. Each ends with its request and is joined by a thread of
// the registry's own, so the asking thread never waits for one and none is left
// unjoined. At the end of the process (or of a plug-in that carries this layer) every
// request still running is stopped; their threads end within moments, and one that
// cannot (held where no stop reaches it) is left to the process's end rather than
// waited for. The registry is never destroyed: such a thread may still reach it.
class TransferThreads {
public:
    static TransferThreads& instance()
    {
        static auto* const threads = new TransferThreads;
        // Made after curl's and OpenSSL's set-up, so run before their clean-up at exit.
        static const AtExit atExit{threads};
        return *threads;
    }

    // False when no thread could be made.
    bool launch(std::shared_ptr<Download::Link> link, std::function<void()> work)
    {
        std::lock_guard lock(m_mutex);
        try {
            if (!m_reaper.joinable())
                m_reaper = std::thread([this] { reap(); });
            const auto entry = m_running.insert(m_running.end(), Entry{{}, std::move(link)});
            // The thread takes the lock before it files itself as finished: never before
            // its handle is in place.
            entry->thread = std::thread([this, entry, work = std::move(work)]() mutable {
                work();
                work = nullptr;
                std::lock_guard done(m_mutex);
                m_finished.push_back(std::move(entry->thread));
                m_running.erase(entry);
                m_changed.notify_all();
            });
        } catch (const std::system_error&) {
            if (!m_running.empty() && !m_running.back().thread.joinable())
                m_running.pop_back();
            return false;
        }
        return true;
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<Download::Link> link;
    };
    struct AtExit {
        TransferThreads* threads;
        ~AtExit() { threads->stopAll(); }
    };

    void reap()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_finished.empty() || m_closing; });
            std::vector<std::thread> done;
            done.swap(m_finished);
            lock.unlock();
            for (std::thread& t : done)
                t.join();
            lock.lock();
            if (m_closing && m_finished.empty())
                return;
        }
    }

    void stopAll()
    {
        std::unique_lock lock(m_mutex);
        for (const Entry& e : m_running)
            e.link->halt();
        m_changed.wait_for(lock, std::chrono::milliseconds(kPollMs), [this] { return m_running.empty(); });
        m_closing = true;
        m_changed.notify_all();
        lock.unlock();
        if (m_reaper.joinable())
            m_reaper.join();
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<Entry> m_running;
    std::vector<std::thread> m_finished;
    std::thread m_reaper;
    bool m_closing = false;
};

// Outcome, Qt's error number and text of a transfer curl ended with `code`.
DownloadResult curlFailure(CURLcode code, const char* detail, qint64 bodyBytes)
{
    using O = DownloadResult::Outcome;
    DownloadResult r;
    r.outcome = O::TransportError;
    const QString curlText = withoutUserInfo(QString::fromUtf8(*detail ? detail : curl_easy_strerror(code)));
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

DownloadResult protocolRefusal(const char* text)
{
    return refusal(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolFailure, QString::fromLatin1(text));
}

// One request on its own thread: its curl handle and what the callbacks have seen.
// libcurl follows the redirects itself; each hop of the chain is made on a connection of
// its own, and every head of every hop passes the same checks. The callbacks run inside
// libcurl's calls, so they only record and never end anything themselves.
struct Transfer {
    using Link = Download::Link;
    std::shared_ptr<Link> link;
    DownloadRequest request;
    std::function<bool()> lookUpHook;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    qint64 headBytes = 0; // of every answer of the chain
    bool sawHttps = false;
    // One flag per TLS connection, set by the peer's close_notify. The origin's is the
    // last: through an HTTPS proxy its connection is made inside the proxy's.
    std::vector<std::unique_ptr<bool>> closeNotify;

    // Of the current hop.
    Body body;
    bool bodyStarted = false;
    bool requestSent = false; // answers before it are a proxy's to CONNECT
    enum class Head { Status, Lines, Ended };
    Head head = Head::Status; // what the next line of a head must be; Ended: trailers
    int status = 0;           // of the latest status line
    qint64 unseenRun = 0;     // body-phase bytes since the last that reached the body
    bool sawBody = false;
    // Of the latest response.
    QByteArray contentLength;
    bool chunked = false;
    QByteArray contentEncoding;
    QByteArray contentDisposition;
    // Set by a callback that refused what it saw.
    std::optional<DownloadResult> verdict;

    Transfer(std::shared_ptr<Link> l, const DownloadRequest& r) : link(std::move(l)), request(r) {}
    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }

    // A new connection: the next hop of the chain (or a tunnel's proxy) starts. A hop
    // whose head was cut is refused here, since libcurl may go on from it.
    void newHop()
    {
        if (head == Head::Lines)
            protocolFailure("incomplete HTTP header");
        body.clear();
        bodyStarted = false;
        requestSent = false;
        head = Head::Status;
        status = 0;
        unseenRun = 0;
        sawBody = false;
        newResponse();
        std::lock_guard lock(link->mutex);
        link->status = 0;
        link->bodyBytes = 0;
    }
    void newResponse()
    {
        contentLength = QByteArray();
        chunked = false;
        contentEncoding.clear();
        contentDisposition.clear();
    }

    void refuse(DownloadResult::Outcome outcome, int code, const QString& text)
    {
        if (!verdict)
            verdict = refusal(outcome, code, text);
    }
    void protocolFailure(const char* text)
    {
        if (!verdict)
            verdict = protocolRefusal(text);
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

    // Every line of every head of the hop, proxies' included, as libcurl read it: one
    // status line, header lines, the blank line; after a final answer, trailers.
    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (!t->link->note(qint64(n), false))
            return 0;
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
        if (line.endsWith("\r\n"))
            line.chop(2);
        else if (line.endsWith('\n'))
            line.chop(1);
        if (line.contains('\r') || line.contains('\n')) {
            t->protocolFailure("invalid HTTP header");
            return 0;
        }
        if (t->head == Head::Status) {
            int status = 0;
            if (!readStatusLine(line, &status)) {
                t->protocolFailure("invalid HTTP status line");
                return 0;
            }
            t->head = Head::Lines;
            t->status = status;
            t->newResponse();
            if (t->requestSent) {
                std::lock_guard lock(t->link->mutex);
                t->link->status = status;
            }
            return n;
        }
        if (line.isEmpty()) {
            // A proxy's answer to CONNECT and an interim answer are followed by another.
            if (t->head == Head::Lines)
                t->head = !t->requestSent || t->status < 200 ? Head::Status : Head::Ended;
            return n;
        }
        QByteArray name, value;
        if (!readHeaderLine(line, &name, &value)) {
            t->protocolFailure("invalid HTTP header");
            return 0;
        }
        if (t->head == Head::Ended) // a trailer
            return n;
        if (name == "content-length") {
            // Digits only, and one value however often it is repeated.
            bool digits = !value.isEmpty();
            for (const char c : value)
                digits = digits && c >= '0' && c <= '9';
            if (!digits || (!t->contentLength.isNull() && t->contentLength != value)) {
                t->protocolFailure("invalid Content-Length");
                return 0;
            }
            t->contentLength = value;
        } else if (name == "transfer-encoding") {
            // Chunked is the only transfer coding taken.
            if (value.toLower() != "chunked") {
                t->protocolFailure("unsupported transfer coding");
                return 0;
            }
            t->chunked = true;
        } else if (name == "content-encoding") {
            t->contentEncoding += (t->contentEncoding.isEmpty() ? "" : ",") + value;
        } else if (name == "content-disposition") {
            t->contentDisposition = value;
        }
        return n;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        t->sawBody = true;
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
        // Waits here while the asking thread's loop lags behind.
        return t->link->note(qint64(n), true, t->body.size()) ? n : 0;
    }

    // Bytes of the body phase as read, framing included: those that never reach the body
    // (a chunk extension without end) count as activity, and a run of them is bounded as a
    // head is.
    static int onDebug(CURL*, curl_infotype type, char*, size_t size, void* user)
    {
        if (type != CURLINFO_DATA_IN)
            return 0;
        auto* t = static_cast<Transfer*>(user);
        if (t->sawBody)
            t->unseenRun = 0;
        t->sawBody = false;
        t->unseenRun += qint64(size);
        t->link->note(qint64(size), false);
        // A redirect's body is read (and so bounded) here too, where libcurl keeps the
        // connection in mind.
        if (t->unseenRun > kMaxHeadBytes)
            t->protocolFailure(t->status >= 300 && t->status < 400 ? "redirect body too long" : "chunk line too long");
        return 0;
    }

    // Each TLS connection gets its own context: watch it for the peer's close_notify,
    // which libcurl does not tell apart from a bare end of the stream.
    static CURLcode onSslContext(CURL*, void* sslContext, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        t->closeNotify.push_back(std::make_unique<bool>(false));
        auto* ctx = static_cast<SSL_CTX*>(sslContext);
        SSL_CTX_set_msg_callback(ctx, &Transfer::onTlsMessage);
        SSL_CTX_set_msg_callback_arg(ctx, t->closeNotify.back().get());
        return CURLE_OK;
    }
    static void onTlsMessage(int written, int, int contentType, const void* buf, size_t len, SSL*, void* user)
    {
        const auto* bytes = static_cast<const unsigned char*>(buf);
        if (!written && contentType == SSL3_RT_ALERT && len >= 2 && bytes[1] == SSL_AD_CLOSE_NOTIFY)
            *static_cast<bool*>(user) = true;
    }
    // Over TLS a body that only the end of the stream delimits is whole only if the
    // origin said so; a bare end may be a cut made by anyone on the way.
    bool cutShort() const
    {
        const char* url = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
        const QByteArray method = request.method.toUpper();
        const bool bodyless = method == "HEAD" || status == 204 || status == 304;
        const bool originNotified = !closeNotify.empty() && *closeNotify.back();
        return url && QByteArray(url).toLower().startsWith("https:") && !bodyless && contentLength.isNull()
            && !chunked && !originNotified;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(user);
        return t->verdict || t->link->stopped() ? 1 : 0;
    }

    // Before each request of the chain is sent, once its connection (and any tunnel) is
    // made: once on HTTPS, never back to plain HTTP.
    static int onRequestReady(void* user, char*, char*, int, int)
    {
        auto* t = static_cast<Transfer*>(user);
        t->requestSent = true;
        const char* url = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
        const QByteArray hop = url ? QByteArray(url) : QByteArray();
        {
            std::lock_guard lock(t->link->mutex);
            t->link->url = withoutUserInfo(QUrl::fromEncoded(hop)).toEncoded();
        }
        const bool https = hop.toLower().startsWith("https:");
        if (t->sawHttps && !https) {
            t->refuse(DownloadResult::Outcome::TransportError, QNetworkReply::InsecureRedirectError,
                      QStringLiteral("insecure redirect"));
            return CURL_PREREQFUNC_ABORT;
        }
        t->sawHttps = t->sawHttps || https;
        return CURL_PREREQFUNC_OK;
    }

    static int onResolverStart(void*, void*, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        return t->lookUpHook && !t->lookUpHook() ? 1 : 0;
    }

    // Every socket of the request is known, so that a stop can shut it down from the
    // asking thread; closed under the same lock, so no number is shut down once reused.
    // Nothing of a request is reused, so a socket is a new hop's (or its proxy's).
    static curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address)
    {
        auto* t = static_cast<Transfer*>(user);
        t->newHop();
        std::lock_guard lock(t->link->mutex);
        if (t->link->stop)
            return CURL_SOCKET_BAD;
        const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd >= 0)
            t->link->sockets.push_back(fd);
        return fd < 0 ? CURL_SOCKET_BAD : fd;
    }
    static int onCloseSocket(void* user, curl_socket_t socket)
    {
        auto* t = static_cast<Transfer*>(user);
        std::lock_guard lock(t->link->mutex);
        auto& open = t->link->sockets;
        open.erase(std::remove(open.begin(), open.end(), socket), open.end());
        return ::close(socket);
    }

    // Runs the handle once; false when stopped first.
    bool perform(CURLM* multi, CURLcode* code)
    {
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            *code = CURLE_FAILED_INIT;
            return true;
        }
        for (;;) {
            if (link->stopped()) {
                curl_multi_remove_handle(multi, easy);
                return false;
            }
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                    *code = m->data.result;
                    curl_multi_remove_handle(multi, easy);
                    return true;
                }
            }
            long wait = -1;
            curl_multi_timeout(multi, &wait);
            if (wait < 0 || wait > kPollMs)
                wait = kPollMs;
            curl_multi_poll(multi, nullptr, 0, int(wait), nullptr);
        }
    }

    // What the request came to, by its last response.
    DownloadResult judge(CURLcode code)
    {
        long read = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &read);
        long version = 0;
        curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
        DownloadResult r;
        if (verdict) {
            r = *verdict;
        } else if (code != CURLE_OK) {
            r = curlFailure(code, error, body.size());
        } else if (head != Head::Ended) {
            // No answer, one cut inside its head, or an interim one left as the last.
            r = protocolRefusal("incomplete HTTP header");
        } else if (read != status || (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1)) {
            r = protocolRefusal("invalid HTTP status line");
        } else if (status >= 300 && status < 400) {
            // A redirect libcurl did not follow: no place to go.
            r = protocolRefusal("invalid redirect");
        } else if (cutShort()) {
            r = curlFailure(CURLE_PARTIAL_FILE, "", body.size());
        } else if (coded()) { // an empty coded body never reached onBody
            r = protocolRefusal("unsupported content coding");
        } else {
            r.outcome = DownloadResult::Outcome::Finished;
        }
        r.httpStatus = int(read);
        return r;
    }

    // The request's thread: the whole chain, then the result handed back queued once the
    // connection is closed and every buffer gone, unless the request was stopped.
    void run()
    {
        CURLM* multi = curl_multi_init();
        {
            std::lock_guard lock(link->mutex);
            link->multi = multi;
        }
        DownloadResult result;
        bool ended = true;
        if (!multi) {
            result = refusal(DownloadResult::Outcome::TransportError, QNetworkReply::UnknownNetworkError,
                             QStringLiteral("out of memory"));
        } else {
            CURLcode code = CURLE_OK;
            // A stopped request is nobody's any more: nothing of it is judged or reported.
            ended = perform(multi, &code) && !link->stopped();
            if (ended)
                result = judge(code);
        }
        if (ended) {
            result.bytesReceived = body.size();
            const char* url = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
            result.finalUrl = withoutUserInfo(url ? QUrl::fromEncoded(QByteArray(url)) : request.url);
            if (result.finished()) {
                result.suggestedFileName = suggestedFileName(contentDisposition, result.finalUrl);
                result.body = body.take();
            }
        }
        body.clear();
        // Closes the connection; a resolver still at work is left to end by itself.
        curl_easy_cleanup(easy);
        easy = nullptr;
        {
            std::lock_guard lock(link->mutex);
            link->multi = nullptr;
        }
        if (multi)
            curl_multi_cleanup(multi);
        if (ended)
            link->deliver(result);
    }
};

} // namespace

void setLookUpHookForTesting(std::function<bool()> hook)
{
    std::lock_guard lock(lookUpHookMutex());
    lookUpHook() = std::move(hook);
}

namespace transfer {

std::optional<DownloadResult> launch(const std::shared_ptr<Download::Link>& link, const DownloadRequest& request)
{
    initCurl();
    TransferThreads& threads = TransferThreads::instance(); // after curl's set-up: stops before its clean-up
    const QString scheme = request.url.scheme().toLower();
    auto t = std::make_shared<Transfer>(link, request);
    {
        std::lock_guard lock(lookUpHookMutex());
        t->lookUpHook = lookUpHook();
    }
    t->easy = curl_easy_init();
    if (!t->easy)
        return refusal(DownloadResult::Outcome::TransportError, QNetworkReply::UnknownNetworkError,
                       QStringLiteral("out of memory"));

    CURL* e = t->easy;
    Transfer* user = t.get();
    curl_easy_setopt(e, CURLOPT_URL, request.url.toEncoded().constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl follows redirects by its own rules (which headers, credentials, methods and
    // bodies go on, to which host); never from HTTPS to anything else.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, scheme == QLatin1String("https") ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Nothing of a request outlives it: no connection kept or taken from an earlier one.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // An end never waits for a name look-up: the resolver's thread is left to finish.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray pem = testAuthoritiesPem();
    if (!pem.isEmpty()) {
        curl_blob blob{const_cast<char*>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(e, CURLOPT_PROXY_CAINFO_BLOB, &blob);
        curl_easy_setopt(e, CURLOPT_PROXY_CAPATH, nullptr);
    }
    // Codings are refused, never decoded (see onHeader and onBody); chunks are undone.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBodyBytes));
    // The connection, a proxy's tunnel included, is made within one inactivity time: a
    // proxy's answer trickled line by line is bounded too.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, request.inactivityTimeoutMs)));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    if (request.lowSpeedBytes > 0 && request.lowSpeedWindowMs > 0) {
        // curl counts in whole seconds: the same rate over the window rounded up.
        const long seconds = qMax(1L, long((request.lowSpeedWindowMs + 999) / 1000));
        const long rate = qMax(1L, long((request.lowSpeedBytes * 1000 + request.lowSpeedWindowMs - 1) / request.lowSpeedWindowMs));
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, rate);
    }
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, user->error);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, user);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, user);
    // The debug callback is the only one that sees body-phase bytes that reach no body.
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Transfer::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, user);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, user);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onSslContext);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, user);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Transfer::onRequestReady);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, user);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Transfer::onOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, user);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::onCloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, user);
    if (t->lookUpHook) {
        curl_easy_setopt(e, CURLOPT_RESOLVER_START_FUNCTION, &Transfer::onResolverStart);
        curl_easy_setopt(e, CURLOPT_RESOLVER_START_DATA, user);
    }
    t->sawHttps = scheme == QLatin1String("https");

    const QByteArray method = request.method.isEmpty() ? QByteArray("GET") : request.method.toUpper();
    t->request.method = method;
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

    if (!threads.launch(link, [t = std::move(t)] { t->run(); }))
        return refusal(DownloadResult::Outcome::TransportError, QNetworkReply::UnknownNetworkError,
                       QStringLiteral("out of memory"));
    return std::nullopt;
}

} // namespace transfer

void setTrustedAuthoritiesForTesting(const QList<QSslCertificate>& authorities)
{
    QByteArray pem;
    for (const QSslCertificate& c : authorities)
        pem += c.toPem();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kTestAuthoritiesKey, pem.isEmpty() ? QVariant() : QVariant(pem));
}

} // namespace platform
