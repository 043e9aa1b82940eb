#pragma once

// How long the calling thread has waited for a processor, from the
// scheduler's own account (Linux); 0 where the system keeps none (Windows,
// Wine). Timing checks take it out of what they measure, so that a machine
// busy with other work cannot fail them.

#include <chrono>
#include <fstream>

namespace velmora::test {

inline std::chrono::nanoseconds schedulerWait()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    long long running = 0;
    long long waiting = 0;
    if (!(stat >> running >> waiting))
        return {};
    return std::chrono::nanoseconds(waiting);
}

} // namespace velmora::test
