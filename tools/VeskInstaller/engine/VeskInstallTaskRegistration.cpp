// What the installation writes outside the extracted files: the install folder and its access
// rule, the menu and desktop entries and the uninstall record.
#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <chrono>

#include "VeskInstaller/engine/InstallerPaths.h"
#include "VeskInstaller/engine/QtText.h"
#include "VeskInstaller/engine/RollbackLog.h"
#include "VeskInstaller/engine/ScopedLock.h"
#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/ConfigFile.h"
#include "config/log/LoggerNames.h"
#include "ipc/MessageWriter.h"
#include "os/AccessControl.h"
#include "os/FileSystem.h"
#include "os/KeyStore.h"
#include "os/OwnedHandle.h"
#include "text/DesktopEntry.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

constexpr uint32_t kRegistryText = 1;   // REG_SZ
constexpr uint32_t kRegistryDword = 4;  // REG_DWORD

// Error codes passed to RecordError or ReportErrorOfKind, one per failure site.
constexpr int32_t kInstallDirectoryFailed = 5129;
constexpr int32_t kInstallDirectoryAccessDenied = 5131;
constexpr int32_t kRegistryKeyFailed = 5162;
constexpr int32_t kRegistryValueFailed = 5163;
constexpr int32_t kInternetShortcutFolderFailed = 5164;
constexpr int32_t kInternetShortcutOpenFailed = 5165;
constexpr int32_t kShortcutFolderFailed = 5166;
constexpr int32_t kShortcutSaveFailed = 5170;

// The game names of the known configurations, which the configured name is translated as (in the
// context of its use); listed here so that they stay in the catalogues.
[[maybe_unused]] const char* const kKnownGameNames[] = {
    //: Name of the Start Menu and Desktop shortcuts used to launch the Live version of the game.
    QT_TRANSLATE_NOOP("Shortcuts", "VESK"),
    //: Name of the Start Menu and Desktop shortcuts used to launch the PTS version of the game.
    QT_TRANSLATE_NOOP("Shortcuts", "VESK (PTS)"),
    //: Name of the Start Menu and Desktop shortcuts used to launch the Beta version of the game.
    QT_TRANSLATE_NOOP("Shortcuts", "VESK (Beta)"),
    //: Name of the Add/Remove Programs entry for the Live version of the game.
    QT_TRANSLATE_NOOP("AddRemovePrograms", "VESK"),
    //: Name of the Add/Remove Programs entry for the PTS version of the game.
    QT_TRANSLATE_NOOP("AddRemovePrograms", "VESK (PTS)"),
    //: Name of the Add/Remove Programs entry for the Beta version of the game
    QT_TRANSLATE_NOOP("AddRemovePrograms", "VESK (Beta)"),
};

// Folder part of a slash-separated path: "/a/b/c.desktop" gives "/a/b"; a path with no slash, or
// one like "/x", gives an empty string.
std::u16string FolderOf(const std::u16string& file)
{
    const size_t slash = file.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string() : file.substr(0, slash);
}

// The entry's name: the file's name without ".desktop".
std::u16string EntryName(const std::u16string& file)
{
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is taken.
    // "/a/VESK.desktop" gives "VESK".
    std::u16string name = file.substr(file.rfind(u'/') + 1);
    const std::u16string suffix = u".desktop";
    // The name must be longer than the suffix, so a name that is just ".desktop" is kept as it is.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

// Windows-style "\" in configured sub-paths separate folders here too.
std::u16string WithSlashes(std::u16string path)
{
    for (char16_t& c : path) {
        if (c == u'\\') {
            c = u'/';
        }
    }
    return path;
}

}  // namespace

std::chrono::system_clock::time_point VeskInstallTask::Now() const
{
    return std::chrono::system_clock::now();
}

// Full path of the configured directory with trailing slashes removed, keeping a lone "/":
// "/opt/vesk//" gives "/opt/vesk".
std::u16string VeskInstallTask::InstallFolder() const
{
    std::u16string folder = GetFullPath(m_installDirectory);
    while (folder.size() > 1 && folder.back() == u'/') {
        folder.pop_back();
    }
    return folder;
}

