#pragma once
#include <cstdint>

namespace ZEL {

// Wall-clock time: seconds since 1970-01-01 00:00 UTC and microseconds. Every constructor
// normalises, so the microseconds lie within +-999999 and share the sign of the seconds.
class TimeValue {
public:
    TimeValue() = default;
    TimeValue(int32_t seconds, int32_t microseconds);
    // From a file time: 100-nanosecond units since 1601-01-01 UTC.
    explicit TimeValue(uint64_t fileTime);
    TimeValue(const TimeValue&) = default;
    TimeValue& operator=(const TimeValue&) = default;

    int32_t Seconds() const { return m_seconds; }
    int32_t Microseconds() const { return m_microseconds; }

private:
    void Normalize();

    int32_t m_seconds = 0;
    int32_t m_microseconds = 0;
};

// The system time now.
void GetCurrentTimeValue(TimeValue& out);

}  // namespace ZEL
