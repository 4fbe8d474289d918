#pragma once
// One HTTP(S) request for every network answer the system reads (the reference-database
// downloaders, the checklist date check, the external address), carried by libcurl: no
// cache, TLS verified with the host name, an inactivity time-out (no byte for that long
// ends it), optionally an overall deadline and a low-speed limit (as a time-out), a cap
// on the body and one on the head (status lines and header lines of every response of
// the request). Content codings are refused, never decoded; proxies come from the
// environment as curl reads them. What counts is what libcurl read (status, version,
// lengths); a head the checks would read otherwise is refused. Redirects are libcurl's
// own (its rules decide what reaches another host); every head of the chain is checked.
// No text or log line holds a URL's user information. Whatever ends a request (caps,
// time-outs, cancel, destruction) closes its connection at once; nothing of it is kept
// or reused.
//
// libcurl runs on a thread of its own for each request, never on the thread that asked:
// nothing it does (reading, resolving) holds that thread, and abort(), a deadline or the
// object's deletion return at once. That thread ends with its request and is joined
// without the asking thread; a quit never waits for a name look-up. It reads only a little
// ahead of the asking thread's event loop, so a flood never piles up while that loop is
// busy. Two ways to use it:
//  - `Download` on a thread with an event loop (the agent's GUI thread): `start`, then
//    `finished` once, on that thread;
//  - `fetchBlocking` on a worker thread (the bundle): runs its own event loop until the
//    request ends or its `DownloadCancel` fires from another thread.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QSslCertificate;
class QTimer;

namespace platform {

// A body larger than this is a failed download.
constexpr qint64 kMaxDownloadBytes = 64ll * 1024 * 1024;
// A head (status lines and header lines of every response of a request, redirects,
// interim answers and proxy answers included) larger than this is a failed download.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
// The downloaders' low-speed limit: fewer than this many bytes within the window ends
// an attempt as a time-out.
constexpr qint64 kLowSpeedBytes = 60 * 1024;
constexpr int kLowSpeedWindowMs = 60000;

struct DownloadRequest {
    QUrl url;
    int inactivityTimeoutMs = 60000; // no byte for this long ends the request
    qint64 maxBodyBytes = kMaxDownloadBytes;
    int totalTimeoutMs = 0;          // > 0: the whole request ends within this
    qint64 lowSpeedBytes = 0;        // > 0: fewer body bytes than this in a window ends it
    int lowSpeedWindowMs = 0;
    QByteArray method = "GET";
    QByteArray body;                 // sent with the request (the method decides)
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct DownloadResult {
    enum class Outcome {
        Finished,       // a complete response arrived (any HTTP status)
        TransportError, // connection, TLS, protocol or short body
        TimedOut,       // the inactivity time-out ran out
        TooLarge,       // the body passed maxBodyBytes, or the head kMaxHeadBytes
        Cancelled,      // abort() or the cancel token
    };
    Outcome outcome = Outcome::TransportError;
    int errorCode = 0;   // Qt's network error number; -1001 time-out, -1103 too large, -999 cancelled
    QString errorText;   // what went wrong, for "Error(%li): %@" (Qt's texts, translated)
    int httpStatus = 0;  // 0 without a response
    QByteArray body;     // only for Finished
    QString suggestedFileName;
    QUrl finalUrl;       // after redirects
    qint64 bytesReceived = 0; // body bytes the attempt took in, whatever its outcome

    bool finished() const { return outcome == Outcome::Finished; }
    // A complete response whose status lies in [low, high].
    bool statusIn(int low, int high) const { return finished() && httpStatus >= low && httpStatus <= high; }
};

// The suggested file name of a response: `filename*` of Content-Disposition, then
// `filename`, else the last path component of the final URL. For comparing only:
// it may hold anything a server sends and is never used as a path.
QString suggestedFileName(const QByteArray& contentDisposition, const QUrl& finalUrl);

// Text for an HTTP status from our own table; the server's reason phrase is never shown.
QString httpStatusText(int status);

// The text of a time-out (Qt's own, in the installed translation).
QString timedOutText();

// Thread-safe stop for a running `fetchBlocking` and the pauses around it.
class DownloadCancel {
public:
    DownloadCancel() = default;
    DownloadCancel(const DownloadCancel&) = delete;
    DownloadCancel& operator=(const DownloadCancel&) = delete;

    // Any thread: aborts the request in flight (nothing of it is delivered) and
    // wakes every pause.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    // Sleeps `ms` or until cancelled; answers false when cancelled.
    bool pause(int ms);

private:
    friend DownloadResult fetchBlocking(const DownloadRequest&, DownloadCancel*);
    void attach(QObject* loopOwner, std::function<void()> abort);
    void detach();

    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QObject* m_owner = nullptr; // lives on the fetching thread while attached
    std::function<void()> m_abort;
};

class Download : public QObject {
    Q_OBJECT
public:
    explicit Download(QObject* parent = nullptr);
    ~Download() override;

    // Starts the request; a running one is aborted first (its result is dropped).
    void start(const DownloadRequest& request);
    // Ends the request in flight with Outcome::Cancelled (emitted).
    void abort();
    bool isRunning() const;

signals:
    void finished(const platform::DownloadResult& result);

public:
    struct Link; // what this object and the request's thread share (DownloadTransfer.h)

private:
    // Ends the request in flight with this result (emitted) or, when `emitResult` is
    // false, silently; its thread is told to stop and closes the connection.
    void end(DownloadResult result, bool emitResult = true);
    void failLater(const DownloadResult& result);
    // From the request's thread, queued: bytes arrived (the inactivity time-out starts
    // again and the thread may read on), or the request ended.
    void acknowledge(const std::shared_ptr<Link>& link);
    void complete(const std::shared_ptr<Link>& link, const DownloadResult& result);

    std::shared_ptr<Link> m_link;
    QTimer* m_idle = nullptr;     // no byte for the inactivity time-out
    QTimer* m_deadline = nullptr; // the whole request's time
};

// Runs one request from the calling thread, blocking until it ends; `cancel` (optional)
// may fire from any thread.
DownloadResult fetchBlocking(const DownloadRequest& request, DownloadCancel* cancel = nullptr);

// Tests only: trust exactly these authorities (replaces the system's) for every
// request of the process, including those of a loaded plug-in. Empty: the system's.
void setTrustedAuthoritiesForTesting(const QList<QSslCertificate>& authorities);

// Tests only: called on a request's thread before each name look-up (a resolver that
// holds on); answering false fails the look-up without asking anyone. Empty: none.
void setLookUpHookForTesting(std::function<bool()> hook);

} // namespace platform

Q_DECLARE_METATYPE(platform::DownloadResult)
