#pragma once
// Paths of the per-user settings files: the roaming application-data folder ($XDG_CONFIG_HOME,
// else ~/.config) / the settings folder name of the depot / file name; and the depot
// configuration the program carries.
#include <QString>

#include <string>

namespace ZEL {

// Stores the name of the per-user settings folder that every later settings path uses. It is
// "VESK" until a depot names its own (an empty name puts the files straight into the
// application-data folder).
void SetSettingsDirectoryName(const QString& name);
// "<application data>/<name>"; not created here.
QString SettingsDirectory();
// The launcher's settings file "veskpatch.cfg" (INI format).
QString PatcherConfigPath();
// The game's settings file "vesk.cfg" (INI format, rewritten in the game's own style).
QString GameConfigPath();
// The stored social sign-ins "veskconnect.cfg" (INI format).
QString ConnectConfigPath();

// A file's whole content; empty when it cannot be opened, is empty or cannot be read whole
// (never a part of it).
std::string ReadWholeFile(const char* path);

// The depot configuration built into the program (resource 103), else the content of
// `fallbackPath` ("veskpatch.xml" in the current folder, which the launcher makes its
// installation folder), else empty.
std::string LoadEmbeddedConfig(const char* fallbackPath = "veskpatch.xml");

}  // namespace ZEL
