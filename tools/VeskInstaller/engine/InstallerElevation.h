#pragma once
// The program that elevates what the installer starts with administrator rights (its elevated
// copy, the redistributables): Installer.ElevationHelper names it; absent, the platform's
// default (pkexec unless the installer runs as root); empty, none (the program starts as it is).
#include <string>

class ConfigFile;

namespace ZEL {

std::string GetElevationHelper(const ConfigFile& config);

}  // namespace ZEL
