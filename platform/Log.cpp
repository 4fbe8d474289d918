/*
 * Defines the logging categories, formats text for log lines and captures messages. A LogCapture
 * installs a static Qt message handler, which has no object of its own and so reaches the capture
 * through the global g_active. Captured lines are guarded by m_mutex, since messages may come from
 * several threads.
 */
#include "platform/Log.h"

#include <algorithm>

#include <atomic>

Q_LOGGING_CATEGORY(lcPlatform, "scrutor.platform")
Q_LOGGING_CATEGORY(lcData, "scrutor.data")
Q_LOGGING_CATEGORY(lcAgent, "scrutor.agent")
Q_LOGGING_CATEGORY(lcConsole, "scrutor.console")
Q_LOGGING_CATEGORY(lcLedgerpull, "scrutor.ledgerpull")

namespace platform {

namespace {
std::atomic<LogCapture*> g_active{nullptr};
}

QString where(const char* function, int line, const QString& message)
{
    // The message goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("%1(%2) // %3").arg(QString::fromUtf8(function)).arg(line).arg(message);
}

QString loggedFile(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // A dot at index 0 does not count, so ".profile" has no extension. "/a/report.PDF" gives "a
    // .pdf file (name of 10 characters)".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // An extension is short and made of letters and digits; anything else says nothing.
    QString kind = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    // Without this test, "plan.final draft" would put "final draft" into the log.
    const bool plain = !kind.isEmpty() && kind.size() <= 8
        && std::all_of(kind.cbegin(), kind.cend(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
    const QString what = plain ? QStringLiteral("a .%1 file").arg(kind) : QStringLiteral("a file");
    return QStringLiteral("%1 (name of %2 characters)").arg(what).arg(name.size());
}

LogCapture::LogCapture(bool forward) : m_forward(forward)
{
    g_active.store(this);
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_active.store(nullptr);
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    LogCapture* self = g_active.load();
    if (!self)
        return;
    {
        // The lock ends before forwarding, so the previous handler never runs with m_mutex held.
        QMutexLocker lock(&self->m_mutex);
        self->m_lines.append(msg);
    }
    if (self->m_forward && self->m_previous)
        self->m_previous(type, ctx, msg);
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

bool LogCapture::contains(const QString& fragment) const
{
    return count(fragment) > 0;
}

// Counts matching lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::count(const QString& fragment) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const QString& l : m_lines)
        if (l.contains(fragment))
            ++n;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

} // namespace platform
