// The asking side of the download layer: `Download` on the thread that asked, its timers
// and the hand-off of each request to a thread of its own (DownloadTransfer.cpp), and
// `fetchBlocking`.
#include "platform/Download.h"
#include "platform/DownloadTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <optional>

namespace platform {

using transfer::kCancelledCode;
using transfer::kTimedOutCode;
using transfer::refusal;

namespace {

// One parameter of a Content-Disposition value; `name` lower-case.
std::optional<QByteArray> dispositionParameter(const QByteArray& header, const QByteArray& name)
{
    // The first parameter with this name wins. Quoted values are unescaped, so `attachment;
    // filename="a;b.txt"` yields `a;b.txt`: the semicolon inside the quotes doesn't end the value.
    qsizetype i = 0;
    const qsizetype n = header.size();
    // Skip the disposition type.
    while (i < n && header.at(i) != ';')
        ++i;
    while (i < n) {
        // Each pass starts with `i` on a `;`. Every branch below must leave it on the next one or
        // at the end.
        ++i; // ';'
        while (i < n && (header.at(i) == ' ' || header.at(i) == '\t'))
            ++i;
        const qsizetype keyStart = i;
        while (i < n && header.at(i) != '=' && header.at(i) != ';')
            ++i;
        const QByteArray key = header.mid(keyStart, i - keyStart).trimmed().toLower();
        // A parameter without `=` is skipped. `i` stays on the `;`, which the next pass steps
        // over.
        if (i >= n || header.at(i) == ';')
            continue;
        ++i; // '='
        while (i < n && (header.at(i) == ' ' || header.at(i) == '\t'))
            ++i;
        QByteArray value;
        if (i < n && header.at(i) == '"') {
            ++i;
            while (i < n && header.at(i) != '"') {
                // A backslash makes the next byte literal, so an escaped quote doesn't close the
                // value. The bound keeps a backslash at the very end from reading past the header.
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
    // With fewer than two apostrophes the empty answer sends the caller on to the plain
    // `filename`, as an unlisted charset does below.
    if (second < 0)
        return {};
    const QByteArray charset = value.left(first).toLower();
    // Percent-decoding gives raw bytes, so the charset applies only afterwards:
    // `UTF-8''na%C3%AFve.txt` has its apostrophes at 5 and 6, and the rest decodes to `naïve.txt`.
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
    // Empty when the URL's path ends in a slash, so callers must expect no name at all.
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
    // An exact entry wins over the ranges below: 404 gives "not found", 418 has no entry and gives
    // "client error", 0 or 600 gives "unknown status".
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
    // Setting the flag under the mutex keeps `pause` from missing the wake-up between its check
    // and its sleep, and keeps `detach` from clearing the owner halfway through. The flag is never
    // cleared, so a token serves one cancellation.
    std::lock_guard lock(m_mutex);
    m_cancelled.store(true);
    if (m_owner && m_abort)
        QMetaObject::invokeMethod(m_owner, m_abort, Qt::QueuedConnection);
    m_wake.notify_all();
}

bool DownloadCancel::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    // A negative time counts as 0. The predicate absorbs spurious wake-ups and returns at once if
    // the token was cancelled earlier.
    m_wake.wait_for(lock, std::chrono::milliseconds(qMax(0, ms)), [this] { return m_cancelled.load(); });
    return !m_cancelled.load();
}

void DownloadCancel::attach(QObject* loopOwner, std::function<void()> abort)
{
    std::lock_guard lock(m_mutex);
    m_owner = loopOwner;
    m_abort = std::move(abort);
    // A `cancel` that came before this found no owner to post to, so its abort is queued here
    // instead.
    if (m_cancelled.load())
        QMetaObject::invokeMethod(m_owner, m_abort, Qt::QueuedConnection);
}

void DownloadCancel::detach()
{
    // Must run while the owner still exists; afterwards `cancel` has nothing to post to.
    std::lock_guard lock(m_mutex);
    m_owner = nullptr;
    m_abort = nullptr;
}

// ---- Download ----------------------------------------------------------------------------

QString timedOutText()
{
    return QCoreApplication::translate("QAbstractSocket", "Socket operation timed out");
}

Download::Download(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<platform::DownloadResult>();
    const auto timedOut = [this] {
        if (!m_link)
            return;
        end(refusal(DownloadResult::Outcome::TimedOut, kTimedOutCode, timedOutText()));
    };
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, timedOut);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, timedOut);
}

Download::~Download()
{
    // Only signals the thread and doesn't wait for it. The thread shares ownership of the link,
    // and `halt` clears the owner so that nothing more is posted to this object.
    if (m_link)
        m_link->halt();
}

bool Download::isRunning() const
{
    return m_link != nullptr;
}

void Download::start(const DownloadRequest& request)
{
    if (m_link)
        end({}, false);
    // A new link for each request is also its identity: queued calls carry theirs, and one that no
    // longer matches `m_link` is ignored.
    m_link = std::make_shared<Link>();
    m_link->url = transfer::withoutUserInfo(request.url).toEncoded();
    // Zero or less becomes 1 ms, so it doesn't switch the time-out off. The interval set here is
    // the one `acknowledge` restarts with.
    m_idle->start(qMax(1, request.inactivityTimeoutMs));
    if (request.totalTimeoutMs > 0)
        m_deadline->start(request.totalTimeoutMs);

    const QString scheme = request.url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || request.url.host().isEmpty()) {
        failLater(refusal(DownloadResult::Outcome::TransportError, QNetworkReply::ProtocolUnknownError,
                          QStringLiteral("Protocol \"%1\" is unknown").arg(request.url.scheme())));
        return;
    }
    if (transfer::isInvalidDomain(request.url.host())) {
        failLater(refusal(DownloadResult::Outcome::TransportError, QNetworkReply::HostNotFoundError,
                          transfer::socketText("Host not found")));
        return;
    }
    // Set before the thread starts: it reports only to an owner.
    m_link->owner = this;
    if (const std::optional<DownloadResult> failure = transfer::launch(m_link, request)) {
        // No thread took the request, so the failure is reported by this object alone.
        m_link->owner = nullptr;
        failLater(*failure);
    }
}

// Reported from the event loop, as every other end is.
void Download::failLater(const DownloadResult& result)
{
    // The captured link stays alive, so a later request can't get the same address and be mistaken
    // for this one. If `abort` or `start` came first, the failure is dropped and `finished` isn't
    // emitted twice.
    QTimer::singleShot(0, this, [this, link = m_link, result] {
        if (m_link == link)
            end(result);
    });
}

void Download::acknowledge(const std::shared_ptr<Link>& link)
{
    if (link != m_link)
        return;
    // Only the idle timer restarts; the overall deadline keeps running.
    m_idle->start();
    {
        std::lock_guard lock(link->mutex);
        // Lets a reader held in `note` by the read-ahead limit go on. Clearing `reported` allows
        // the next acknowledgement to be queued; until then at most one is pending.
        link->unacknowledged = 0;
        link->reported = false;
    }
    link->wake.notify_all();
}

void Download::complete(const std::shared_ptr<Link>& link, const DownloadResult& result)
{
    if (link != m_link)
        return;
    // Cleared before the signal, so a slot may call `start` at once without its new request being
    // taken for the old one.
    m_link.reset();
    m_idle->stop();
    m_deadline->stop();
    emit finished(result);
}

void Download::end(DownloadResult result, bool emitResult)
{
    // Taken out first, so calls still queued from this request no longer match and a nested `end`
    // finds nothing to do.
    const std::shared_ptr<Link> link = std::move(m_link);
    m_idle->stop();
    m_deadline->stop();
    if (!link)
        return;
    // Its sockets are shut down before anyone hears of the end.
    link->halt();
    {
        // The thread may still be writing these. They replace whatever the caller passed: a
        // time-out 3000 body bytes into a 200 answer reports 3000 and 200, with an empty body.
        std::lock_guard lock(link->mutex);
        result.bytesReceived = link->bodyBytes;
        result.httpStatus = link->status;
        result.finalUrl = QUrl::fromEncoded(link->url);
    }
    if (emitResult)
        emit finished(result);
}

void Download::abort()
{
    // A late or repeated cancel ends here and emits nothing.
    if (!m_link)
        return;
    end(refusal(DownloadResult::Outcome::Cancelled, kCancelledCode, QStringLiteral("cancelled")));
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
        // The inner scope destroys the `Download` before the loop and the locals its slot refers
        // to.
        Download download;
        bool done = false;
        QObject::connect(&download, &Download::finished, &loop, [&](const DownloadResult& r) {
            result = r;
            done = true;
            loop.quit();
        });
        // Attached before `start`, yet a queued abort can run only inside `loop.exec`, when there
        // is a request to end.
        if (cancel)
            cancel->attach(&download, [&download] { download.abort(); });
        download.start(request);
        // `quit` has no effect on a loop that isn't running yet, so entering it after `finished`
        // would block for good.
        if (!done)
            loop.exec();
        if (cancel)
            cancel->detach();
    }
    return result;
}

} // namespace platform
