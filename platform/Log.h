#pragma once
// One logging category per area, so tests and users can filter and capture output.
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcData)
Q_DECLARE_LOGGING_CATEGORY(lcAgent)
Q_DECLARE_LOGGING_CATEGORY(lcConsole)
Q_DECLARE_LOGGING_CATEGORY(lcLedgerpull)

namespace platform {

// "%s(%d) // message" with the caller's function and line, the shape of every failure line.
QString where(const char* function, int line, const QString& message);
#define PX_WHERE(msg) ::platform::where(Q_FUNC_INFO, __LINE__, (msg))

// How a log line names a file: its kind (extension) and the length of its name, never
// the name or path, which can hold a department or a person's name.
// "a .hrf file (name of 23 characters)"
QString loggedFile(const QString& path);

// Collects every log line while alive (and still forwards to the previous handler
// only when asked), so tests can assert on the exact messages.
class LogCapture {
public:
    explicit LogCapture(bool forward = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const;
    bool contains(const QString& fragment) const;
    int count(const QString& fragment) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg);
    mutable QMutex m_mutex;
    QStringList m_lines;
    bool m_forward;
    QtMessageHandler m_previous = nullptr;
};

} // namespace platform
