/*
 * Writes the benchmark times and the chosen preset into the settings file under the roaming
 * application data folder, with a lock file taken before the load.
 */
#include "devicescout/benchmark/BenchmarkResults.h"

#include <filesystem>

#include "config/ConfigFile.h"
#include "config/TextUtils.h"
#include "devicescout/benchmark/VideoPreset.h"
#include "os/FileLock.h"
#include "os/UserFolders.h"

namespace ZEL {

std::string BenchmarkSettingsPath()
{
    const std::string folder = os::GetRoamingAppDataFolder();
    // With no folder the path is empty, and WriteBenchmarkResults(cpu, gpu) below treats that as
    // nothing to write.
    return folder.empty() ? std::string() : folder + "/VESK/vesk.cfg";
}

bool WriteBenchmarkResults(const std::string& path, float cpuSeconds, float gpuSeconds)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    os::FileLock lock;
    if (lock.Lock(path + ".lock") != 0)
        return false;
    ConfigFile config;
    std::u16string widePath;
    ToWide(kCodePageUtf8, path.c_str(), widePath);
    (void)config.Load(widePath, false);  // a missing file is an empty one
    if (!config.WasReadCompletely())
        return false;  // saving would drop what the reader did not get to
    config.SetFloat(u"Client", u"CPUBenchmarkTime", cpuSeconds);
    config.SetFloat(u"Client", u"GPUBenchmarkTime", gpuSeconds);
    // The preset is stored as an integer from 0 to 5, computed from the same two times that are
    // written above it.
    config.SetInt(u"Client", u"DefaultVideoPreset",
                  static_cast<int32_t>(ChooseDefaultVideoPreset(cpuSeconds, gpuSeconds)));
    return config.SaveAs(widePath);
}

bool WriteBenchmarkResults(float cpuSeconds, float gpuSeconds)
{
    const std::string path = BenchmarkSettingsPath();
    // The empty check keeps an empty path from ever reaching the lock and the load.
    return !path.empty() && WriteBenchmarkResults(path, cpuSeconds, gpuSeconds);
}

}  // namespace ZEL
