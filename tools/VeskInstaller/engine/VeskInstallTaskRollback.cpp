// Playing the rollback log back: a new installation that failed or was cancelled before its
// commit leaves the machine as it found it.
#include <QString>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/log/LoggerNames.h"
#include "os/AccessControl.h"
#include "os/File.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/KeyStore.h"
#include "os/SharedFile.h"
#include "os/StopPoint.h"
#include "os/UserFolders.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// The unnamed value shows as "@".
std::u16string ValueLabel(const std::u16string& name)
{
    return name.empty() ? std::u16string(u"@") : name;
}

// Copies of files that MoveAside made, by the file they stood for (empty: unknown), each with
// its number and its own path.
using AsideCopies = std::map<std::u16string, std::vector<std::pair<uint32_t, std::u16string>>>;

// The copies in a folder, and in the folders below it when `below`; links are not followed.
// In the menu and desktop folders only copies of entries count (`entriesOnly`): that is all the
// installation writes there.
void FindAsideCopies(const std::u16string& folder, bool below, bool entriesOnly, AsideCopies& copies)
{
    std::vector<os::FolderEntry> entries;
    if (folder.empty() || !os::ListFolder(ToUtf8(folder).c_str(), entries)) {
        return;
    }
    const std::u16string entrySuffix = u".desktop";
    for (const os::FolderEntry& entry : entries) {
        const std::u16string path = folder + u"/" + ToWide(entry.name);
        std::u16string name;
        uint32_t number = 0;
        if (VeskInstallTask::RollbackLog::ReadAsideName(ToWide(entry.name), name, number)) {
            const bool isEntry = name.size() > entrySuffix.size() &&
                                 name.compare(name.size() - entrySuffix.size(), entrySuffix.size(), entrySuffix) == 0;
            if (!entriesOnly || isEntry) {
                copies[name.empty() ? name : folder + u"/" + name].emplace_back(number, path);
            }
            continue;
        }
        os::PathStatus status;
        if (below && entry.isFolder && os::GetPathStatus(ToUtf8(path).c_str(), status) == 0 && status.isFolder) {
            FindAsideCopies(path, true, entriesOnly, copies);
        }
    }
}

// Renames the copy to the path: over a file there (written by a run that never finished), never
// over anything else. 0 or the error number.
int PutBackCopy(const std::u16string& copy, const std::u16string& path)
{
    os::PathStatus status;
    const int missing = os::GetPathStatus(ToUtf8(path).c_str(), status);
    if (missing == 0 && !status.isFile) {
        return status.isFolder ? EISDIR : EEXIST;
    }
    if (missing != 0 && missing != ENOENT) {
        return missing;
    }
    return os::RenameReplacing(ToUtf8(copy).c_str(), ToUtf8(path).c_str());
}

}  // namespace

void VeskInstallTask::RemoveEarlierReplacedFiles()
{
    AsideCopies copies;
    FindAsideCopies(InstallFolder(), true, false, copies);
    FindAsideCopies(StartMenuFolder(), false, true, copies);
    const std::string desktop = os::GetDesktopFolder(m_user);
    FindAsideCopies(desktop.empty() ? std::u16string() : ToWide(desktop), false, true, copies);
    for (auto& [path, found] : copies) {
        if (path.empty()) {
            // The name was too long to keep in the copy's: which file it stood for is not known,
            // and it may be all that is left of a file of the player's.
            for (const auto& [number, aside] : found) {
                LogFormat(LogLevelWarning,
                          "Kept {0}, moved aside by an interrupted installation: the file it stood for is not "
                          "known.",
                          aside);
            }
            continue;
        }
        // A run moves a file aside at most once, under the lowest free number, and a finished run
        // (committed or rolled back) leaves no copy: the lowest number holds what was there before
        // the first unfinished run, the player's file; higher ones hold what unfinished runs
        // wrote. Those go first, so that a run killed during this sweep never leaves the player's
        // copy behind with a higher one that the next sweep would take for the oldest.
        std::sort(found.begin(), found.end());
        bool newerLeft = false;
        for (auto copy = found.rbegin(); copy + 1 != found.rend(); ++copy) {
            int error = 0;
            if (!os::DeleteFile(ToUtf8(copy->second).c_str(), &error)) {
                LogFormat(LogLevelWarning,
                          "Couldn't remove {0}, moved aside by an interrupted installation. unlink returned {1}.",
                          copy->second, error);
                newerLeft = true;
            } else {
                LogFormat(LogLevelInfo, "Removed {0}, moved aside by an interrupted installation", copy->second);
            }
        }
        const std::u16string& oldest = found.front().second;
        if (newerLeft) {
            // Put back, the player's file would leave the newer copy the oldest for the next run.
            LogFormat(LogLevelWarning, "Kept {0}, moved aside by an interrupted installation, beside a newer copy.",
                      oldest);
            continue;
        }
        const int error = PutBackCopy(oldest, path);
        if (error != 0) {
            LogFormat(LogLevelWarning,
                      "Couldn't put back {0}, moved aside by an interrupted installation, from {1}. rename "
                      "returned {2}.",
                      path, oldest, error);
        } else {
            LogFormat(LogLevelInfo, "Put back {0}, moved aside by an interrupted installation", path);
            os::StopPoint("installer-copy-put-back");
        }
    }
}

bool VeskInstallTask::CreateRollbackLog()
{
    m_rollbackLog = std::make_unique<RollbackLog>();
    return true;
}

