#pragma once
#include <string>

namespace ZEL {

// Opens the downloaded package the way the desktop opens that kind of file (xdg-open). False
// when xdg-open cannot be started or reports within kLaunchWaitSeconds that it failed; an
// xdg-open that is still running then (it may run the handler itself) counts as started.
bool OpenPackage(const std::string& path);

inline constexpr float kLaunchWaitSeconds = 10.0f;

}  // namespace ZEL
