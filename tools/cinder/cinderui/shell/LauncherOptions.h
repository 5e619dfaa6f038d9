#pragma once
// The launcher's command-line options, parsed as a pure function of the arguments.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL {

struct LauncherOptions {
    std::string depot;               // "-depot NAME"; empty when absent
    bool simple = false;             // "-simple"
    bool noUpdate = false;           // "-noupdate"
    bool autoLaunch = false;         // "-autolaunch", even without its two values
    int32_t realmId = 0;             // "-autolaunch REALM CHARACTER": as atoi reads it
    uint64_t characterId = 0;        // decimal, as strtoull reads it
    std::vector<std::string> hosts;  // "-hosts a,b,c": split at every ",", empty parts kept
};

// Scans every argument from the program's own path on; names compare exactly. An option whose
// values are missing at the end is ignored ("-autolaunch" still sets its flag); a later "-depot"
// or "-hosts" replaces an earlier one; anything else is skipped.
LauncherOptions ParseLauncherOptions(const std::vector<std::string>& arguments);

// What "--help" as the first argument prints; the program then ends at once with 0.
extern const char kLauncherUsage[];

// True when the arguments start the patch worker: at least three, the second exactly "-patch".
bool IsWorkerCommandLine(int argc, const char* const* argv);

}  // namespace ZEL
