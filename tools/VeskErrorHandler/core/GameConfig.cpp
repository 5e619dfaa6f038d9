/*
 * Fills a PropertyMap's game configuration for the target process and derives properties from the
 * target's command line. LoadGameConfig keeps the target open while resolving its executable's
 * path. It then loads the configuration resource, applies the command line's [Options] through
 * ParseGameCommandLine, and finally reads the configuration file through LoadConfigFile, which
 * switches the process-wide current folder under a lock. ResolveLanguageAndSettingsPath reads the
 * same "CommandLine" property on its own. Failures are reported as internal errors, not thrown.
 */
#include "VeskErrorHandler/core/GameConfig.h"

#include <cerrno>
#include <filesystem>
#include <locale>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "config/TextUtils.h"
#include "os/OwnedHandle.h"
#include "os/Process.h"
#include "os/Resource.h"
#include "os/UserFolders.h"
#include "text/CommandLine.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

namespace fs = std::filesystem;

// The current folder is shared by every thread of the process.
std::mutex g_currentFolderLock;

// The classic locale makes option matching independent of the user's locale.
std::u16string Lower(const std::u16string& text)
{
    return ToLowerCopy(text, std::locale::classic());
}

std::vector<std::u16string> TargetArguments(const PropertyMap& map)
{
    return SplitCommandLine(map.Get(u"CommandLine"));
}

// Reads the file with the working folder (or else the executable's folder) as the current
// folder, so that a relative name and the file's own relative references mean what they mean
// to the target.
void LoadConfigFile(PropertyMap& map, const std::u16string& executablePath, const GameCommandLine& commandLine)
{
    std::error_code error;
    fs::path folder;
    if (!commandLine.workingFolder.empty()) {
        folder = fs::absolute(fs::path(ToUtf8(commandLine.workingFolder)), error);
    } else {
        folder = fs::path(ToUtf8(executablePath)).parent_path();
    }
    // The lock is held from reading the old folder until it is restored, so loads on two threads
    // cannot switch the folder under each other.
    std::lock_guard<std::mutex> guard(g_currentFolderLock);
    const fs::path previous = fs::current_path(error);
    // changed is true only when there is a folder and switching to it succeeded; otherwise a
    // relative file is taken from whatever the current folder already was.
    const bool changed = !folder.empty() && (fs::current_path(folder, error), !error);
    // A missing file loads nothing and is no failure of the reporter.
    // The name made absolute here as well: the file's own name is what its relative includes
    // and ${CONFIG.DIR} are taken from.
    fs::path file(ToUtf8(commandLine.configFile));
    if (file.is_relative()) {
        file = (changed ? folder : fs::current_path(error)) / file;
    }
    // Example: working folder "/games/vesk" and file "cfg/../game.cfg" give
    // "/games/vesk/game.cfg".
    map.GetGameConfig().Load(ToWide(file.lexically_normal().string()), true);
    if (changed && !previous.empty()) {
        fs::current_path(previous, error);
    }
}

}  // namespace

void LoadGameConfig(PropertyMap& map, uint32_t processId, uint32_t resourceId)
{
    // Held while the path is read: the id names the target, not a later process of that id.
    const os::OwnedHandle process(os::OpenProcess(processId));
    if (!process) {
        ReportInternalError(kErrorOpenTarget, static_cast<uint32_t>(errno));
        return;
    }
    std::string executable;
    const bool found = os::GetProcessExecutablePath(processId, executable);
    // errno is saved at once so that the report carries the lookup's own error.
    const int error = errno;
    if (!found) {
        ReportInternalError(kErrorExecutablePath, static_cast<uint32_t>(error));
        return;
    }
    const std::u16string executablePath = ToWide(executable);
    // The resource comes first, so the command line's [Options] and then the file are applied
    // after it.
    if (resourceId != 0) {
        LoadGameConfigResource(map, executablePath, resourceId);
    }
    GameCommandLine commandLine = ParseGameCommandLine(map);
    // A file named on the command line takes precedence over the "ConfigFile" property.
    if (commandLine.configFile.empty()) {
        commandLine.configFile = map.Get(u"ConfigFile");
    }
    if (!commandLine.configFile.empty()) {
        LoadConfigFile(map, executablePath, commandLine);
    }
}

