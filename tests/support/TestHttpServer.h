#pragma once
// A scripted HTTP or HTTPS server on 127.0.0.1 (or another loopback address) for tests. Each request target (path
// with query, or the path alone) answers from its own script, one reply per request,
// the last one repeating: e.g. 404, 404, 404, 404, 200. A reply may carry headers, be
// cut short of its Content-Length, hang, wait before answering, trickle its body, go
// without a length (chunked, or ended by closing) or be generated without end; a
// generated body is written only as fast as the client reads it; so is an endless head
// (header lines or a status line without end), and raw bytes stand in for a malformed
// answer. Every request is
// recorded (method, path, query), and so is what each connection sent and whether the
// client has closed it. Runs on its own thread.
//
// HTTPS uses the throw-away certificates of tests/fixtures/tls (tools/make-test-certs.sh):
// "server" is signed by the test authority "ca.pem", "untrusted" by nobody a test trusts.
#include "support/TestTime.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <thread>

class TestHttpServer {
public:
    enum class Scheme { Http, Https };
    enum class Certificate { Trusted, Untrusted };

    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 cutAfter = -1;   // >= 0: send only this many body bytes, then close
        bool hang = false;      // read the request, never answer
        int delayMs = 0;        // wait this long before answering
        int trickleMs = 0;      // > 0: send the body in `trickleBytes` pieces this far apart
        int trickleBytes = 1;
        enum class Length { Announced, Chunked, UntilClose };
        Length length = Length::Announced;
        qint64 generated = -1;  // >= 0: a body of this many 'x' made while sending; kEndless: never ends
        enum class Head { Normal, EndlessLines, EndlessStatus };
        Head head = Head::Normal; // endless: flooded as fast as read, or trickled (trickleMs, trickleBytes)
        QByteArray raw;           // non-empty: the whole answer, written as it is, then the connection closes (closeNotify applies)
        bool closeNotify = true;  // HTTPS: false ends the stream after the body without TLS's close_notify
        bool announceClose = true; // false: no "Connection: close" (a connection the client may keep)

