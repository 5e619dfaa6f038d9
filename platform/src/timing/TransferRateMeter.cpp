#include "timing/TransferRateMeter.h"

#include <climits>
#include <ctime>

namespace ZEL {
namespace {

// Bytes per second between two samples; 0 when no time lies between them (a clock
// that stood still or was set back), instead of a division by zero.
double RateBetween(const TransferRateMeter::Sample& older, const TransferRateMeter::Sample& newer)
{
    int64_t seconds = newer.first - older.first;
    if (seconds <= 0)
        return 0.0;
    auto bytes = static_cast<int64_t>(newer.second - older.second);
    return static_cast<double>(bytes) / static_cast<double>(seconds);
}

}  // namespace

TransferRateMeter::TransferRateMeter(SecondsSource seconds) : m_seconds(std::move(seconds))
{
    Reset(0);
}

int64_t TransferRateMeter::Now() const
{
    if (m_seconds)
        return m_seconds();
    return static_cast<int64_t>(std::time(nullptr));
}

void TransferRateMeter::Reset(uint64_t total)
{
    m_total = total;
    m_current = Sample(0, 0);
    m_lastProgressTime = 0;
    m_samples.clear();
}

void TransferRateMeter::AddToTotal(uint64_t delta)
{
    m_total += delta;
}

void TransferRateMeter::Update(uint64_t bytesDone)
{
    while (m_samples.size() > m_window)
        m_samples.pop_front();

    int64_t now = Now();
    if (bytesDone != GetBytesDone())
        m_lastProgressTime = now;

    if (now == m_current.first) {
        m_current.second = bytesDone;
        return;
    }
    if (m_current.first != 0)
        m_samples.push_back(m_current);
    m_current = Sample(now, bytesDone);
}

void TransferRateMeter::AddBytes(uint64_t delta)
{
    Update(GetBytesDone() + delta);
}

void TransferRateMeter::CreditBytes(uint64_t delta)
{
    Update(GetBytesDone() + delta);
    for (Sample& sample : m_samples)
        sample.second += delta;
}

double TransferRateMeter::GetCurrentRate() const
{
    if (m_samples.size() < 2)
        return 0.0;
    auto newest = m_samples.end();
    --newest;
    auto before = newest;
    --before;
    return RateBetween(*before, *newest);
}

double TransferRateMeter::GetAverageRate() const
{
    if (m_samples.size() < 2)
        return 0.0;
    return RateBetween(m_samples.front(), m_samples.back());
}

int TransferRateMeter::GetSecondsRemaining() const
{
    double rate = GetAverageRate();
    if (!(rate > 0.0) || m_total == 0)
        return -1;
    // Bytes credited on resume can take the count past the expected total: nothing is
    // left then, rather than an unsigned wrap-around to an absurd estimate.
    if (GetBytesDone() >= m_total)
        return 0;
    double seconds = static_cast<double>(m_total - GetBytesDone()) / rate;
    if (seconds >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(seconds);
}

bool TransferRateMeter::HasStalled(int64_t seconds) const
{
    if (m_lastProgressTime == 0)
        return false;
    return Now() - m_lastProgressTime >= seconds;
}

}  // namespace ZEL
