#pragma once
// The per-user folders that Windows programs take from the shell (roaming application data,
// local application data, the Programs menu, the desktop) and from the temporary-files setting,
// in their freedesktop forms, and the account they belong to.
#include <cstdint>
#include <string>

namespace ZEL::os {

// Roaming application data: $XDG_CONFIG_HOME, or "<home>/.config" when that variable is unset,
// empty or not an absolute path. No trailing "/". Empty when no home folder is known.
std::string GetRoamingAppDataFolder();
// Per-user state that outlives a session but is no configuration (logs): $XDG_STATE_HOME, or
// "<home>/.local/state" under the same rule.
std::string GetStateFolder();
// The suite's per-user folder for things that live only as long as the session (the volatile
// key store, the window-message sockets): "$XDG_RUNTIME_DIR/vesk", or, when that variable is
// unset or not an absolute path, "/tmp/vesk-<uid>". The folder is made (mode 0700) when missing
// and used only when it is a real folder owned by this user (the /tmp one also only with no
// access for anyone else); empty otherwise.
std::string GetUserRuntimeFolder();
// Makes `path` (mode 0700) when it is missing; true when it then is a real folder (not a link)
// owned by this user, and with `privateOnly` also closed to everyone else.
bool MakeOwnFolder(const std::string& path, bool privateOnly);

// The account whose per-user folders a program writes into.
struct UserAccount {
    uint32_t uid = 0;
    uint32_t gid = 0;
    std::string name;
    std::string home;
    // True for the account the process runs as: its environment's XDG variables apply. For
    // another account the environment is not theirs and only the defaults under the home
    // folder of the password database count.
    bool isProcessUser = true;
};

// The user who asked for this program. A program running as root that the elevation helper
// started on someone's behalf (PKEXEC_UID names an existing account other than root) works for
// that account; any other program for its own effective user.
UserAccount GetInvokingUser();

// An account's folders, without a trailing "/"; empty when the account has no home folder.
// Configuration (roaming application data): $XDG_CONFIG_HOME or "<home>/.config".
std::string GetConfigFolder(const UserAccount& account);
// Data (local application data): $XDG_DATA_HOME or "<home>/.local/share".
std::string GetDataFolder(const UserAccount& account);
// The Programs menu: "<data>/applications", where menu entries (.desktop files) live.
std::string GetProgramsFolder(const UserAccount& account);
// The desktop: $XDG_DESKTOP_DIR, else XDG_DESKTOP_DIR of "<config>/user-dirs.dirs" ("$HOME/..."
// or an absolute path), else "<home>/Desktop".
std::string GetDesktopFolder(const UserAccount& account);

// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, with "$HOME" replaced by
// `home`; empty when the file does not set it to "$HOME/..." or an absolute path.
std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& home);

}  // namespace ZEL::os
