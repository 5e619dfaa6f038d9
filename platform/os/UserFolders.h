#pragma once
// The per-user folders that Windows programs take from the shell (roaming application data)
// and from the temporary-files setting, in their freedesktop forms.
#include <string>

namespace ZEL::os {

// Roaming application data: $XDG_CONFIG_HOME, or "<home>/.config" when that variable is unset,
// empty or not an absolute path. No trailing "/". Empty when no home folder is known.
std::string GetRoamingAppDataFolder();
// Per-user state that outlives a session but is no configuration (logs): $XDG_STATE_HOME, or
// "<home>/.local/state" under the same rule.
std::string GetStateFolder();

}  // namespace ZEL::os
