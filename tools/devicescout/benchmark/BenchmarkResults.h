#pragma once
// Writes the benchmark's results into the game's settings file "vesk.cfg": section "Client",
// keys "CPUBenchmarkTime" and "GPUBenchmarkTime" ("%f") and "DefaultVideoPreset" ("%lu").
#include <string>

namespace ZEL {

// <roaming application data>/VESK/vesk.cfg ($XDG_CONFIG_HOME, else ~/.config): the launcher's
// settings folder, where the game reads the file. Empty when no home folder is known, and then
// nothing is written.
std::string BenchmarkSettingsPath();

// Rewrites the file at path under "<path>.lock" (held from loading to the rename of the new
// file, the lock the launcher's settings screen takes too), creating the folder and the file
// when missing; every other section and key stays. A file that cannot be read completely is
// left as it is. False when nothing was written.
bool WriteBenchmarkResults(const std::string& path, float cpuSeconds, float gpuSeconds);
bool WriteBenchmarkResults(float cpuSeconds, float gpuSeconds);

}  // namespace ZEL
