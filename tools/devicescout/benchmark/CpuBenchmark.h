#pragma once
#include <cstddef>

namespace ZEL {

class Timer;

inline constexpr size_t kCpuBufferSize = 64u << 20;
inline constexpr int kCpuPasses = 3;

// Seconds to feed a buffer of bufferSize bytes through one SHA-1 context passes times
// (never finalised); only the hashing is timed. FLT_MAX when the buffer cannot be had.
float RunCpuBenchmark(const Timer& timer, size_t bufferSize = kCpuBufferSize, int passes = kCpuPasses);

}  // namespace ZEL
