#pragma once
// CPU time of the whole test process: shows a thread still working on something that
// has ended, whatever the machine's speed.
#include "support/TestTime.h"

#include <QtGlobal>

#include <chrono>
#include <ctime>
#include <thread>

namespace testsupport {

// CPU time the whole process has used, in milliseconds.
inline qint64 processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// CPU time the process used while this thread slept for a window of `quietMs`, scaled
// by the test time factor. A thread left working on something that has ended uses
// about as much as the window itself; an idle process a small share of it.
struct IdleCpu {
    qint64 windowMs = 0;
    qint64 cpuMs = 0;
    bool idle() const { return cpuMs * 10 < windowMs * 4; } // under 40% of the window
};

inline IdleCpu cpuWhileIdle(int quietMs = 1000)
{
    IdleCpu m;
    m.windowMs = testtime::guardMs(quietMs);
    const qint64 before = processCpuMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(m.windowMs));
    m.cpuMs = processCpuMs() - before;
    return m;
}

} // namespace testsupport
