#pragma once
// Decides from successive checks of the target's heartbeat whether the target hangs: no
// heartbeat for the hang detection time, counted from the first check that found none. Ticks
// are milliseconds of a 32-bit counter that may wrap; a pause of 10 s or more between two
// checks (the system slept, or the reporter was not running) starts the count again.
#include <cstdint>

namespace ZEL {

class HangTimer {
public:
    static constexpr uint32_t kMaxCheckGap = 10000;

    // Arms the timer with the hang time in seconds (0 switches detection off) at tick `now`.
    void Start(int32_t hangSeconds, uint32_t now);
    // One check at tick `now`; `heartbeat` tells whether the target signalled since the last
    // one. True when the target counts as hung.
    bool Check(uint32_t now, bool heartbeat);

    int32_t GetHangSeconds() const { return m_hangSeconds; }
    uint32_t GetSilenceStart() const { return m_silenceStart; }

private:
    int32_t m_hangSeconds = 0;
    uint32_t m_silenceStart = 0;  // 0: no silence seen
    uint32_t m_lastCheck = 0;
};

}  // namespace ZEL
