#pragma once
// A test and the child processes it forks, stepping in turn: a pipe carries one byte
// per signal, and a wait is guarded against a child that died or hangs.
#include "support/TestTime.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class PipeSignal {
public:
    PipeSignal() { m_ok = ::pipe2(m_fds, O_CLOEXEC) == 0; }
    ~PipeSignal()
    {
        for (const int fd : m_fds)
            if (fd >= 0)
                ::close(fd);
    }
    PipeSignal(const PipeSignal&) = delete;
    PipeSignal& operator=(const PipeSignal&) = delete;

    bool valid() const { return m_ok; }
    void send() { (void)!::write(m_fds[1], "x", 1); }
    // False when nothing came within the (hang) guard, or every sender is gone.
    bool wait(int guardMs = 60000)
    {
        struct pollfd p {m_fds[0], POLLIN, 0};
        int n = 0;
        do
            n = ::poll(&p, 1, testtime::guardMs(guardMs));
        while (n < 0 && errno == EINTR);
        char c = 0;
        return n == 1 && ::read(m_fds[0], &c, 1) == 1;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

// Waits for `child`; its exit code, or -1 for a child that did not exit (killed).
inline int exitCodeOf(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
