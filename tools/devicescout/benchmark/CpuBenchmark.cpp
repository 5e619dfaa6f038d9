#include "devicescout/benchmark/CpuBenchmark.h"

#include <cfloat>
#include <memory>
#include <new>

#include "devicescout/benchmark/ScopedTimer.h"
#include "devicescout/benchmark/Sha1.h"

namespace ZEL {

float RunCpuBenchmark(const Timer& timer, size_t bufferSize, int passes)
{
    // Zero-filled before the clock starts: the contents do not change the work.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bufferSize]());
    if (!buffer)
        return FLT_MAX;
    Sha1 context;
    ScopedTimer scoped(timer);
    for (int pass = 0; pass < passes; ++pass)
        (void)context.Input(buffer.get(), bufferSize);
    return static_cast<float>(scoped.Stop());
}

}  // namespace ZEL
