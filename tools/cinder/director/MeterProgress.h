#pragma once
// Builds the progress record of a count of bytes against a total, with the rates and the
// remaining time of a transfer-rate meter that has already seen that count.
#include <cstdint>

#include "cinder/types/ProgressInfo.h"

namespace ZEL {

class TransferRateMeter;

// A record whose percentage is done/total (0 for a zero total), cancel cleared.
ProgressInfo MeterProgress(uint64_t done, uint64_t total, const TransferRateMeter& meter);

}  // namespace ZEL