bool LoadGameConfigResource(PropertyMap& map, const std::u16string& executablePath, uint32_t resourceId)
{
    const std::string file = ToUtf8(executablePath);
    os::ResourceLocation location;
    switch (os::FindResource(file, resourceId, location)) {
    case os::ResourceError::kNone: break;
    case os::ResourceError::kCannotOpen:
        ReportInternalError(kErrorOpenExecutable, static_cast<uint32_t>(errno));
        return false;
    // A file that opens but is not ELF is reported as the same open failure, with ENOEXEC in place
    // of a system error.
    case os::ResourceError::kNotElf: ReportInternalError(kErrorOpenExecutable, ENOEXEC); return false;
    case os::ResourceError::kNotFound: ReportInternalError(kErrorFindResource, 0); return false;
    case os::ResourceError::kMalformed: ReportInternalError(kErrorResourceBounds, 0); return false;
    }
    std::string bytes;
    if (os::LoadResource(file, resourceId, bytes) != os::ResourceError::kNone) {
        ReportInternalError(kErrorReadResource, static_cast<uint32_t>(errno));
        return false;
    }
    // An empty resource counts as a failure, not as an empty configuration.
    if (bytes.empty()) {
        ReportInternalError(kErrorEmptyResource, 0);
        return false;
    }
    std::istringstream text(bytes);
    if (!map.GetGameConfig().ReadStream(text, u"memory.cfg")) {
        ReportInternalError(kErrorResourceText, 0);
        return false;
    }
    return true;
}

GameCommandLine ParseGameCommandLine(PropertyMap& map)
{
    GameCommandLine result;
    ConfigFile& config = map.GetGameConfig();
    const std::vector<std::u16string> arguments = TargetArguments(map);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string argument = Lower(arguments[i]);
        const bool hasValue = i + 1 < arguments.size();
        if ((argument == u"--config" || argument == u"-f") && hasValue) {
            // Each repetition overwrites the previous value, so the last "--config" or "-w" wins.
            result.configFile = arguments[++i];
        } else if ((argument == u"--workingdir" || argument == u"-w") && hasValue) {
            result.workingFolder = arguments[++i];
        } else if (argument == u"--service" || argument == u"-s") {
            config.SetValue(u"Options", u"IsService", u"True");
        } else if (argument == u"--option" || argument == u"-o") {
            if (!hasValue) {
                // A trailing "-o" stops the walk; other value-taking options in last position fail
                // their hasValue check and the loop ends anyway.
                break;
            }
            const std::u16string& option = arguments[++i];
            // Example: "-o Fullscreen=1=x" sets key "Fullscreen" to "1=x"; "-o Windowed" sets
            // "Windowed" to an empty value.
            const size_t equals = option.find(u'=');
            if (equals == std::u16string::npos) {
                config.SetValue(u"Options", option, u"");
            } else {
                config.SetValue(u"Options", option.substr(0, equals), option.substr(equals + 1));
            }
        }
    }
    return result;
}

void ResolveLanguageAndSettingsPath(PropertyMap& map)
{
    std::u16string language;
    const std::vector<std::u16string> arguments = TargetArguments(map);
    // Stopping one short of the end ignores a trailing "-l" without a value; each later match
    // replaces the earlier one, so the last wins.
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::u16string argument = Lower(arguments[i]);
        if (argument == u"--language" || argument == u"-language" || argument == u"-l") {
            language = arguments[++i];
        }
    }
    // An explicit empty language also falls back to the configuration.
    if (language.empty()) {
        language = map.GetGameConfig().GetValue(u"Language", u"LanguageName", std::u16string(u"English"));
    }
    map.Set(u"Language", language);
    if (!map.Contains(u"SettingsPath")) {
        const std::string folder = os::GetRoamingAppDataFolder();
        // When the application data folder is unknown, the property is still set, to an empty
        // text, so a later call finds it present and keeps it.
        map.Set(u"SettingsPath", folder.empty() ? std::u16string() : ToWide(folder + "/VESK"));
    }
}

}  // namespace ZEL
