/*
 * Returns the roaming application-data folder: $XDG_CONFIG_HOME when it is absolute, else
 * $HOME/.config when HOME is absolute, else an empty string.
 */
#include "os/ShellFolders.h"

#include <cstdlib>

namespace ZEL::os {

std::string GetRoamingAppDataFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return config;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config";
    }
    return std::string();
}

}  // namespace ZEL::os
