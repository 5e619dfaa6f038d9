#pragma once
// Paths of the per-user settings files: $XDG_CONFIG_HOME (else ~/.config) / the settings
// folder name of the depot / file name.
#include <QString>

namespace ZEL {

// Stores the name of the per-user settings folder that every later settings path uses.
void SetSettingsDirectoryName(const QString& name);
// The launcher's settings file "veskpatch.cfg" (INI format).
QString PatcherConfigPath();
// The game's settings file "vesk.cfg" (INI format).
QString GameConfigPath();

}  // namespace ZEL
