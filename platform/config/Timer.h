#pragma once
#include <cstdint>

namespace ZEL {

// A tick source. Ticks are converted into seconds with the timer's seconds per tick.
class Timer {
public:
    virtual ~Timer() = default;
    virtual int64_t GetTicks() const = 0;

    // (now - start) as a signed difference, in seconds.
    double ElapsedSeconds(int64_t startTicks, int64_t nowTicks) const
    {
        return static_cast<double>(nowTicks - startTicks) * m_secondsPerTick;
    }
    double SecondsPerTick() const { return m_secondsPerTick; }

protected:
    double m_secondsPerTick = 0.0;
};

}  // namespace ZEL
