/*
 * Each Tick adds one step to the progress: a distance of 25 moves 2 per tick and stops after 13
 * ticks, at 26. Once stopped, Tick returns 0.
 */
#include "VeskErrorHandler/dialog/ExpansionAnimation.h"

namespace ZEL {

void ExpansionAnimation::Start(int distance, bool expanding)
{
    m_distance = distance;
    m_progress = 0;
    m_expanding = expanding;
    m_running = true;
}

int ExpansionAnimation::Tick()
{
    if (!m_running)
        return 0;
    const int step = GetStep();
    m_progress += step;
    if (m_progress >= m_distance)
        m_running = false;
    return m_expanding ? step : -step;
}

}  // namespace ZEL
