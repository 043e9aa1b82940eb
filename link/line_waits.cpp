#include "link/line_waits.h"

#include <atomic>

namespace velmora {

namespace {

// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_givenUp { false };
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

void giveUpLineWaits() noexcept
{
    g_givenUp.store(true, std::memory_order_relaxed);
}

bool lineWaitsGivenUp() noexcept
{
    return g_givenUp.load(std::memory_order_relaxed);
}

} // namespace velmora
