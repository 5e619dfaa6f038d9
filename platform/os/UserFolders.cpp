#include "os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace ZEL::os {
namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    // Started without a HOME (some elevation helpers clear it): the account's own entry.
    const struct passwd* entry = ::getpwuid(::geteuid());
    if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return std::string();
}

// The freedesktop rule: a variable that is unset, empty or relative is ignored.
std::string FolderFromVariable(const char* variable, const char* belowHome)
{
    const char* value = std::getenv(variable);
    std::string folder;
    if (value != nullptr && value[0] == '/') {
        folder = value;
    } else {
        folder = HomeFolder();
        if (folder.empty()) {
            return folder;
        }
        folder += belowHome;
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace

std::string GetRoamingAppDataFolder()
{
    return FolderFromVariable("XDG_CONFIG_HOME", "/.config");
}

std::string GetStateFolder()
{
    return FolderFromVariable("XDG_STATE_HOME", "/.local/state");
}

}  // namespace ZEL::os
