/*
 * Start arms the timer. Each Check either restarts the silence count or compares the silence's age
 * with the hang time; tick 0 doubles as "no silence seen".
 */
#include "VeskErrorHandler/core/HangTimer.h"

namespace ZEL {

void HangTimer::Start(int32_t hangSeconds, uint32_t now)
{
    m_hangSeconds = hangSeconds;
    m_silenceStart = 0;
    m_lastCheck = now;
}

bool HangTimer::Check(uint32_t now, bool heartbeat)
{
    bool hung = false;
    if (heartbeat) {
        m_silenceStart = 0;
    } else if (m_silenceStart == 0) {
        m_silenceStart = now;
    } else if (now <= m_silenceStart) {
        m_silenceStart = 0;  // the tick counter wrapped
    } else if (now - m_lastCheck >= kMaxCheckGap) {
        m_silenceStart = 0;
    } else {
        // The product is widened to 64 bits so it cannot overflow. Example: 20 s, silence first
        // seen at tick 5000, checks each second: true from tick 25000 on.
        hung = m_hangSeconds > 0 &&
               static_cast<uint64_t>(now - m_silenceStart) >= static_cast<uint64_t>(m_hangSeconds) * 1000;
    }
    m_lastCheck = now;
    return hung;
}

}  // namespace ZEL
