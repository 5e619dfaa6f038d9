#include "devicescout/benchmark/VideoPreset.h"

#include <algorithm>

namespace ZEL {

namespace {

struct Threshold {
    uint32_t level;
    float cpu;  // 0: no CPU threshold for the level
    float gpu;
};

// The thresholds belong to the exact CPU and GPU workloads of this program.
constexpr Threshold kThresholds[] = {
    {5, 1.6f, 1.5f}, {4, 1.9f, 2.4f}, {3, 2.2f, 3.0f}, {2, 2.5f, 3.8f}, {1, 0.0f, 5.0f},
};

}  // namespace

uint32_t ChooseDefaultVideoPreset(float cpuSeconds, float gpuSeconds)
{
    uint32_t cpuLevel = 1;
    for (const Threshold& row : kThresholds) {
        if (row.cpu > 0.0f && cpuSeconds < row.cpu) {
            cpuLevel = row.level;
            break;
        }
    }
    uint32_t gpuLevel = 0;
    for (const Threshold& row : kThresholds) {
        if (gpuSeconds < row.gpu) {
            gpuLevel = row.level;
            break;
        }
    }
    return std::min(cpuLevel, gpuLevel);
}

}  // namespace ZEL
