#pragma once
#include <cstdint>

namespace ZEL {

// The game's default video preset, 0 to 5, from the CPU and GPU times in seconds: each time
// gives a level by the threshold table (strictly below a threshold reaches its level), the
// preset is the smaller level. The CPU level is at least 1; a time that is not a number
// reaches no threshold.
uint32_t ChooseDefaultVideoPreset(float cpuSeconds, float gpuSeconds);

}  // namespace ZEL
