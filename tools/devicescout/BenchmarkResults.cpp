/*
 * Builds the settings path from the environment and rewrites three keys of section Client in that
 * file, holding a lock file beside it for the whole load and save.
 */
#include "devicescout/BenchmarkResults.h"

#include <cstdlib>
#include <filesystem>

#include "config/ConfigFile.h"
#include "config/TextUtils.h"
#include "devicescout/VideoPreset.h"
#include "os/FileLock.h"

namespace ZEL {

std::string BenchmarkSettingsPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored. Without HOME the folder is ./.config, relative to the
    // working directory.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home ? home : ".") + "/.config";
    }
    return base + "/VESK/vesk.cfg";
}

bool WriteBenchmarkResults(const std::string& path, float cpuSeconds, float gpuSeconds)
{
    std::error_code error;
    // Passing the error code keeps a failure from throwing. It is not checked here.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    os::FileLock lock;
    // Any nonzero result means the lock was not taken, and then nothing is read or written.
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
    config.SetInt(u"Client", u"DefaultVideoPreset",
                  static_cast<int32_t>(ChooseDefaultVideoPreset(cpuSeconds, gpuSeconds)));
    return config.SaveAs(widePath);
}

bool WriteBenchmarkResults(float cpuSeconds, float gpuSeconds)
{
    return WriteBenchmarkResults(BenchmarkSettingsPath(), cpuSeconds, gpuSeconds);
}

}  // namespace ZEL
