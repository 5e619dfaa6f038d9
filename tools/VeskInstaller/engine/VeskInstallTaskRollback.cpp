// Playing the rollback log back: a new installation that failed or was cancelled before its
// commit leaves the machine as it found it.
#include <QString>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/LoggerNames.h"
#include "os/AccessControl.h"
#include "os/File.h"
#include "os/FileRename.h"
#include "os/FileSystem.h"
#include "os/KeyStore.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// The unnamed value shows as "@".
std::u16string ValueLabel(const std::u16string& name)
{
    return name.empty() ? std::u16string(u"@") : name;
}

}  // namespace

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
