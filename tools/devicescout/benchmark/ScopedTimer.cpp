/*
 * Records the start ticks at construction. Stop or the destructor reports once, guarded by
 * m_reported.
 */
#include "devicescout/benchmark/ScopedTimer.h"

#include <iostream>

namespace ZEL {

ScopedTimer::ScopedTimer(const Timer& timer, std::string name)
    : m_timer(timer), m_name(std::move(name)), m_start(timer.GetTicks()), m_end(m_start)
{
}

ScopedTimer::~ScopedTimer()
{
    if (!m_reported)
        Report();
}

double ScopedTimer::Stop()
{
    m_end = m_timer.GetTicks();
    const double seconds = m_timer.ElapsedSeconds(m_start, m_end);
    Report();
    return seconds;
}

void ScopedTimer::Report()
{
    m_reported = true;
    if (m_name.empty())
        return;
    // The clock is read again here, so the printed time can be slightly later than the one Stop
    // returned.
    m_end = m_timer.GetTicks();
    std::cout << m_name << " elapsed: " << static_cast<float>(m_timer.ElapsedSeconds(m_start, m_end)) << std::endl;
}

}  // namespace ZEL
