#include "VeskInstaller/engine/InstallerExitCode.h"

namespace ZEL {
namespace {

constexpr int32_t kLocationBase = 5000;
constexpr int kFirstLocationCode = 100;
constexpr int kLastLocationCode = 199;
constexpr int kOtherLocationCode = 255;
// The window's location for a copy that ended with an exit code that is no location.
constexpr int32_t kCopyFailedLocation = 5105;

}  // namespace

int ExitCodeFromLocation(int32_t location)
{
    if (location == 0) {
        return 0;
    }
    const int32_t code = location - kLocationBase;
    return code >= kFirstLocationCode && code <= kLastLocationCode ? code : kOtherLocationCode;
}

void LocationFromExitCode(int exitCode, int32_t& location, int32_t& code)
{
    if (exitCode == 0) {
        location = 0;
        code = 0;
    } else if (exitCode >= kFirstLocationCode && exitCode <= kLastLocationCode) {
        location = kLocationBase + exitCode;
        code = 0;
    } else {
        location = kCopyFailedLocation;
        code = exitCode;
    }
}

}  // namespace ZEL
