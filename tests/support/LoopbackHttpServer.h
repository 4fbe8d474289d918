/*
 * Answers loopback HTTP clients from one background thread. The constructor has the socket
 * listening before that thread starts, so a client can connect as soon as the object exists.
 * Connections are served one after another: accept, read to the blank line, record the head, reply
 * or hold, close. The test's thread and the server's share the stop flag and the mutex-guarded
 * request list; the response and port are set before the thread starts and stay unchanged, so they
 * need no lock.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 for tests: answers every request with one fixed
// response, or holds the connection open without answering. Runs on its own thread.
#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool hang = false; // read the request, never answer
    };

    explicit LoopbackHttpServer(Response response) : m_response(std::move(response))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so servers in parallel tests do not collide;
        // getsockname below reads back the choice.
        addr.sin_port = 0;
        // On failure the port stays 0 and no thread starts, which is what isListening() reports.
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(m_listen, 8) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~LoopbackHttpServer()
    {
        // The order matters: the thread still polls the listening socket until it is joined, so
        // the socket is closed last.
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool isListening() const { return m_port != 0; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    // The head of every request received so far (request line and header lines).
    QList<QByteArray> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Polls in slices of 20 ms, so a stop is noticed even when no client sends anything. A hang-up
    // also counts as readable; the recv that follows then returns 0 or less and ends the caller's
    // loop.
    bool waitReadable(int fd)
    {
        while (!m_stop.load()) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 20);
            if (r > 0)
                return true;
            if (r < 0)
                return false;
        }
        return false;
    }

    void run()
    {
        while (waitReadable(m_listen)) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            QByteArray head;
            char buf[1024];
            // The blank line may arrive split over two reads, so the search covers everything
            // gathered so far.
            while (!head.contains("\r\n\r\n") && waitReadable(fd)) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                head.append(buf, n);
            }
            {
                // Recorded before the reply goes out, so a test that has its answer finds the
                // request in the list.
                std::lock_guard lock(m_mutex);
                m_requests.append(head.left(head.indexOf("\r\n\r\n")));
            }
            if (m_response.hang) {
                while (waitReadable(fd)) {
                    if (::recv(fd, buf, sizeof buf, 0) <= 0)
                        break;
                }
            } else {
                const QByteArray reply = "HTTP/1.1 " + QByteArray::number(m_response.status) + " Status\r\n"
                    "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(m_response.body.size())
                    + "\r\nConnection: close\r\n\r\n" + m_response.body;
                ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    Response m_response;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