// True when Installer.UninstallKey holds a non-empty value; otherwise it records
// kRegistryKeyFailed and returns false.
bool VeskInstallTask::CheckUninstallKey()
{
    if (!m_config.GetValue(u"Installer", u"UninstallKey", std::u16string()).empty()) {
        return true;
    }
    // Without its own key the record would overwrite the values of the key above it.
    RecordError(kRegistryKeyFailed, 0);
    Log(LogLevelError, "Error creating uninstall registry entry. Installer.UninstallKey is not configured.");
    return false;
}

// Checks the uninstall key, creates the install folder and its missing parents, recording the new
// ones for rollback, then sets the folder's access rules.
bool VeskInstallTask::CreateInstallDirectory()
{
    // A configuration that cannot be registered fails before anything is written.
    if (!CheckUninstallKey()) {
        return false;
    }
    const std::u16string folder = InstallFolder();
    LogFormat(LogLevelInfo, "Creating install directory: {0}", folder);
    bool created = false;
    int error = 0;
    {
        // The rollback log's paths are changed only under its lock; errno is read inside the same
        // block, straight after the call, before anything can change it.
        ScopedLock lock(&m_rollbackLog->GetLock());
        created = CreateDirectoryTree(folder, &m_rollbackLog->CreatedPaths());
        error = errno;
    }
    if (!created) {
        // EACCES or EPERM is reported with the kAccessDenied kind; any other errno is only
        // recorded with its number.
        if (error == EACCES || error == EPERM) {
            ReportErrorOfKind(kInstallDirectoryAccessDenied, error, kAccessDenied);
            LogFormat(LogLevelError, "Error creating directory {0}. Access denied.", folder);
        } else {
            RecordError(kInstallDirectoryFailed, error);
            LogFormat(LogLevelError, "Error creating directory {0}. CreateDirectory returned {1}.", folder, error);
        }
        return false;
    }
    // The folder's rules are a convenience for patching without elevation: their failure is a
    // warning.
    SetInstallDirectoryPermissions(folder);
    return true;
}

// Saves the folder's current access rules, grants the install user access, and only on success
// logs the saved rules so that Rollback can write them back. When reading fails, the grant is not
// tried.
bool VeskInstallTask::SetInstallDirectoryPermissions(const std::u16string& path)
{
    Log(LogLevelInfo, "Setting permissions on install directory.");
    const std::string native = ToUtf8(path);
    os::FolderAcl previous;
    os::AclResult result = os::ReadFolderAcl(native, previous);
    if (result) {
        result = os::GrantUserFolderAccess(native, m_user.uid);
    }
    if (!result) {
        // A file system without access rules gets its own warning; any other failure names the
        // call that failed and its error.
        if (os::IsAclUnsupported(result.error)) {
            LogFormat(LogLevelWarning,
                      "Not setting permissions on directory {0}: its file system keeps no access rules.", path);
        } else {
            LogFormat(LogLevelWarning, "Error setting permissions on directory {0}. {1} returned {2}.", path,
                      result.call, result.error);
        }
        return false;
    }
    m_rollbackLog->Permissions().push_back(RollbackPermissionInfo{path, std::move(previous)});
    return true;
}

bool VeskInstallTask::OpenRegistryRoot(RegistryRoot root, os::KeyStore& store) const
{
    return OpenRegistryStore(root, m_user, store);
}

