#pragma once

// Processor time used, user and system: the process's, all threads, for
// checks that nothing spins and for the benchmarks' CPU figures; the calling
// thread's, for checks of how long one thread worked without a break.

#include <chrono>
#include <ctime>

#include <sys/resource.h>

namespace velmora::test {

inline double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline std::chrono::nanoseconds threadCpuTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace velmora::test
