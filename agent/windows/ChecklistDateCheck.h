#pragma once
// The start-up question to the checklist server: is there a main checklist newer than
// the one on disk? One asynchronous GET, ended within its time-out and refused past
// 64 KiB; every failure is logged and otherwise ignored.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace platform {
class Download;
struct DownloadResult;
}

class ChecklistDateCheck : public QObject {
    Q_OBJECT
public:
    // Path and query of the request on the checklist server.
    static const QString kRequestPath;
    static constexpr int kTimeoutMs = 10000;
    // The longest answer read; a longer one is a failed request.
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    // What came back: a transport error (code and text), else the status and body.
    struct Reply {
        int errorCode = 0;
        QString errorText;
        int status = 0;
        QByteArray body;
    };

    explicit ChecklistDateCheck(QObject* parent = nullptr);
    ~ChecklistDateCheck() override;

    // Whether a main checklist "Version" is one the server is asked about.
    static bool asksServer(const QString& fileVersion) { return fileVersion.size() == 14; }
    // "https://<host>/cmmn/checklistDate.nis?CHECKLIST_TYPE=4".
    static QUrl requestUrl(const QString& host);
    // Judges a reply and logs what the check logs; true when the user is to be told
    // that the server's checklist is newer.
    static bool serverIsNewer(const Reply& reply, const QString& fileVersion);
    // Same length and greater in numeric comparison.
    static bool dateIsNewer(const QString& serverDate, const QString& fileVersion);

    // Sends the request; `newer` runs on the GUI thread when the server's checklist is
    // newer. A later start drops the earlier request.
    void start(const QUrl& url, const QString& fileVersion, std::function<void()> newer);
    bool isRunning() const;

    // Tests: a shorter time-out than the ten seconds.
    void setTimeoutForTesting(int ms) { m_timeoutMs = ms; }

signals:
    // After every request, answered or not.
    void finished();

private:
    void done(const platform::DownloadResult& result);

    platform::Download* m_download = nullptr; // child
    QString m_fileVersion;
    std::function<void()> m_newer;
    int m_timeoutMs = kTimeoutMs;
};