// Creates the key and its missing parent keys, writes the value, and records new keys and a new
// value for rollback. Returns false after recording the error when either step fails; an empty
// name writes the unnamed value, shown as "@".
bool VeskInstallTask::WriteRegistryValue(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name,
                                         const void* data, uint32_t type, uint32_t size)
{
    const std::u16string rootName = GetRegistryRootName(root);
    const std::u16string path = NormalizeRegistryKeyPath(keyPath);
    const std::u16string label = name.empty() ? std::u16string(u"@") : name;
    os::KeyStore store{std::string()};
    std::vector<std::u16string> created;
    const bool opened = OpenRegistryRoot(root, store);
    // The store's own folders that are not there yet are made with the first key; a rollback
    // removes them as any folder the installation made.
    std::vector<std::string> missingFolders;
    // Walks up from the store's root while the folder is missing, stopping at "/": "/a/b/c" with
    // only "/a" present collects "/a/b" then "/a/b/c", parents first.
    for (std::string folder = store.Root(); opened && folder.size() > 1 && !os::PathExists(folder.c_str());
         folder.resize(folder.rfind('/'))) {
        missingFolders.insert(missingFolders.begin(), folder);
    }
    // ENOENT stands for a root that could not be opened.
    int error = opened ? CreateRegistryKeyTree(store, path, &created) : ENOENT;
    {
        ScopedLock lock(&m_rollbackLog->GetLock());
        for (const std::string& folder : missingFolders) {
            // Only folders that exist now were made by the key creation, so only those go into the
            // rollback log.
            if (os::PathExists(folder.c_str())) {
                m_rollbackLog->CreatedPaths().push_back(ToWide(folder));
            }
        }
    }
    // Keys are recorded even when creation stopped part way, so those that were made are still
    // rolled back.
    RecordCreatedRegistryKeys(root, created);
    if (error != 0) {
        RecordError(kRegistryKeyFailed, error);
        LogFormat(LogLevelError, "Error creating registry key {0}\\{1} for the value {2}. RegCreateKeyEx returned {3}.",
                  rootName, path, label, error);
        return false;
    }
    // Checked before writing: a value that was already there is overwritten but not recorded, so
    // rollback leaves it in place.
    const bool existed = RegistryValueExists(store, path, name);
    error = store.SetValue(ToUtf8(path), ToUtf8(name), type, data, size);
    if (error != 0) {
        RecordError(kRegistryValueFailed, error);
        LogFormat(LogLevelError, "Error writing registry key {0}\\{1}\\{2}. RegSetValueEx returned {3}.", rootName,
                  path, name, error);
        return false;
    }
    LogFormat(LogLevelInfo, "Created registry key {0}\\{1}:{2}", rootName, path, label);
    if (!existed) {
        RecordCreatedRegistryValue(root, path, name);
    }
    return true;
}

