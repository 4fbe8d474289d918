// Peak memory of a download against the body cap: bodies with and without a length,
// under the cap and endless past it, each in its own process, beside a baseline that
// holds one buffer of the cap in the same way. Prints the peak resident size above
// each process's start.
#include "platform/Download.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kCap = 64ll * 1024 * 1024;

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
qint64 statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Runs `work` in a child process; answers its peak resident size above its start (MiB).
double peakMiB(const std::function<QString()>& work, QString* note)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        int argc = 1;
        char name[] = "bench_download";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        const qint64 start = statusKiB("VmRSS:");
        const QString what = work();
        const QByteArray line = QByteArray::number(statusKiB("VmHWM:") - start) + ' ' + what.toUtf8();
        (void)!::write(pipeFds[1], line.constData(), size_t(line.size()));
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray out;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    const qsizetype space = out.indexOf(' ');
    *note = QString::fromUtf8(out.mid(space + 1));
    return out.left(space).toLongLong() / 1024.0;
}

QString fetch(const TestHttpServer::Reply& reply)
{
    TestHttpServer server;
    server.script("/body", {reply});
    platform::DownloadRequest r;
    r.url = QUrl(server.baseUrl() + QStringLiteral("/body"));
    r.maxBodyBytes = kCap;
    const platform::DownloadResult result = platform::fetchBlocking(r);
    return QStringLiteral("outcome %1, %2 body bytes").arg(int(result.outcome)).arg(result.body.size());
}

} // namespace

int main()
{
    using Reply = TestHttpServer::Reply;
    using Length = Reply::Length;
    struct Case {
        const char* name;
        std::function<QString()> work;
    };
    const Case cases[] = {
        {"baseline: one buffer of the cap, filled", [] {
             QByteArray b(qsizetype(kCap), 'x');
             return QStringLiteral("%1 bytes").arg(b.size());
         }},
        {"60 MiB with a length", [] { return fetch(Reply::flood(60ll << 20, Length::Announced)); }},
        {"60 MiB chunked", [] { return fetch(Reply::flood(60ll << 20, Length::Chunked)); }},
        {"60 MiB ended by closing", [] { return fetch(Reply::flood(60ll << 20, Length::UntilClose)); }},
        {"1 GiB ended by closing (past the cap)", [] { return fetch(Reply::flood(1ll << 30, Length::UntilClose)); }},
        {"1 GiB chunked (past the cap)", [] { return fetch(Reply::flood(1ll << 30, Length::Chunked)); }},
    };
    std::printf("download peak memory, cap %lld MiB (peak resident size above the process's start)\n", kCap >> 20);
    for (const Case& c : cases) {
        QString note;
        const double mib = peakMiB(c.work, &note);
        std::printf("  %-42s %8.1f MiB   (%s)\n", c.name, mib, qPrintable(note));
    }
    return 0;
}
