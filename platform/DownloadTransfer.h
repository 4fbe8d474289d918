#pragma once
// The transfer side of the download layer, private to it: what `Download` (the asking
// side) and a request's thread share, and the start of that thread. Everything libcurl
// does for a request (its options, callbacks and the checks of each head) lives in
// DownloadTransfer.cpp.
#include "platform/Download.h"

#include <curl/curl.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace transfer {

// Error numbers of the outcomes that Qt has no number for.
constexpr int kTimedOutCode = -1001;
constexpr int kTooLargeCode = -1103;
constexpr int kCancelledCode = -999;

DownloadResult refusal(DownloadResult::Outcome outcome, int code, const QString& text);
// Qt's own text of a socket error, in the installed translation.
QString socketText(const char* text);
// A name under the reserved ".invalid" domain never resolves: nobody is asked.
bool isInvalidDomain(QString host);
// A text with the user information of every URL in it removed, up to the last `@` of
// each authority, and that of the proxies the environment names.
QString withoutUserInfo(QString text);
QUrl withoutUserInfo(const QUrl& url);

// Starts `request` on a thread of its own, reporting to `link`'s owner; answers the
// failure to report instead when it could not be started.
std::optional<DownloadResult> launch(const std::shared_ptr<Download::Link>& link, const DownloadRequest& request);

} // namespace transfer

// What a Download and its request's thread share. The thread reports only while `owner`
// is set; the Download clears it (and stops the thread) under the mutex, so nothing is
// ever posted to a Download that is gone, and events posted before are dropped with it.
struct Download::Link : std::enable_shared_from_this<Download::Link> {
    std::mutex mutex;
    std::condition_variable wake;
    Download* owner = nullptr;
    bool stop = false;
    CURLM* multi = nullptr;              // while the thread has one: woken on stop
    std::vector<curl_socket_t> sockets;  // open ones, shut down on stop
    qint64 unacknowledged = 0;           // bytes read since the asking thread last turned
    bool reported = false;
    // For an end decided by the asking thread (of the latest hop; no user information).
    qint64 bodyBytes = 0;
    int status = 0;
    QByteArray url;

    // Any thread: the request ends now. Its sockets are shut down, so libcurl's reads end
    // whatever it is doing; its thread then closes them and goes.
    void halt();
    bool stopped();
    // The request's thread read `bytes`: the asking thread hears of it (once until it
    // answers); with `wait`, this thread waits while it is too far ahead. False once stopped.
    bool note(qint64 bytes, bool wait, qint64 bodyTotal = -1);
    // The request's thread: the request ended with `result`, handed to the owner queued
    // unless it was stopped first.
    void deliver(const DownloadResult& result);
};

} // namespace platform