void VeskInstallTask::Rollback()
{
    Log(LogLevelInfo, "Rolling back installation...");
    SendProgressValue(100.0f);
    SendProgressStatus(ToU16(tr("Rolling back...")));
    if (m_rollbackLog == nullptr) {
        return;
    }
    RollbackRegistry();
    // Before the folders go: a folder whose rules are back can be removed like any other.
    RollbackPermissions();
    RollbackFiles();
    RollbackReplacedFiles();
}

void VeskInstallTask::RollbackRegistry()
{
    const auto& values = m_rollbackLog->CreatedValues();
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        RollbackRegistryValue(*value);
    }
    // A key's path is a prefix of its sub-keys' paths, so in descending order every sub-key
    // comes before its parent. Paths keep their case: the store's names do.
    std::vector<RollbackRegistryKeyInfo> keys = m_rollbackLog->CreatedKeys();
    std::stable_sort(keys.begin(), keys.end(), [](const RollbackRegistryKeyInfo& a, const RollbackRegistryKeyInfo& b) {
        return a.keyPath > b.keyPath;
    });
    for (const RollbackRegistryKeyInfo& key : keys) {
        RollbackRegistryKey(key);
    }
}

void VeskInstallTask::RollbackRegistryValue(const RollbackRegistryValueInfo& record)
{
    const std::u16string rootName = GetRegistryRootName(record.root);
    os::KeyStore store{std::string()};
    if (!OpenRegistryRoot(record.root, store) || !store.KeyExists(ToUtf8(record.keyPath))) {
        LogFormat(LogLevelWarning, "Couldn't roll back registry value {0}\\{1}:{2}. RegOpenKeyEx returned {3}",
                  rootName, record.keyPath, ValueLabel(record.valueName), ENOENT);
        return;
    }
    const int error = store.DeleteValue(ToUtf8(record.keyPath), ToUtf8(record.valueName));
    if (error != 0) {
        LogFormat(LogLevelWarning, "Couldn't roll back registry value {0}\\{1}:{2}. RegDeleteValue returned {3}",
                  rootName, record.keyPath, ValueLabel(record.valueName), error);
    } else {
        LogFormat(LogLevelInfo, "Rolled back registry value {0}\\{1}:{2}", rootName, record.keyPath,
                  ValueLabel(record.valueName));
    }
}

void VeskInstallTask::RollbackRegistryKey(const RollbackRegistryKeyInfo& record)
{
    const std::u16string rootName = GetRegistryRootName(record.root);
    os::KeyStore store{std::string()};
    const int error =
        OpenRegistryRoot(record.root, store) ? store.DeleteKeyWithoutSubKeys(ToUtf8(record.keyPath)) : ENOENT;
    if (error != 0) {
        LogFormat(LogLevelWarning, "Couldn't roll back registry value {0}\\{1}. RegDeleteKey returned {2}", rootName,
                  record.keyPath, error);
    } else {
        LogFormat(LogLevelInfo, "Rolled back registry key {0}\\{1}", rootName, record.keyPath);
    }
}

void VeskInstallTask::RollbackPermissions()
{
    for (const RollbackPermissionInfo& record : m_rollbackLog->Permissions()) {
        const os::AclResult result = os::WriteFolderAcl(ToUtf8(record.path), record.previous);
        if (!result) {
            LogFormat(LogLevelWarning, "Couldn't roll back permissions on {0}. {1} returned {2}", record.path,
                      result.call, result.error);
        } else {
            LogFormat(LogLevelInfo, "Rolled back permissions on {0}", record.path);
        }
    }
}

void VeskInstallTask::RollbackFiles()
{
    // Every path inside a folder sorts after the folder's own path, so in descending order a
    // folder's contents go before it. Paths are compared as they are: names keep their case.
    std::vector<std::u16string> paths = m_rollbackLog->CreatedPaths();
    std::sort(paths.begin(), paths.end(), std::greater<>());
    for (const std::u16string& path : paths) {
        const std::string native = ToUtf8(path);
        os::PathStatus status;
        // Something that is no longer there counts as a folder; its removal then fails with a
        // warning.
        const bool folder = os::GetPathStatus(native.c_str(), status) != 0 || status.isFolder;
        if (folder) {
            const int error = os::RemoveFolder(native.c_str());
            if (error != 0) {
                LogFormat(LogLevelWarning, "Couldn't roll back directory {0}. RemoveDirectory returned {1}.", path,
                          error);
            } else {
                LogFormat(LogLevelInfo, "Rolled back directory {0}", path);
            }
        } else {
            int error = 0;
            if (!os::DeleteFile(native.c_str(), &error)) {
                LogFormat(LogLevelWarning, "Couldn't roll back file {0}. DeleteFile returned {1}.", path, error);
            } else {
                LogFormat(LogLevelInfo, "Rolled back file {0}", path);
            }
        }
    }
}

void VeskInstallTask::RollbackReplacedFiles()
{
    const auto& files = m_rollbackLog->ReplacedFiles();
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        const int error = os::RenameReplacing(ToUtf8(file->aside).c_str(), ToUtf8(file->path).c_str());
        if (error != 0) {
            LogFormat(LogLevelWarning, "Couldn't restore replaced file {0} from {1}. rename returned {2}.", file->path,
                      file->aside, error);
        } else {
            LogFormat(LogLevelInfo, "Restored replaced file {0}", file->path);
        }
    }
}

}  // namespace ZEL
