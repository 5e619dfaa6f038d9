// devicescout: times a CPU test and a GPU test and writes the times and the game's default
// video preset into "vesk.cfg". Takes no input, shows and prints nothing, always ends with 0.
#include "config/HighResolutionTimer.h"
#include "devicescout/benchmark/BenchmarkResults.h"
#include "devicescout/benchmark/CpuBenchmark.h"
#include "devicescout/benchmark/GpuBenchmark.h"

int main()
{
    const ZEL::Timer& timer = *ZEL::CreateHighResolutionTimer();
    const float cpuSeconds = ZEL::RunCpuBenchmark(timer);
    const float gpuSeconds = ZEL::RunGpuBenchmark(timer);
    (void)ZEL::WriteBenchmarkResults(cpuSeconds, gpuSeconds);
    return 0;
}