        static Reply ok(const QByteArray& body, const QByteArray& fileName = {})
        {
            Reply r;
            r.body = body;
            if (!fileName.isEmpty())
                r.headers.append(qMakePair(QByteArray("Content-Disposition"), "attachment; filename=\"" + fileName + "\""));
            return r;
        }
        static Reply withStatus(int status, const QByteArray& body = "not here")
        {
            Reply r;
            r.status = status;
            r.body = body;
            return r;
        }
        static Reply endlessHead(Head head, int trickleMs = 0, int trickleBytes = 1)
        {
            Reply r;
            r.head = head;
            r.trickleMs = trickleMs;
            r.trickleBytes = trickleBytes;
            return r;
        }
        // Bytes sent as they are in place of a composed answer (malformed framing).
        static Reply rawBytes(const QByteArray& bytes)
        {
            Reply r;
            r.raw = bytes;
            return r;
        }
        static Reply hanging()
        {
            Reply r;
            r.hang = true;
            return r;
        }
        // A body of `bytes` (kEndless: without end) sent with `length`, as fast as read.
        static Reply flood(qint64 bytes, Length length)
        {
            Reply r;
            r.generated = bytes;
            r.length = length;
            return r;
        }
    };
    static constexpr qint64 kEndless = std::numeric_limits<qint64>::max();
    static constexpr qint64 kPiece = 64 * 1024; // of a generated body

    // What one connection did: the body (or endless head) bytes it wrote and whether the
    // client closed it.
    struct Connection {
        QByteArray target;
        qint64 bodyBytesSent = 0;
        qint64 headBytesSent = 0; // of an endless head
        bool closed = false;
    };
    // How an HTTPS server meets a client: a TLS handshake, none at all (the connection is
    // taken and nothing is ever sent), or plain HTTP on the TLS port.
    enum class Handshake { Normal, Never, PlainHttp };

    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray query;
        QByteArray head; // request line and header lines

        QByteArray target() const { return query.isEmpty() ? path : path + '?' + query; }
    };

    // `address`: a loopback address; another than 127.0.0.1 is another host to a client
    // (the TLS certificates name 127.0.0.1 only).
    explicit TestHttpServer(Scheme scheme = Scheme::Http, Certificate cert = Certificate::Trusted,
                            const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
        : m_scheme(scheme), m_address(address)
    {
        if (scheme == Scheme::Https) {
            const QString base = QStringLiteral(SCRUTOR_TEST_FIXTURES "/tls/")
                + (cert == Certificate::Trusted ? QStringLiteral("server") : QStringLiteral("untrusted"));
            m_certificate = QSslCertificate::fromPath(base + QStringLiteral(".pem")).value(0);
            QFile keyFile(base + QStringLiteral(".key"));
            if (keyFile.open(QIODevice::ReadOnly))
                m_key = QSslKey(&keyFile, QSsl::Rsa);
        }
        // A plain thread, joined in the destructor: a QThread's wait() returns before the
        // thread has run its thread-local destructors, where OpenSSL frees its per-thread
        // state; a test program ending in that gap reports it as leaked.
        std::promise<void> ready;
        m_thread = std::thread([this, &ready] {
            QEventLoop loop; // gives this thread its event dispatcher first
            m_context = new QObject;
            m_server = new Listener(this);
            m_server->setParent(m_context);
            if (m_server->listen(m_address, 0))
                m_port = m_server->serverPort();
            m_loop = &loop;
            ready.set_value();
            loop.exec();
            // Sockets and the listener are children of the context: they die here.
            delete m_context;
        });
        ready.get_future().wait();
    }

    ~TestHttpServer()
    {
        QMetaObject::invokeMethod(m_context, [this] {
            m_server->close();
            m_loop->quit();
        });
        m_thread.join();
        awaitNetworkThreadsGone();
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // Before the first connection.
    void setHandshake(Handshake h) { m_handshake = h; }

    bool isListening() const { return m_port != 0; }
    // Connections the client has not closed.
    int openConnections() const
    {
        int open = 0;
        for (const Connection& c : connections())
            open += c.closed ? 0 : 1;
        return open;
    }
    quint16 port() const { return m_port; }
    // "127.0.0.1:port", as a host setting holds it.
    QString hostPort() const { return QStringLiteral("%1:%2").arg(m_address.toString()).arg(m_port); }
    QString baseUrl() const
    {
        return (m_scheme == Scheme::Https ? QStringLiteral("https://") : QStringLiteral("http://")) + hostPort();
    }

    // The authority that signed the trusted server certificate.
    static QList<QSslCertificate> testAuthority()
    {
        return QSslCertificate::fromPath(QStringLiteral(SCRUTOR_TEST_FIXTURES "/tls/ca.pem"));
    }

    // Replies for one request target ("/a/b?x=1" or "/a/b"); the last one repeats.
    void script(const QByteArray& target, QList<Reply> replies)
    {
        QMutexLocker lock(&m_mutex);
        m_scripts.insert(target, Script{std::move(replies), 0});
    }
    // The reply for targets without a script (404 unless set).
    void setFallback(Reply reply)
    {
        QMutexLocker lock(&m_mutex);
        m_fallback = std::move(reply);
    }

    QList<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    QList<Connection> connections() const
    {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }
    // Waits (at most `ms`) until the client has closed every connection; answers whether it did.
    bool awaitAllClosed(int ms = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            bool open = false;
            for (const Connection& c : connections())
                open = open || !c.closed;
            if (!open)
                return true;
            if (clock.elapsed() > testtime::guardMs(ms))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const Request& r : requests())
            out.append(r.target());
        return out;
    }

    // Waits (at most 10 s) until no thread of Qt's network access is left. A client's
    // manager stops its thread and waits for it, but that wait, like the server's would,
    // returns before the thread has run OpenSSL's per-thread clean-up: a test program
    // ending then reports that state as leaked. Its thread cannot be joined, so the
    // server, which outlives the clients of a test, waits here until the thread is gone.
    static void awaitNetworkThreadsGone()
    {
        const auto anyLeft = [] {
            const QDir tasks(QStringLiteral("/proc/self/task"));
            for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("QNetworkAccess"))
                    return true;
            }
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        while (anyLeft() && clock.elapsed() < testtime::guardMs(10000))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    // A port of 127.0.0.1 on which nobody listens: connecting is refused.
    static quint16 refusingPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

private:
    struct Script {
        QList<Reply> replies;
        qsizetype next = 0;
    };

    class Listener : public QTcpServer {
    public:
        explicit Listener(TestHttpServer* owner) : m_owner(owner) {}

    protected:
        void incomingConnection(qintptr descriptor) override { m_owner->accept(descriptor); }

    private:
        TestHttpServer* m_owner;
    };

    // Server thread.
    void accept(qintptr descriptor)
    {
        QTcpSocket* socket = nullptr;
        if (m_scheme == Scheme::Https && m_handshake == Handshake::Normal) {
            auto* tls = new QSslSocket(m_context);
            if (!tls->setSocketDescriptor(descriptor)) {
                delete tls;
                return;
            }
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            QObject::connect(tls, &QSslSocket::sslErrors, tls, [] {}); // the client decides
            tls->startServerEncryption();
            socket = tls;
        } else {
            socket = new QTcpSocket(m_context);
            if (!socket->setSocketDescriptor(descriptor)) {
                delete socket;
                return;
            }
        }
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        qsizetype id = 0;
        {
            QMutexLocker lock(&m_mutex);
            id = m_connections.size();
            m_connections.append(Connection());
        }
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered, id] {
            if (m_scheme == Scheme::Https && m_handshake != Handshake::Normal) {
                // The client's hello is no request: never answered, or answered as a plain
                // HTTP server answers it; the connection stays open either way.
                socket->readAll();
                if (m_handshake == Handshake::PlainHttp && !*answered)
                    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                *answered = true;
                return;
            }
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (*answered || end < 0)
                return;
            *answered = true;
            const Reply reply = record(buffer->left(end), id);
            respond(socket, reply, id);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, id] {
            {
                QMutexLocker lock(&m_mutex);
                m_connections[id].closed = true;
            }
            socket->deleteLater();
        });
    }

    void addSent(qsizetype id, qint64 bytes, bool head = false)
    {
        QMutexLocker lock(&m_mutex);
        (head ? m_connections[id].headBytesSent : m_connections[id].bodyBytesSent) += bytes;
    }

    Reply record(const QByteArray& head, qsizetype connection)
    {
        Request r;
        r.head = head;
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        r.method = parts.value(0);
        const QByteArray target = parts.value(1);
        const qsizetype q = target.indexOf('?');
        r.path = q < 0 ? target : target.left(q);
        r.query = q < 0 ? QByteArray() : target.mid(q + 1);

        QMutexLocker lock(&m_mutex);
        m_requests.append(r);
        m_connections[connection].target = r.target();
        auto it = m_scripts.find(r.target());
        if (it == m_scripts.end())
            it = m_scripts.find(r.path);
        if (it == m_scripts.end() || it->replies.isEmpty())
            return m_fallback;
        const Reply reply = it->replies.at(qMin(it->next, it->replies.size() - 1));
        ++it->next;
        return reply;
    }

    // The bytes of a body piece as the reply's length mode frames them.
    static QByteArray framed(const Reply& reply, const QByteArray& piece)
    {
        if (reply.length != Reply::Length::Chunked || piece.isEmpty())
            return piece;
        return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }

    void finishBody(QTcpSocket* socket, const Reply& reply)
    {
        if (reply.length == Reply::Length::Chunked)
            socket->write("0\r\n\r\n");
        if (auto* tls = qobject_cast<QSslSocket*>(socket); tls && !reply.closeNotify)
            endWithoutCloseNotify(tls);
        else
            socket->disconnectFromHost();
    }

    // Once every encrypted byte has reached the kernel, the TCP stream ends (FIN) with no
    // close_notify before it, as a truncating attacker or a crashed server would end it.
    void endWithoutCloseNotify(QPointer<QSslSocket> tls)
    {
        QTimer::singleShot(1, m_context, [this, tls] {
            if (!tls)
                return;
            if (tls->bytesToWrite() + tls->encryptedBytesToWrite() > 0)
                endWithoutCloseNotify(tls);
            else
                ::shutdown(int(tls->socketDescriptor()), SHUT_WR);
        });
    }

    void respond(QTcpSocket* socket, const Reply& reply, qsizetype id)
    {
        if (reply.hang)
            return;
        QPointer<QTcpSocket> guard(socket);
        auto send = [this, guard, reply, id] {
            if (!guard)
                return;
            if (reply.head != Reply::Head::Normal) {
                sendEndlessHead(guard, reply, id);
                return;
            }
            if (!reply.raw.isEmpty()) {
                guard->write(reply.raw);
                if (auto* tls = qobject_cast<QSslSocket*>(guard.data()); tls && !reply.closeNotify)
                    endWithoutCloseNotify(tls);
                else
                    guard->disconnectFromHost();
                return;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Server Reason Phrase\r\n";
            for (const auto& h : reply.headers)
                head += h.first + ": " + h.second + "\r\n";
            const qint64 size = reply.generated >= 0 ? reply.generated : reply.body.size();
            if (reply.length == Reply::Length::Announced)
                head += "Content-Length: " + QByteArray::number(size) + "\r\n";
            else if (reply.length == Reply::Length::Chunked)
                head += "Transfer-Encoding: chunked\r\n";
            head += reply.announceClose ? "Connection: close\r\n\r\n" : "\r\n";
            guard->write(head);
            if (reply.generated >= 0 && reply.trickleMs <= 0) {
                flood(guard, reply, id, reply.generated);
                return;
            }
            const QByteArray body = reply.cutAfter >= 0 ? reply.body.left(reply.cutAfter) : reply.body;
            if (reply.trickleMs <= 0) {
                guard->write(framed(reply, body));
                addSent(id, body.size());
                if (reply.cutAfter >= 0)
                    guard->disconnectFromHost();
                else
                    finishBody(guard, reply);
                return;
            }
            trickle(guard, reply, id, body, 0);
        };
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, m_context, send);
        else
            send();
    }

    // Pieces of `trickleBytes` every `trickleMs`: of `body`, or of a generated body.
    void trickle(QPointer<QTcpSocket> socket, const Reply& reply, qsizetype id, QByteArray body, qint64 from)
    {
        QTimer::singleShot(reply.trickleMs, m_context, [this, socket, reply, id, body, from] {
            if (!socket)
                return;
            const qint64 total = reply.generated >= 0 ? reply.generated : body.size();
            const qint64 n = qMin<qint64>(qMax(1, reply.trickleBytes), total - from);
            const QByteArray piece = reply.generated >= 0 ? QByteArray(qsizetype(n), 'x') : body.mid(from, n);
            socket->write(framed(reply, piece));
            addSent(id, n);
            if (from + n >= total)
                finishBody(socket, reply);
            else
                trickle(socket, reply, id, body, from + n);
        });
    }

    // A status line or header lines without end, written as the client takes them, or
    // trickled.
    void sendEndlessHead(QPointer<QTcpSocket> socket, const Reply& reply, qsizetype id)
    {
        const bool status = reply.head == Reply::Head::EndlessStatus;
        socket->write(status ? "HTTP/1.1 200 " : "HTTP/1.1 200 OK\r\n");
        QByteArray piece;
        if (status) {
            piece = QByteArray(kPiece, 'x');
        } else {
            const QByteArray line = "X-Filler: " + QByteArray(52, 'h') + "\r\n"; // 64 bytes
            piece = line.repeated(kPiece / line.size());
        }
        if (reply.trickleMs > 0) {
            trickleHead(socket, reply, id, piece, 0);
            return;
        }
        auto pump = [this, socket, id, piece] {
            if (!socket)
                return;
            auto* tls = qobject_cast<QSslSocket*>(socket.data());
            const auto waiting = [&] { return tls ? tls->encryptedBytesToWrite() + tls->bytesToWrite() : socket->bytesToWrite(); };
            while (socket->state() == QAbstractSocket::ConnectedState && waiting() < 4 * kPiece) {
                socket->write(piece);
                addSent(id, piece.size(), true);
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        if (auto* tls = qobject_cast<QSslSocket*>(socket.data()))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, tls, pump);
        pump();
    }

    void trickleHead(QPointer<QTcpSocket> socket, const Reply& reply, qsizetype id, QByteArray piece, qint64 from)
    {
        QTimer::singleShot(reply.trickleMs, m_context, [this, socket, reply, id, piece, from] {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return;
            const qint64 n = qMax(1, reply.trickleBytes);
            QByteArray out;
            for (qint64 i = 0; i < n; ++i)
                out.append(piece.at((from + i) % piece.size()));
            socket->write(out);
            addSent(id, n, true);
            trickleHead(socket, reply, id, piece, from + n);
        });
    }

    // A generated body written as the client takes it: never more than a few pieces
    // wait in the socket, so the server's memory stays flat however long it runs.
    void flood(QPointer<QTcpSocket> socket, const Reply& reply, qsizetype id, qint64 left)
    {
        auto remaining = std::make_shared<qint64>(left);
        auto pump = [this, socket, reply, id, remaining] {
            if (!socket)
                return;
            static const QByteArray piece(kPiece, 'x');
            static const QByteArray chunk = "10000\r\n" + piece + "\r\n"; // kPiece in hexadecimal
            // A TLS socket encrypts what it is given at once: what waits is encrypted bytes.
            const auto waiting = [&socket] {
                auto* tls = qobject_cast<QSslSocket*>(socket.data());
                return tls ? tls->encryptedBytesToWrite() + tls->bytesToWrite() : socket->bytesToWrite();
            };
            while (*remaining > 0 && waiting() < 4 * kPiece) {
                const qint64 n = qMin(kPiece, *remaining);
                if (n == kPiece)
                    socket->write(reply.length == Reply::Length::Chunked ? chunk : piece);
                else
                    socket->write(framed(reply, QByteArray(qsizetype(n), 'x')));
                addSent(id, n);
                if (*remaining != kEndless)
                    *remaining -= n;
            }
            if (*remaining == 0) {
                *remaining = -1;
                finishBody(socket, reply);
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        if (auto* tls = qobject_cast<QSslSocket*>(socket.data()))
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, tls, pump);
        pump();
    }

    Scheme m_scheme;
    QHostAddress m_address;
    std::atomic<Handshake> m_handshake{Handshake::Normal};
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::thread m_thread;
    QEventLoop* m_loop = nullptr;  // the server thread's
    QObject* m_context = nullptr;  // lives on the server thread
    Listener* m_server = nullptr;  // server thread
    quint16 m_port = 0;

    mutable QMutex m_mutex;
    QHash<QByteArray, Script> m_scripts;
    Reply m_fallback = Reply::withStatus(404);
    QList<Request> m_requests;
    QList<Connection> m_connections;
};

// A proxy on 127.0.0.1 for tests, on its own thread, speaking plain HTTP or HTTPS to its
// clients. It answers CONNECT with a tunnel to the loopback port asked for (closed as the
// far side closes it, with the proxy's own close_notify over HTTPS), or misbehaves: a 407
// whose body never ends (written as fast as the client reads it), or a head whose header
// lines trickle without end.
class TestProxy {
public:
    enum class Answer { Tunnel, EndlessRefusal, TrickledHead };

    explicit TestProxy(Answer answer = Answer::Tunnel, TestHttpServer::Scheme scheme = TestHttpServer::Scheme::Http,
                       int trickleMs = 10)
        : m_answer(answer), m_scheme(scheme), m_trickleMs(trickleMs)
    {
        if (scheme == TestHttpServer::Scheme::Https) {
            m_certificate = QSslCertificate::fromPath(QStringLiteral(SCRUTOR_TEST_FIXTURES "/tls/server.pem")).value(0);
            QFile keyFile(QStringLiteral(SCRUTOR_TEST_FIXTURES "/tls/server.key"));
            if (keyFile.open(QIODevice::ReadOnly))
                m_key = QSslKey(&keyFile, QSsl::Rsa);
        }
        std::promise<void> ready;
        m_thread = std::thread([this, &ready] {
            QEventLoop loop;
            m_context = new QObject;
            auto* listener = new Listener(this);
            listener->setParent(m_context);
            if (listener->listen(QHostAddress::LocalHost, 0))
                m_port = listener->serverPort();
            m_loop = &loop;
            ready.set_value();
            loop.exec();
            delete m_context;
        });
        ready.get_future().wait();
    }
    ~TestProxy()
    {
        QMetaObject::invokeMethod(m_context, [this] { m_loop->quit(); });
        m_thread.join();
    }
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    QByteArray url() const
    {
        return (m_scheme == TestHttpServer::Scheme::Https ? "https://127.0.0.1:" : "http://127.0.0.1:")
            + QByteArray::number(m_port);
    }
    // Bytes of misbehaving answers written so far.
    qint64 bytesSent() const { return m_sent.load(); }
    int connections() const { return m_connections.load(); }
    bool awaitAllClosed(int ms = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (m_open.load() > 0) {
            if (clock.elapsed() > testtime::guardMs(ms))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    // Any thread: drops every connection (a hang guard's way out).
    void stop()
    {
        QMetaObject::invokeMethod(m_context, [this] {
            for (QTcpSocket* s : m_context->findChildren<QTcpSocket*>())
                s->abort();
        });
    }

private:
    class Listener : public QTcpServer {
    public:
        explicit Listener(TestProxy* owner) : m_owner(owner) {}

    protected:
        void incomingConnection(qintptr descriptor) override { m_owner->accept(descriptor); }

    private:
        TestProxy* m_owner;
    };

    void accept(qintptr descriptor)
    {
        QTcpSocket* client = nullptr;
        if (m_scheme == TestHttpServer::Scheme::Https) {
            auto* tls = new QSslSocket(m_context);
            if (!tls->setSocketDescriptor(descriptor)) {
                delete tls;
                return;
            }
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->startServerEncryption();
            client = tls;
        } else {
            client = new QTcpSocket(m_context);
            if (!client->setSocketDescriptor(descriptor)) {
                delete client;
                return;
            }
        }
        ++m_connections;
        ++m_open;
        auto head = std::make_shared<QByteArray>();
        auto upstream = std::make_shared<QPointer<QTcpSocket>>();
        QPointer<QTcpSocket> guard(client);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, guard, head, upstream] {
            if (*upstream) {
                (*upstream)->write(guard->readAll());
                return;
            }
            if (head->contains("\r\n\r\n"))
                return;
            head->append(guard->readAll());
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end >= 0)
                answer(guard, head->left(end), head->mid(end + 4), upstream);
        });
        QObject::connect(client, &QTcpSocket::disconnected, client, [this, guard, upstream] {
            --m_open;
            if (*upstream)
                (*upstream)->disconnectFromHost();
            guard->deleteLater();
        });
    }

    void answer(QPointer<QTcpSocket> client, const QByteArray& head, const QByteArray& rest,
                std::shared_ptr<QPointer<QTcpSocket>> upstream)
    {
        if (m_answer == Answer::EndlessRefusal) {
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                          "Content-Length: 1000000000000\r\n\r\n");
            auto pump = [this, client] {
                static const QByteArray piece(64 * 1024, 'x');
                if (!client)
                    return;
                auto* tls = qobject_cast<QSslSocket*>(client.data());
                const auto waiting = [&] { return tls ? tls->encryptedBytesToWrite() + tls->bytesToWrite() : client->bytesToWrite(); };
                while (client->state() == QAbstractSocket::ConnectedState && waiting() < 4 * piece.size()) {
                    client->write(piece);
                    m_sent += piece.size();
                }
            };
            QObject::connect(client, &QTcpSocket::bytesWritten, client, pump);
            pump();
            return;
        }
        if (m_answer == Answer::TrickledHead) {
            client->write("HTTP/1.1 200 Connection established\r\n");
            auto* timer = new QTimer(client);
            QObject::connect(timer, &QTimer::timeout, client, [this, client] {
                if (!client)
                    return;
                const QByteArray line = "X-Filler: " + QByteArray(52, 'h') + "\r\n"; // 64 bytes
                client->write(line);
                m_sent += line.size();
            });
            timer->start(m_trickleMs);
            return;
        }
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray target = parts.value(0) == "CONNECT" ? parts.value(1) : QByteArray();
        const quint16 port = quint16(target.mid(target.lastIndexOf(':') + 1).toUInt());
        auto* far = new QTcpSocket(m_context);
        *upstream = far;
        QObject::connect(far, &QTcpSocket::connected, far, [client, far, rest] {
            if (!client)
                return;
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!rest.isEmpty())
                far->write(rest);
        });
        QObject::connect(far, &QTcpSocket::readyRead, far, [client, far] {
            if (client)
                client->write(far->readAll());
        });
        QObject::connect(far, &QTcpSocket::disconnected, far, [client, far] {
            if (client) {
                client->write(far->readAll());
                client->disconnectFromHost();
            }
            far->deleteLater();
        });
        QObject::connect(far, &QTcpSocket::errorOccurred, far, [client, far](QAbstractSocket::SocketError e) {
            if (e != QAbstractSocket::RemoteHostClosedError && client)
                client->disconnectFromHost();
        });
        far->connectToHost(QHostAddress::LocalHost, port);
    }

    Answer m_answer;
    TestHttpServer::Scheme m_scheme;
    int m_trickleMs;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::thread m_thread;
    QEventLoop* m_loop = nullptr;
    QObject* m_context = nullptr;
    quint16 m_port = 0;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_open{0};
};
