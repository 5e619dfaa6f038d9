// devicescout: times a CPU test and a GPU test and writes the times and the game's default
// video preset into "vesk.cfg". The launcher starts it without arguments; it then prints nothing
// and always ends with 0. Any argument is a person at a terminal: "--help" gets the usage, and
// anything else is named and refused before the benchmark runs, so that neither rewrites the
// player's settings.
#include <optional>
#include <string>
#include <vector>

#include "config/HighResolutionTimer.h"
#include "devicescout/benchmark/BenchmarkResults.h"
#include "devicescout/benchmark/CpuBenchmark.h"
#include "devicescout/benchmark/GpuBenchmark.h"
#include "text/ProgramOptions.h"

namespace {

const char kUsage[] =
    "usage: devicescout\n"
    "Times a CPU test and a GPU test and writes the times and the game's default video preset\n"
    "(CPUBenchmarkTime, GPUBenchmarkTime, DefaultVideoPreset in section Client) into\n"
    "$XDG_CONFIG_HOME/VESK/vesk.cfg. Takes no arguments; prints nothing and ends with 0.\n";

}  // namespace

int main(int argc, char** argv)
{
    const ZEL::ProgramOptions options("devicescout", kUsage);
    std::vector<std::string> operands;
    if (const std::optional<int> exit = options.Parse(argc, argv, operands))
        return *exit;
    if (!operands.empty())
        return options.Fail("takes no arguments, not '" + operands[0] + "'");

    const ZEL::Timer& timer = *ZEL::CreateHighResolutionTimer();
    const float cpuSeconds = ZEL::RunCpuBenchmark(timer);
    const float gpuSeconds = ZEL::RunGpuBenchmark(timer);
    (void)ZEL::WriteBenchmarkResults(cpuSeconds, gpuSeconds);
    return 0;
}
