/*
 * Keeps one process-wide monotonic tick source. CreateHighResolutionTimer builds the instance on
 * its first call and returns the same one after that. GetHighResolutionTimer only reads the
 * pointer, and DestroyHighResolutionTimer deletes the instance and clears the pointer.
 */
#include "config/HighResolutionTimer.h"

#include <chrono>

namespace ZEL {
namespace {
HighResolutionTimer* g_timer = nullptr;
}

// steady_clock is CLOCK_MONOTONIC: it never jumps with changes of the wall clock.
HighResolutionTimer::HighResolutionTimer()
{
    using Period = std::chrono::steady_clock::period;
    // The clock's period is a fraction num/den of a second, so dividing them gives seconds per
    // tick; a period of 1/1000000000 gives 1e-9.
    m_secondsPerTick = static_cast<double>(Period::num) / static_cast<double>(Period::den);
}

int64_t HighResolutionTimer::GetTicks() const
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

HighResolutionTimer* CreateHighResolutionTimer()
{
    if (!g_timer)
        g_timer = new HighResolutionTimer();
    return g_timer;
}

void DestroyHighResolutionTimer()
{
    delete g_timer;
    g_timer = nullptr;
}

HighResolutionTimer* GetHighResolutionTimer()
{
    return g_timer;
}

}  // namespace ZEL
