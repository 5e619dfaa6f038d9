/*
 * Finds the per-user folders and the account they belong to, following the freedesktop
 * base-directory variables with defaults under the home folder. GetInvokingUser decides the
 * account. For the process's own user, HOME and the XDG variables apply; for an account a root
 * helper works for, only the password database's home counts. The folder functions pass that
 * choice to FolderFromVariable, which takes an absolute variable or appends the default to the
 * home folder, then strips trailing slashes. GetUserRuntimeFolder creates its folder through
 * MakeOwnFolder, which checks ownership and access.
 */
#include "os/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace ZEL::os {
namespace {

bool LookUpAccount(uid_t uid, UserAccount& account)
{
    // getpwuid_r returns ERANGE when the buffer is too small for the entry's strings. The buffer
    // doubles from 16 KiB and stops growing at 1 MiB; an entry too big even for that leaves found
    // null, and the lookup returns false.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // found is null both when no entry exists for the uid and when the lookup itself failed.
    if (found == nullptr) {
        return false;
    }
    account.uid = static_cast<uint32_t>(found->pw_uid);
    account.gid = static_cast<uint32_t>(found->pw_gid);
    account.name = found->pw_name != nullptr ? found->pw_name : "";
    // A relative or missing home folder is stored as empty, so every folder built on it comes out
    // empty.
    account.home = found->pw_dir != nullptr && found->pw_dir[0] == '/' ? found->pw_dir : "";
    return true;
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    // Started without a HOME (some elevation helpers clear it): the account's own entry.
    UserAccount account;
    // geteuid names the account the process acts as, which is the one HOME would describe.
    return LookUpAccount(::geteuid(), account) ? account.home : std::string();
}

std::string WithoutTrailingSlashes(std::string folder)
{
    // size > 1 keeps a lone "/": "/home/a//" becomes "/home/a", while "/" stays "/".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// The freedesktop rule: a variable that is unset, empty or relative is ignored, and so is every
// variable of a process that works for another account.
std::string FolderFromVariable(bool useEnvironment, const std::string& home, const char* variable,
                               const char* belowHome)
{
    // With useEnvironment false (another account's folders), the variable is not read at all, so
    // only home plus belowHome can result.
    const char* value = useEnvironment ? std::getenv(variable) : nullptr;
    if (value != nullptr && value[0] == '/') {
        return WithoutTrailingSlashes(value);
    }
    if (home.empty()) {
        return std::string();
    }
    return WithoutTrailingSlashes(home + belowHome);
}

std::string AccountHome(const UserAccount& account)
{
    // The process's own account takes HOME first; another account has only the password database's
    // home.
    return account.isProcessUser ? HomeFolder() : account.home;
}

}  // namespace

std::string GetRoamingAppDataFolder()
{
    return FolderFromVariable(true, HomeFolder(), "XDG_CONFIG_HOME", "/.config");
}

std::string GetStateFolder()
{
    return FolderFromVariable(true, HomeFolder(), "XDG_STATE_HOME", "/.local/state");
}

UserAccount GetInvokingUser()
{
    UserAccount account;
    const uid_t self = ::geteuid();
    const char* invoker = std::getenv("PKEXEC_UID");
    // The first-character test turns away text that strtoul would otherwise accept, such as
    // leading blanks or a sign. The checks below then require the whole text to be a number that
    // is neither root nor the all-ones uid.
    if (self == 0 && invoker != nullptr && invoker[0] >= '0' && invoker[0] <= '9') {
        char* end = nullptr;
        errno = 0;
        const unsigned long uid = std::strtoul(invoker, &end, 10);
        if (errno == 0 && *end == '\0' && uid != 0 && uid < 0xffffffffUL &&
            LookUpAccount(static_cast<uid_t>(uid), account)) {
            // isProcessUser false keeps root's XDG variables out of this account's folders.
            account.isProcessUser = false;
            return account;
        }
    }
    // With no password entry only the effective ids are known, and name and home stay empty. The
    // folder functions then depend on HOME alone.
    if (!LookUpAccount(self, account)) {
        account = UserAccount();
        account.uid = static_cast<uint32_t>(self);
        account.gid = static_cast<uint32_t>(::getegid());
    }
    account.isProcessUser = true;
    return account;
}

std::string GetConfigFolder(const UserAccount& account)
{
    return FolderFromVariable(account.isProcessUser, AccountHome(account), "XDG_CONFIG_HOME", "/.config");
}

std::string GetDataFolder(const UserAccount& account)
{
    return FolderFromVariable(account.isProcessUser, AccountHome(account), "XDG_DATA_HOME", "/.local/share");
}

std::string GetProgramsFolder(const UserAccount& account)
{
    const std::string data = GetDataFolder(account);
    // An empty data folder stays empty instead of becoming "/applications".
    return data.empty() ? data : data + "/applications";
}

std::string GetDesktopFolder(const UserAccount& account)
{
    const char* value = account.isProcessUser ? std::getenv("XDG_DESKTOP_DIR") : nullptr;
    if (value != nullptr && value[0] == '/') {
        return WithoutTrailingSlashes(value);
    }
    const std::string home = AccountHome(account);
    if (home.empty()) {
        return home;
    }
    // A missing or unreadable file leaves text empty, which yields no folder, so the default under
    // home applies.
    std::ifstream file(GetConfigFolder(account) + "/user-dirs.dirs");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string folder = DesktopFolderFromUserDirs(text, home);
    return folder.empty() ? home + "/Desktop" : folder;
}

std::string DesktopFolderFromUserDirs(const std::string& text, const std::string& home)
{
    static const std::string kKey = "XDG_DESKTOP_DIR=";
    std::string folder;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        // Only lines whose first non-blank text is the key count, so a commented-out
        // "#XDG_DESKTOP_DIR=" line is skipped.
        if (first == std::string::npos || line.compare(first, kKey.size(), kKey) != 0) {
            continue;
        }
        std::string value = line.substr(first + kKey.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t')) {
            value.pop_back();
        }
        // The value must be enclosed in double quotes; an unquoted value is ignored.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
            continue;
        }
        value = value.substr(1, value.size() - 2);
        // The file's own quoting: a backslash takes the next character as it is.
        std::string plain;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            plain += value[i];
        }
        // Trace: home "/home/a" and "$HOME/Desk" give "/home/a/Desk", while "$HOMEX" fails the
        // check at index 5. A relative value, or one starting with another variable, is skipped
        // and leaves any earlier folder in place.
        if (plain.rfind("$HOME", 0) == 0 && (plain.size() == 5 || plain[5] == '/')) {
            folder = WithoutTrailingSlashes(home + plain.substr(5));
        } else if (!plain.empty() && plain[0] == '/') {
            folder = WithoutTrailingSlashes(plain);
        }
        // A later line of the same key wins, as when the file is sourced by a shell.
    }
    return folder;
}

bool MakeOwnFolder(const std::string& path, bool privateOnly)
{
    // The umask can only narrow mkdir's 0700. An existing path is accepted here and judged by the
    // checks below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat st;
    // lstat, not stat, so a symbolic link at the path is not a directory even when it points to
    // one.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    // 077 covers the group and other permission bits.
    return !privateOnly || (st.st_mode & 077) == 0;
}

std::string GetUserRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        // Under XDG_RUNTIME_DIR only ownership is checked. The fallback in /tmp, where any user
        // can create names, must also grant no access to group or others.
        std::string folder = std::string(runtime) + "/vesk";
        return MakeOwnFolder(folder, false) ? folder : std::string();
    }
    std::string fallback = "/tmp/vesk-" + std::to_string(::geteuid());
    return MakeOwnFolder(fallback, true) ? fallback : std::string();
}

}  // namespace ZEL::os
