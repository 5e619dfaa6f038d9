/*
 * Fills a cleared ProgressInfo from the byte counts and copies the meter's remaining-time and rate
 * readings unchanged.
 */
#include "cinder/director/MeterProgress.h"

#include "timing/TransferRateMeter.h"

namespace ZEL {

ProgressInfo MeterProgress(uint64_t done, uint64_t total, const TransferRateMeter& meter)
{
    ProgressInfo info;
    info.Clear();
    // Computed in double, so multiplying by 100 cannot overflow. For example, 30 of 120 gives
    // 25.0.
    info.percent = total ? static_cast<double>(done) * 100.0 / static_cast<double>(total) : 0.0;
    info.secondsRemaining = meter.GetSecondsRemaining();
    info.bytesDone = done;
    info.bytesTotal = total;
    info.averageRate = meter.GetAverageRate();
    info.currentRate = meter.GetCurrentRate();
    return info;
}

}  // namespace ZEL
