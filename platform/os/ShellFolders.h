#pragma once
// The user's folders that the components name after the shell's known folders.
#include <string>

namespace ZEL::os {

// The roaming application-data folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; empty when neither is known.
std::string GetRoamingAppDataFolder();

}  // namespace ZEL::os
