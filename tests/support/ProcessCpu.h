#pragma once
// CPU time of the whole test process: shows a thread still working on something that
// has ended, whatever the machine's speed.
#include <QtGlobal>

#include <ctime>

namespace testsupport {

// CPU time the whole process has used, in milliseconds.
inline qint64 processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace testsupport
