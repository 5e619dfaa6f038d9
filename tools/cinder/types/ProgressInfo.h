#pragma once
// Progress record of a transfer or an application phase. It travels as a blob between
// processes, so its layout is fixed at 56 bytes on every platform.
#include <cstddef>
#include <cstdint>

struct ProgressInfo {
    double percent;            // 0 to 100
    double averageRate;        // bytes per second over the rate window
    double currentRate;        // bytes per second of the newest second
    int32_t secondsRemaining;  // -1 when it cannot be estimated
    uint32_t reserved0;        // alignment, always zero
    uint64_t bytesDone;
    uint64_t bytesTotal;
    bool cancel;           // false when sent; the receiver sets it to ask for cancellation
    uint8_t reserved1[7];  // alignment, always zero

    void Clear() { *this = ProgressInfo{}; }
};

static_assert(sizeof(ProgressInfo) == 56, "ProgressInfo is a fixed 56-byte record");
static_assert(offsetof(ProgressInfo, secondsRemaining) == 24, "ProgressInfo layout");
static_assert(offsetof(ProgressInfo, bytesDone) == 32, "ProgressInfo layout");
static_assert(offsetof(ProgressInfo, bytesTotal) == 40, "ProgressInfo layout");
static_assert(offsetof(ProgressInfo, cancel) == 48, "ProgressInfo layout");
