/*
 * Builds TimeValues from seconds and microseconds or from file times, and reads the system clock
 * by first turning it into a file time. Every path ends in Normalize, which moves whole seconds
 * out of the microseconds and gives both parts one sign.
 */
#include "config/TimeValue.h"

#include <chrono>

namespace ZEL {
namespace {
// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;
}  // namespace

TimeValue::TimeValue(int32_t seconds, int32_t microseconds) : m_seconds(seconds), m_microseconds(microseconds)
{
    Normalize();
}

TimeValue::TimeValue(uint64_t fileTime)
{
    uint64_t units = fileTime - kFileTimeUnixEpoch;
    m_seconds = static_cast<int32_t>(units / 10000000ULL);
    m_microseconds = static_cast<int32_t>((units % 10000000ULL) / 10);
    Normalize();
}

void TimeValue::Normalize()
{
    // Worked in 64 bits so that extreme inputs wrap instead of overflowing.
    int64_t seconds = m_seconds;
    int64_t micro = m_microseconds;
    seconds += micro / 1000000;  // truncates toward zero in both directions
    micro %= 1000000;
    // For example, (1, -500000) becomes (0, 500000), while (-1, 500000) takes the second branch
    // and becomes (0, -500000).
    if (seconds >= 1 && micro < 0) {
        seconds -= 1;
        micro += 1000000;
    } else if (seconds < 0 && micro > 0) {
        seconds += 1;
        micro -= 1000000;
    }
    m_seconds = static_cast<int32_t>(static_cast<uint32_t>(seconds));
    m_microseconds = static_cast<int32_t>(micro);
}

void GetCurrentTimeValue(TimeValue& out)
{
    auto since1970 =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    // Nanoseconds are cut to 100 ns units and moved to the 1601 epoch, so the constructor's
    // subtraction gives seconds since 1970 again.
    uint64_t fileTime = kFileTimeUnixEpoch + static_cast<uint64_t>(since1970.count() / 100);
    out = TimeValue(fileTime);
}

}  // namespace ZEL
