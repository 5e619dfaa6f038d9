#pragma once
// What an installation created, so that a new installation that fails or is cancelled before it
// was committed can be undone: created folders and files, files that an extracted file replaced
// (moved aside, not lost), folders whose access rules were replaced, and registry keys and
// values that did not exist before. The task plays the log back (VeskInstallTask::Rollback);
// installations in the other modes record the same things and never play them back.
//
// Threads: extraction workers record folders, files and replaced files while the main thread
// waits; they hold GetLock() around each folder creation and append. Every other record is made
// on the main thread while no worker runs. Lock order: this lock before the task's send lock.
#include <string>
#include <unordered_set>
#include <vector>

#include "VeskInstaller/engine/CriticalSection.h"
#include "VeskInstaller/engine/InstallerRegistry.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "os/AccessControl.h"

namespace ZEL {

// A folder whose access rules were replaced, with the rules it had.
struct VeskInstallTask::RollbackPermissionInfo {
    std::u16string path;
    os::FolderAcl previous;
};

// A registry key the installation created.
struct VeskInstallTask::RollbackRegistryKeyInfo {
    RegistryRoot root = RegistryRoot::kCurrentUser;
    std::u16string keyPath;
};

// A registry value that did not exist before the installation wrote it (an empty name is the
// key's unnamed value).
struct VeskInstallTask::RollbackRegistryValueInfo {
    RegistryRoot root = RegistryRoot::kCurrentUser;
    std::u16string keyPath;
    std::u16string valueName;
};

class VeskInstallTask::RollbackLog {
public:
    // A file that existed where the installation put a new one: its former content waits under
    // `aside`, in the same folder, until the rollback puts it back or the commit drops it.
    struct ReplacedFile {
        std::u16string path;
        std::u16string aside;
    };

    RollbackLog() = default;
    RollbackLog(const RollbackLog&) = delete;
    RollbackLog& operator=(const RollbackLog&) = delete;

    // Guards the created paths and the replaced files while extraction workers record.
    CriticalSection& GetLock() { return m_lock; }

    // The folders and files the installation created, in recording order. Folders are appended
    // by CreateDirectoryTree(folder, &CreatedPaths()) (under GetLock() while workers run); files
    // go through AddCreatedFile.
    std::vector<std::u16string>& CreatedPaths() { return m_createdPaths; }
    const std::vector<std::u16string>& CreatedPaths() const { return m_createdPaths; }
    // Records a file the installation wrote (also one that replaced a file moved aside before).
    // Takes the lock.
    void AddCreatedFile(const std::u16string& path);

    // Before a new installation writes over an existing file: renames the file to a unique
    // hidden name in its folder and records it, so the rollback can put it back. A file this
    // installation wrote itself is not moved (there is nothing of the player's to keep): 0 then
    // too. Returns 0 or the rename's error number (the file then stays where it is). Takes the
    // lock.
    int MoveAside(const std::u16string& path);
    const std::vector<ReplacedFile>& ReplacedFiles() const { return m_replacedFiles; }
    // At the commit: the moved-aside files are deleted; failures are logged at WRN. The list is
    // emptied.
    void DropReplacedFiles();

    // Reads a name MoveAside gives a copy: "." + the file's name + ".vesk-replaced-" + n, or
    // ".vesk-replaced-" + n where the file's name was too long to keep (`name` is then empty).
    // False for every other name.
    static bool ReadAsideName(const std::u16string& aside, std::u16string& name, uint32_t& number);

    std::vector<RollbackPermissionInfo>& Permissions() { return m_permissions; }
    std::vector<RollbackRegistryKeyInfo>& CreatedKeys() { return m_createdKeys; }
    std::vector<RollbackRegistryValueInfo>& CreatedValues() { return m_createdValues; }
    const std::vector<RollbackPermissionInfo>& Permissions() const { return m_permissions; }
    const std::vector<RollbackRegistryKeyInfo>& CreatedKeys() const { return m_createdKeys; }
    const std::vector<RollbackRegistryValueInfo>& CreatedValues() const { return m_createdValues; }

private:
    CriticalSection m_lock;
    std::vector<std::u16string> m_createdPaths;
    std::unordered_set<std::u16string> m_createdFiles;
    std::vector<ReplacedFile> m_replacedFiles;
    std::vector<RollbackPermissionInfo> m_permissions;
    std::vector<RollbackRegistryKeyInfo> m_createdKeys;
    std::vector<RollbackRegistryValueInfo> m_createdValues;
};

}  // namespace ZEL
