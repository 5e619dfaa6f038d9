#pragma once
// Times a span of code with the process-wide timer. A named timer writes "<name> elapsed:
// <seconds>" to standard output when stopped or when its scope ends (also by an exception);
// the benchmark's timers are unnamed and print nothing.
#include <cstdint>
#include <string>

#include "config/Timer.h"

namespace ZEL {

class ScopedTimer {
public:
    explicit ScopedTimer(const Timer& timer, std::string name = std::string());
    ~ScopedTimer();
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

    // Seconds since construction.
    double Stop();
    void Report();

private:
    const Timer& m_timer;
    std::string m_name;
    int64_t m_start;
    int64_t m_end;
    bool m_reported = false;
};

}  // namespace ZEL
