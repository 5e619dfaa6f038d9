#pragma once

#include <cstdint>

namespace ZEL {

// Elapsed time on the monotonic clock, in seconds.
class Stopwatch {
public:
    Stopwatch();

    void Reset();
    double GetElapsedSeconds() const;

private:
    int64_t m_start;  // clock ticks
};

}  // namespace ZEL
