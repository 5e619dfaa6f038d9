#include "timing/Stopwatch.h"

#include <chrono>

namespace ZEL {
namespace {

// The steady clock is CLOCK_MONOTONIC on Linux: it never runs backwards and does not
// jump when the wall clock is set.
using Clock = std::chrono::steady_clock;

int64_t Now()
{
    return static_cast<int64_t>(Clock::now().time_since_epoch().count());
}

constexpr double kSecondsPerTick = static_cast<double>(Clock::period::num) / static_cast<double>(Clock::period::den);

}  // namespace

Stopwatch::Stopwatch()
{
    Reset();
}

void Stopwatch::Reset()
{
    m_start = Now();
}

double Stopwatch::GetElapsedSeconds() const
{
    return static_cast<double>(Now() - m_start) * kSecondsPerTick;
}

}  // namespace ZEL
