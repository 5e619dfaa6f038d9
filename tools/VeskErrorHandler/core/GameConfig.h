#pragma once
// The target's game configuration and the properties that follow from it: its configuration
// resource, the options and files its command line names, the language of the dialogs and the
// folder of the user's settings.
#include <cstdint>
#include <string>

namespace ZEL {

class PropertyMap;

// What the target's command line says about its configuration.
struct GameCommandLine {
    std::u16string configFile;     // "--config" / "-f"
    std::u16string workingFolder;  // "--workingdir" / "-w"
};

// Fills the map's game configuration, in this order: the configuration resource `resourceId`
// of the target's executable (none for 0), the [Options] of its command line, then its
// configuration file (the one its command line names, else the property "ConfigFile"), read
// relative to the working folder of its command line or else the executable's folder.
// Failures are counted as internal errors (1102-1109) and leave out what could not be read.
void LoadGameConfig(PropertyMap& map, uint32_t processId, uint32_t resourceId);

// Reads resource `resourceId` of the executable file as configuration text (file name
// "memory.cfg") into the game configuration. False (and an internal error) when it cannot.
bool LoadGameConfigResource(PropertyMap& map, const std::u16string& executablePath, uint32_t resourceId);

// Walks the property "CommandLine" (arguments lower-cased for the comparison):
//   "--config" / "-f" <file>        the configuration file
//   "--workingdir" / "-w" <folder>  the working folder
//   "--service" / "-s"              [Options] IsService = True
//   "--option" / "-o" <key=value>   [Options] key = value (split at the first "="; without
//                                   one the text is the key and the value is empty)
// Anything else is skipped; an option without its value ends the walk.
GameCommandLine ParseGameCommandLine(PropertyMap& map);

// Sets "Language" from "--language", "-language" or "-l" of the command line (the last one),
// else from [Language] LanguageName of the game configuration, else "English"; and sets
// "SettingsPath" to "<application data>/VESK" when the host gave none.
void ResolveLanguageAndSettingsPath(PropertyMap& map);

}  // namespace ZEL