bool VeskInstallTask::WriteRegistryString(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name,
                                          const std::u16string& text)
{
    // UTF-16 little-endian with its terminator, as the registry keeps text.
    std::vector<uint8_t> bytes;
    // Two bytes per UTF-16 unit including the terminator: "AB" becomes 41 00 42 00 00 00, six
    // bytes.
    bytes.reserve((text.size() + 1) * 2);
    for (const char16_t c : text + u'\0') {
        bytes.push_back(static_cast<uint8_t>(c & 0xff));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return WriteRegistryValue(root, keyPath, name, bytes.data(), kRegistryText, static_cast<uint32_t>(bytes.size()));
}

bool VeskInstallTask::WriteRegistryDword(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name,
                                         uint32_t value)
{
    // Little-endian, low byte first: 0x00010203 becomes 03 02 01 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteRegistryValue(root, keyPath, name, bytes, kRegistryDword, sizeof bytes);
}

void VeskInstallTask::RecordCreatedRegistryKeys(RegistryRoot root, const std::vector<std::u16string>& keyPaths)
{
    for (const std::u16string& key : keyPaths) {
        m_rollbackLog->CreatedKeys().push_back(RollbackRegistryKeyInfo{root, key});
    }
}

void VeskInstallTask::RecordCreatedRegistryValue(RegistryRoot root, const std::u16string& keyPath,
                                                 const std::u16string& name)
{
    m_rollbackLog->CreatedValues().push_back(RollbackRegistryValueInfo{root, keyPath, name});
}

// Writes the uninstall record under the current user's root, at kUninstallKeyRoot followed by the
// configured key. Repair and upgrade modes write only GameVersion; other modes write the full set
// first. Returns false at the first write that fails.
bool VeskInstallTask::CreateUninstallEntry()
{
    Log(LogLevelInfo, "Creating uninstall registry entry.");
    if (!CheckUninstallKey()) {
        return false;
    }
    // CheckUninstallKey above ensures the configured part is not empty.
    const std::u16string key = kUninstallKeyRoot + m_config.GetValue(u"Installer", u"UninstallKey", std::u16string());
    const RegistryRoot root = RegistryRoot::kCurrentUser;
    const std::u16string folder = InstallFolder();
    bool ok = true;
    // Repair and upgrade modes skip this block and update only GameVersion below.
    if (m_installMode != kRepairOlderInstallation && m_installMode != kUpgradeOlderInstallation) {
        // The day is taken from system_clock, so it is the UTC day; D4 and D2 pad with zeros, so
        // month 3 becomes "03".
        const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(Now())};
        const std::u16string installDate =
            FormatTextString(u"{0:D4}{1:D2}{2:D2}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                             static_cast<unsigned>(date.day()));
        const int32_t major = m_config.GetInt(u"Installer", u"ProductMajorVersion", 1);
        const int32_t minor = m_config.GetInt(u"Installer", u"ProductMinorVersion", 0);
        const std::u16string uninstaller =
            m_config.GetValue(u"Installer", u"UninstallerExecutable", std::u16string(u"veskuninstall.exe"));
        const std::u16string executable = m_config.GetValue(u"Installer", u"GameExecutable", std::u16string());
        // Each helper writes only while ok is still true, so the first failure skips every later
        // write.
        const auto text = [&](const char16_t* name, const std::u16string& value) {
            ok = ok && WriteRegistryString(root, key, name, value);
        };
        const auto number = [&](const char16_t* name, uint32_t value) {
            ok = ok && WriteRegistryDword(root, key, name, value);
        };
        text(u"DisplayName", TranslatedGameName("AddRemovePrograms"));
        text(u"DisplayIcon", folder + u"/" + executable);
        text(u"Publisher", ToU16(tr("Morva Studios, Inc.")));
        text(u"InstallDate", installDate);
        text(u"InstallLocation", folder + u"/");
        text(u"InstallSource", m_sourcePath + u"/");
        number(u"VersionMajor", static_cast<uint32_t>(major));
        number(u"VersionMinor", static_cast<uint32_t>(minor));
        // In KiB, truncated: 5,000,000 bytes gives 4882.
        number(u"EstimatedSize", static_cast<uint32_t>(m_totalBytes / 1024));
        // The path alone: whoever runs it passes its arguments as arguments of their own.
        text(u"UninstallString", folder + u"/" + uninstaller);
        text(u"HelpLink", ToU16(tr("https://forums.playvesk.com/")));
        text(u"URLInfoAbout", ToU16(tr("https://www.playvesk.com/en/")));
        text(u"URLUpdateInfo", ToU16(tr("https://forums.playvesk.com/patch-notes/")));
        number(u"Language", GetLanguageId(m_language));
        number(u"NoModify", 1);
        number(u"NoRepair", 1);
    }
    // Written in every mode, and only if all earlier writes succeeded.
    return ok && WriteRegistryString(root, key, u"GameVersion",
                                     m_config.GetValue(u"Version", u"GameVersion", std::u16string()));
}

// Translates the configured game name in the given context; the names in kKnownGameNames are the
// ones the catalogues hold.
std::u16string VeskInstallTask::TranslatedGameName(const char* context) const
{
    const std::string name = m_config.GetValue(u"Installer", u"GameName", "");
    return ToU16(QCoreApplication::translate(context, name.c_str()));
}

// With a configured internet shortcut, the entry opens that file in the install folder and takes
// its icon from the game executable; otherwise it runs the executable and icon is cleared.
void VeskInstallTask::GetGameShortcutTarget(std::u16string& target, std::u16string& icon) const
{
    const std::u16string folder = InstallFolder();
    const std::u16string executable =
        folder + u"/" + m_config.GetValue(u"Installer", u"GameExecutable", std::u16string());
    const std::u16string internetShortcut = m_config.GetValue(u"Installer", u"GameInternetShortcut", std::u16string());
    if (internetShortcut.empty()) {
        target = executable;
        icon.clear();
    } else {
        target = folder + u"/" + internetShortcut;
        icon = executable;
    }
}

// Programs folder, then the configured sub-path, then the translated game name, so StartMenuPath
// "Games" gives "<programs>/Games/VESK". Empty when the user has no programs folder.
std::u16string VeskInstallTask::StartMenuFolder() const
{
    const std::string programs = os::GetProgramsFolder(m_user);
    if (programs.empty()) {
        return std::u16string();
    }
    std::u16string folder = ToWide(programs);
    const std::u16string below = WithSlashes(m_config.GetValue(u"Installer", u"StartMenuPath", std::u16string()));
    if (!below.empty()) {
        folder += u"/" + below;
    }
    return folder + u"/" + TranslatedGameName("Shortcuts");
}

// Game entry, uninstaller entry, then website entry, each only if the one before it succeeded;
// returns false at the first failure.
bool VeskInstallTask::CreateStartMenuEntries()
{
    Log(LogLevelInfo, "Creating start menu entries...");
    const std::u16string name = TranslatedGameName("Shortcuts");
    std::u16string target;
    std::u16string icon;
    GetGameShortcutTarget(target, icon);
    bool ok = CreateStartMenuShortcut(name, target, icon);
    if (ok) {
        const std::u16string uninstaller =
            InstallFolder() + u"/" +
            m_config.GetValue(u"Installer", u"UninstallerExecutable", std::u16string(u"veskuninstall.exe"));
        ok = CreateStartMenuShortcut(ToU16(tr("Uninstall %1").arg(ToQString(name))), uninstaller, std::u16string());
    }
    if (ok) {
        ok = CreateStartMenuInternetShortcut(ToU16(tr("VESK Website")), tr("https://www.playvesk.com/").toStdString());
    }
    return ok;
}

bool VeskInstallTask::CreateStartMenuShortcut(const std::u16string& name, const std::u16string& target,
                                              const std::u16string& icon)
{
    const std::u16string folder = StartMenuFolder();
    // With no programs folder the file name is empty, and CreateEntryFolder then fails with
    // ENOENT.
    const std::u16string file = folder.empty() ? std::u16string() : folder + u"/" + name + u".desktop";
    LogFormat(LogLevelInfo, "Creating start menu shortcut: {0} (target: {1})", file, target);
    return CreateShortcut(file, target, icon);
}

bool VeskInstallTask::CreateStartMenuInternetShortcut(const std::u16string& name, const std::string& address)
{
    const std::u16string folder = StartMenuFolder();
    const std::u16string file = folder.empty() ? std::u16string() : folder + u"/" + name + u".desktop";
    LogFormat(LogLevelInfo, "Creating start menu Internet shortcut: {0} (target: {1})", file, address);
    return CreateInternetShortcut(file, address);
}

bool VeskInstallTask::CreateDesktopEntries()
{
    Log(LogLevelInfo, "Creating desktop entries...");
    std::u16string target;
    std::u16string icon;
    GetGameShortcutTarget(target, icon);
    return CreateDesktopShortcut(TranslatedGameName("Shortcuts"), target, icon);
}

bool VeskInstallTask::CreateDesktopShortcut(const std::u16string& name, const std::u16string& target,
                                            const std::u16string& icon)
{
    const std::string desktop = os::GetDesktopFolder(m_user);
    // With no desktop folder the file name is empty, and CreateEntryFolder then fails with ENOENT.
    const std::u16string file = desktop.empty() ? std::u16string() : ToWide(desktop) + u"/" + name + u".desktop";
    LogFormat(LogLevelInfo, "Creating desktop shortcut: {0} (target: {1})", file, target);
    return CreateShortcut(file, target, icon);
}

// Creates the entry's folder and its missing parents, adds them to the rollback log under its
// lock, and gives them to the install user. error receives errno from the creation.
bool VeskInstallTask::CreateEntryFolder(const std::u16string& file, int& error)
{
    // Without a home folder there is no menu and no desktop to put an entry in.
    if (file.empty() || file[0] != u'/') {
        error = ENOENT;
        return false;
    }
    std::vector<std::u16string> made;
    const bool created = CreateDirectoryTree(FolderOf(file), &made);
    error = errno;
    {
        ScopedLock lock(&m_rollbackLog->GetLock());
        m_rollbackLog->CreatedPaths().insert(m_rollbackLog->CreatedPaths().end(), made.begin(), made.end());
    }
    // Folders that were made are handed over even when the creation failed further down.
    GiveToUser(made);
    return created;
}

// Returns 0 or an error number. The file is recorded for rollback as soon as it opens, so a failed
// write is still removed; the mode is set only after the content is written.
int VeskInstallTask::WriteEntryFile(const std::u16string& file, const std::string& content, uint32_t mode)
{
    const std::string native = ToUtf8(file);
    // A new installation keeps what was there, to put it back if it fails; the other modes
    // are never rolled back and simply replace it.
    if (m_installMode == kNewInstallation && FileExists(file)) {
        if (const int error = m_rollbackLog->MoveAside(file); error != 0) {
            return error;
        }
    }
    int error = 0;
    const os::OwnedHandle handle(os::CreateFileForWriting(native.c_str(), &error));
    if (!handle) {
        return error;
    }
    m_rollbackLog->AddCreatedFile(file);
    error = os::WriteToFile(handle.get(), content.data(), content.size()) ? 0 : errno;
    if (error == 0) {
        error = os::SetDescriptorMode(handle.get(), mode);
    }
    // Ownership is handed over whatever the write's outcome.
    GiveToUser({file});
    return error;
}

// Creates the folder, then writes an executable application entry; each failure records its own
// code and returns false.
bool VeskInstallTask::CreateShortcut(const std::u16string& file, const std::u16string& target,
                                     const std::u16string& icon)
{
    int error = 0;
    if (!CreateEntryFolder(file, error)) {
        RecordError(kShortcutFolderFailed, error);
        LogFormat(LogLevelError, "Error creating shortcut {0} for {1}. CreateDirectory returned {2}.", file, target,
                  error);
        return false;
    }
    const std::string entry = FormatApplicationEntry(ToUtf8(EntryName(file)), ToUtf8(target), ToUtf8(icon));
    // Desktops start only entries that may be executed.
    error = WriteEntryFile(file, entry, 0755);
    if (error != 0) {
        RecordError(kShortcutSaveFailed, error);
        LogFormat(LogLevelError, "Error creating shortcut {0} for {1}. Saving the entry returned {2}.", file, target,
                  error);
        return false;
    }
    return true;
}

bool VeskInstallTask::CreateInternetShortcut(const std::u16string& file, const std::string& address)
{
    int error = 0;
    if (!CreateEntryFolder(file, error)) {
        RecordError(kInternetShortcutFolderFailed, error);
        LogFormat(LogLevelError, "Error creating Internet shortcut {0} for {1}. CreateDirectory returned {2}.", file,
                  address, error);
        return false;
    }
    // A link entry is opened by the desktop, not run, so it is written without execute permission.
    error = WriteEntryFile(file, FormatLinkEntry(ToUtf8(EntryName(file)), address), 0644);
    if (error != 0) {
        RecordError(kInternetShortcutOpenFailed, error);
        LogFormat(LogLevelError, "Error creating Internet shortcut {0} for {1}. Writing the entry returned {2}.", file,
                  address, error);
        return false;
    }
    return true;
}

// When the installer runs as another account, the paths it made for the install user are handed to
// that user; a failed chown only logs a warning, and the remaining paths are still tried.
void VeskInstallTask::GiveToUser(const std::vector<std::u16string>& paths) const
{
    if (m_user.isProcessUser) {
        return;
    }
    for (const std::u16string& path : paths) {
        const int error = os::ChangeOwner(ToUtf8(path).c_str(), m_user.uid, m_user.gid);
        if (error != 0) {
            LogFormat(LogLevelWarning, "Couldn't give {0} to user {1}. chown returned {2}.", path, m_user.name.c_str(),
                      error);
        }
    }
}

}  // namespace ZEL
