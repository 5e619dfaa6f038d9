#pragma once
// The installer's engine, run by the elevated copy of veskinstall on its main thread: it
// connects to the window's channel, takes the install options, runs the install flow (prepare,
// extract disc by disc, complete), rolls a new installation back when it fails or is
// cancelled, and reports progress, status texts, disc prompts, errors, log lines and its final
// result to the window as channel records.
//
// The flow calls its steps through one seam: the virtual step members below; tests script steps
// by overriding them in a subclass.
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VeskInstaller/engine/CriticalSection.h"
#include "VeskInstaller/engine/InstallerLanguage.h"
#include "VeskInstaller/engine/InstallerRegistry.h"
#include "os/UserFolders.h"

class ConfigFile;

namespace ZEL {

class MessageReader;
class MessageWriter;
class SharedMemoryChannel;

namespace archive {
class InArchive;
class InStream;
class OutStream;
}  // namespace archive

namespace os {
class CompletionPort;
class Drives;
class KeyStore;
}  // namespace os

class VeskInstallTask : public QObject {
    Q_OBJECT

public:
    // Chosen by the licence page; sent in the options record.
    enum InstallMode : uint32_t {
        // The only mode that is rolled back on failure or cancellation.
        kNewInstallation = 1,
        kRepair = 2,
        // No shortcuts, only the game version in the uninstall record, no uninstaller.
        kRepairOlderInstallation = 3,
        kUpgrade = 4,
        // No shortcuts, only the game version in the uninstall record, no uninstaller.
        kUpgradeOlderInstallation = 5,
    };
    // The value of the "installation finished" record.
    enum InstallResult : uint32_t {
        kCommitted = 1,
        kFailed = 2,
        kCancelled = 3,
    };
    // The first u32 of every record to the window.
    enum MessageType : uint32_t {
        kProgressValue = 1,         // float percent
        kProgressStatus = 2,        // wide string
        kDiscPrompt = 3,            // wide string: the disc number in decimal
        kDiscFound = 4,             // nothing
        kInstallationFinished = 5,  // u32 InstallResult
        kError = 6,                 // u32 kind, u32 location, u32 code, the kind's payload
        kLogLine = 7,               // u32 level, narrow string
    };
    // The first field of an error record.
    enum ErrorKind : uint32_t {
        kGenericError = 0,
        kAccessDenied = 1,
        kSharingViolation = 2,
        kInsufficientDiskSpace = 3,  // payload: u64 required bytes, u64 available bytes
    };
    // The window's only command: a record of this u32.
    static constexpr uint32_t kCancelCommand = 1;

    // A bundle section: which archive items it installs (BundleInfo.h).
    struct BundleInfo;
    // An opened archive of the current disc and whether its extraction succeeded
    // (ArchiveInfo.h).
    struct ArchiveInfo;
    // One input stream over the numbered volumes of a split archive (MultiInStream.h).
    class MultiInStream;
    // What an archive's extraction calls back for each item (ArchiveExtractCallback.h).
    class ArchiveExtractCallback;

    // What the installation created (RollbackLog.h).
    class RollbackLog;
    struct RollbackPermissionInfo;
    struct RollbackRegistryKeyInfo;
    struct RollbackRegistryValueInfo;

    // What Run returns before the channel works.
    static constexpr int32_t kChannelNotOpened = 5111;
    static constexpr int32_t kNoOptions = 5112;
    static constexpr int32_t kBadOptions = 5113;

    // Records that the window must see (the finish record, errors) wait this long for room in
    // a full ring instead of being dropped; log lines and progress may drop.
    static constexpr double kWaitForRoomSeconds = 10.0;
    enum class Delivery { kMayDrop, kWaitForRoom };

    // The configuration holds the command line's values in its "CommandLine" section; both it
    // and the language outlive the task.
    VeskInstallTask(const ConfigFile& config, InstallerLanguage language);
    ~VeskInstallTask() override;

    // The whole job: 0 when it succeeded or was cancelled, else the error location (5111-5113
    // before the channel works, then the installed logger's last location).
    int32_t Run();
    // Opens the window's channel and reads the options record: 0, 5111, 5112 or 5113.
    int32_t ConnectToUserInterface();
    // The command-line values, then the install directory (wide string) and mode (u32) from
    // the record; true only when both were read whole.
    bool ReadInstallOptions(MessageReader& reader);
    // The flow; sends the finish record in every case. False when a step failed.
    bool Install();
    bool PrepareInstallation();
    bool ExtractArchives();
    bool CompleteInstallation();

    const ConfigFile& GetConfig() const { return m_config; }
    InstallerLanguage GetLanguage() const { return m_language; }
    // The affiliate and web identifiers that reached the installer ("-affiliateid", "-webid").
    void SetIdentifiers(const std::u16string& affiliateId, const std::u16string& webId);
    // The user the installation is for: per-user items (uninstall record, menu and desktop
    // entries, the patcher's settings) go to that user's folders and belong to that user.
    const os::UserAccount& GetUser() const { return m_user; }
    // The rollback log; null before the preparation created it.
    RollbackLog* GetRollbackLog() { return m_rollbackLog.get(); }
    const std::u16string& GetInstallDirectory() const { return m_installDirectory; }
    const std::u16string& GetSourcePath() const { return m_sourcePath; }
    const std::u16string& GetBootstrapperFile() const { return m_bootstrapperFile; }
    int32_t GetBootstrapperResourceId() const { return m_bootstrapperResourceId; }
    InstallMode GetInstallMode() const { return m_installMode; }
    bool IsCommitted() const { return m_committed; }
    bool IsCancelRequested() const { return m_cancelRequested.load(); }
    // How many records found the ring full and had to wait for room.
    uint32_t GetRecordsWaitedForRoom() const { return m_recordsWaitedForRoom.load(); }

    // Records to the window. Each builds its record and hands it to SendMessage.
    void SendProgressValue(float percent);
    void SendProgressStatus(const std::u16string& text);
    void SendDiscPrompt(const std::u16string& disc);
    void SendDiscFound();
    void SendInstallationFinished(uint32_t result);
    // Sends one record under the send lock, then takes at most one waiting record from the
    // window (a cancel). Without a channel only the poll is skipped. A record that does not fit
    // the ring's free room is dropped, unless it waits for room (bounded by
    // kWaitForRoomSeconds, given up when the window goes away).
    void SendMessage(const void* data, uint32_t length, Delivery delivery = Delivery::kMayDrop);
    // Receives at most one record, waiting up to `seconds`, and handles it.
    void ReceiveMessages(float seconds);
    // A cancel (u32 1) logs and sets the cancel flag; anything else is ignored.
    void HandleMessage(MessageReader& reader);

    // Extraction progress: the first item that reports progress while none is named becomes
    // the status text "Extracting <item>..."; every call sends the percentage of all bytes.
    void AddExtractedBytes(const std::u16string& item, uint64_t delta);
    // The status stops naming `item` when it is the one named.
    void ClearCurrentFile(const std::u16string& item);

    // Bundles. ReadBundle reads one section into m_bundles; ReadBundleFileList its list file
    // (5121 when it cannot be opened). A bundle is selected when it has no language or the
    // installer's.
    bool ReadBundle(const std::u16string& section);
    bool ReadBundleFileList(BundleInfo& bundle);
    bool IsBundleLanguageSelected(const BundleInfo& bundle) const;
    // Whether an archive item (its path in the archive) is installed: a selected bundle names
    // it exactly or by a pattern; in modes 3 and 5 never the uninstaller. Read-only: workers
    // call it at the same time.
    bool ShouldExtractFile(const std::u16string& path) const;
    const std::map<std::string, BundleInfo>& GetBundles() const { return m_bundles; }

    // Archives. Each opened archive is appended to m_archives and its selected items' sizes
    // are added to m_totalBytes; null when it could not be opened (the error is recorded).
    bool OpenBootstrapperArchives();
    bool OpenDiskArchives();
    ArchiveInfo* OpenArchiveFromFile(const std::u16string& path);
    ArchiveInfo* OpenArchiveFromMemory(const uint8_t* data, size_t size);
    ArchiveInfo* OpenArchive(std::shared_ptr<archive::InStream> stream);
    // False, with the error recorded, when an opened archive holds a link entry.
    bool AcceptArchiveEntries(const ArchiveInfo& archive);
    const std::vector<std::unique_ptr<ArchiveInfo>>& GetArchives() const { return m_archives; }
    uint64_t GetTotalBytes() const { return m_totalBytes; }
    uint64_t GetExtractedBytes() const { return m_extractedBytes; }

    // Discs: Installer.DiscCount above 1; the source drive's volume name is the label (in any
    // letter case).
    bool IsMultiDiscInstall() const;
    bool IsDiscInserted(const std::u16string& label) const;
    bool IsSourceOnOpticalDrive() const;
    // The drives the source and install folders lie on; tests put in others.
    void SetDrives(std::shared_ptr<os::Drives> drives);

    // Extraction. ExtractArchive lists an archive, extracts the selected items and sets the
    // archive's success flag; IsExtractionAborted is true once a cancel is pending or any
    // archive failed, which stops every running extraction at its next progress call.
    bool ExtractArchive(ArchiveInfo& archive);
    bool IsExtractionAborted() const;
    // A worker thread's loop: archives from the completion port until an empty packet.
    void RunExtractionWorker();
    // How many workers the last ExtractArchivesInParallel started.
    uint32_t GetLastWorkerCount() const { return m_lastWorkerCount; }

    // The launcher's region for the installer's language: from the time zone.
    std::string GetPatcherRegion() const;
    // "europe" when the standard time zone lies from UTC-2 to UTC+7 (whole hours toward zero),
    // else "us".
    static std::string GetRegionFromTimeZone();

protected:
    // The step seam. Each step reports failure itself (error location and ERR line) before
    // returning false.
    //
    // Prepare: the rollback log that records what the install creates.
    virtual bool CreateRollbackLog();
    // Prepare: the file selection of the bundle sections.
    virtual bool ReadBundles();
    // Prepare: the install folder (into the rollback log), its permissions and its registry
    // values.
    virtual bool CreateInstallDirectory();
    // Extract: true when the source folder is on a CD-ROM or removable drive, so the
    // configured disc count applies; otherwise a single disc is installed.
    virtual bool IsSourceOnRemovableDrive();
    // Extract, discs 2 and later: prompts for disc n and waits until it is inserted (polling
    // the channel for a cancel).
    virtual bool WaitForDisc(int disc);
    // Extract: opens the current disc's archives and counts their bytes into m_totalBytes.
    virtual bool OpenArchives();
    // Extract: the number of archives OpenArchives opened.
    virtual size_t GetOpenArchiveCount() const;
    // Extract: enough free room for what is left to extract.
    virtual bool CheckDiskSpace();
    // Extract: the open archives on worker threads, reporting through AddExtractedBytes.
    virtual bool ExtractArchivesInParallel();
    // Complete: the patcher's first settings; the flow ignores the result.
    virtual bool CreateConfigurationFiles();
    // Complete (not in modes 3 and 5): start-menu and desktop entries.
    virtual bool CreateStartMenuEntries();
    virtual bool CreateDesktopEntries();
    // Complete: the uninstall record; the installation is committed right after it.
    virtual bool CreateUninstallEntry();
    // Complete, after the commit: the runtime redistributables; the flow ignores the result.
    virtual bool InstallRedistributables();
    // After a failure or cancellation of a new installation: removes what the rollback log
    // recorded (values, keys, access rules, files and folders, then the replaced files come
    // back). Every record is tried; failures are warnings.
    virtual void Rollback();

    // The processors extraction may use; tests put in another count.
    virtual uint32_t GetProcessorCount() const;
    // Creates (or empties) an extracted file for writing; null with the error number when it
    // cannot. Tests put in files that fail as a full disk does.
    virtual std::unique_ptr<archive::OutStream> CreateOutputFile(const std::u16string& path, int& error);

    // The time now; tests put in another.
    virtual std::chrono::system_clock::time_point Now() const;
    // The installer's own folder, where redistributables are looked for: the current folder,
    // which the start-up sets to the executable's folder.
    virtual std::u16string GetInstallerFolder() const;

    // Steps' parts.
    // Gives the installing user read, write and execute on the folder and what it will hold;
    // the old rules go into the rollback log. Failures are warnings.
    bool SetInstallDirectoryPermissions(const std::u16string& path);
    // Creates the key (and the keys above it) and writes one value, recording what did not
    // exist. A failure records 5162 (key) or 5163 (value) and logs at ERR.
    virtual bool WriteRegistryValue(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name,
                                    const void* data, uint32_t type, uint32_t size);
    // Text as UTF-16 with its terminator (type 1); a u32 (type 4).
    bool WriteRegistryString(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name,
                             const std::u16string& text);
    bool WriteRegistryDword(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name,
                            uint32_t value);
    void RecordCreatedRegistryKeys(RegistryRoot root, const std::vector<std::u16string>& keyPaths);
    void RecordCreatedRegistryValue(RegistryRoot root, const std::u16string& keyPath, const std::u16string& name);
    // The persistent store of a root (HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE have one, in the
    // installing user's configuration folder); false for the others.
    bool OpenRegistryRoot(RegistryRoot root, os::KeyStore& store) const;

    bool CreateStartMenuShortcut(const std::u16string& name, const std::u16string& target, const std::u16string& icon);
    bool CreateStartMenuInternetShortcut(const std::u16string& name, const std::string& address);
    bool CreateDesktopShortcut(const std::u16string& name, const std::u16string& target, const std::u16string& icon);
    // A menu or desktop entry (.desktop file) that starts the target; its folders and the file
    // go into the rollback log and to the installing user.
    bool CreateShortcut(const std::u16string& file, const std::u16string& target, const std::u16string& icon);
    // A menu entry that opens a web address.
    bool CreateInternetShortcut(const std::u16string& file, const std::string& address);

    // "veskpatch.cfg" in the installing user's settings folder; 5160 or 5161 on failure.
    bool WritePatcherConfig();
    // Starts the program elevated and waits for it while polling the window (a cancel ends the
    // wait); true when it was started.
    bool RunRedistributable(const std::u16string& program, const std::u16string& arguments, const std::u16string& name);

    // At the start of every run: the copies that MoveAside made in an earlier run that never
    // reached its commit or its rollback (it was killed, or the machine went off), in the
    // install folder and the menu and desktop folders. The oldest copy of each file (the
    // player's) is put back, over whatever stands in its place when that is a file; the newer
    // copies are removed. A copy whose file is not known, or that cannot be put back, is kept.
    void RemoveEarlierReplacedFiles();
    void RollbackRegistry();
    void RollbackRegistryValue(const RollbackRegistryValueInfo& record);
    void RollbackRegistryKey(const RollbackRegistryKeyInfo& record);
    void RollbackPermissions();
    void RollbackFiles();
    void RollbackReplacedFiles();

    // Bundle sections by name.
    std::map<std::string, BundleInfo> m_bundles;
    // The current disc's archives (addresses stay put while workers hold them).
    std::vector<std::unique_ptr<ArchiveInfo>> m_archives;
    // Hands archives to the extraction workers; exists while they run.
    std::unique_ptr<os::CompletionPort> m_completionPort;
    std::shared_ptr<os::Drives> m_drives;
    uint32_t m_lastWorkerCount = 0;

    // Guards m_extractedBytes and m_currentFile; taken before the send lock.
    CriticalSection m_progressLock;
    // Size of everything to extract and the bytes reported extracted so far.
    uint64_t m_totalBytes = 0;
    uint64_t m_extractedBytes = 0;
    // The item the status text names.
    std::u16string m_currentFile;

private:
    // Records a failure's location and code in the installed logger (which sends it to the
    // window).
    static void RecordError(int32_t location, int32_t code);
    // An error of a kind the window explains itself (access denied, sharing violation, disk
    // space): sent with its kind and payload by the copy's logger, recorded as any other by
    // another logger.
    static void ReportErrorOfKind(int32_t location, int32_t code, uint32_t kind, const MessageWriter& payload);
    static void ReportErrorOfKind(int32_t location, int32_t code, uint32_t kind);
    // An archive's name for log texts in UTF-8.
    static std::string ArchiveName(const ArchiveInfo& archive);
    // Per-user items created for another user (the copy runs as root for the one who started
    // it) are given to that user.
    void GiveToUser(const std::vector<std::u16string>& paths) const;
    // The game's name in a translation context ("Shortcuts", "AddRemovePrograms").
    std::u16string TranslatedGameName(const char* context) const;
    // The game's shortcut target and icon: the game executable, or the Internet shortcut file
    // with the game executable as icon.
    void GetGameShortcutTarget(std::u16string& target, std::u16string& icon) const;
    // The folder of the menu entries: the programs folder, Installer.StartMenuPath, game name.
    std::u16string StartMenuFolder() const;
    // The install folder as an absolute path without a trailing "/".
    std::u16string InstallFolder() const;
    // An empty Installer.UninstallKey is a configuration error (5162, code 0).
    bool CheckUninstallKey();
    // The folders of a menu or desktop entry, into the rollback log and to the user; false with
    // the error number when they cannot be made (or there is no such folder at all).
    bool CreateEntryFolder(const std::u16string& file, int& error);
    // Writes an entry file (an existing one moved aside first in a new installation), records
    // it and gives it to the user; 0 or the error number.
    int WriteEntryFile(const std::u16string& file, const std::string& content, uint32_t mode);
    // A redistributable's program as a canonical path inside the installer's folder; empty
    // with the reason in `problem` when it is not acceptable.
    std::string ResolveRedistributable(const std::u16string& program, std::string& problem) const;
    // True while the flow may go on: the last step succeeded and no cancel is pending.
    bool MayContinue(bool result) const { return result && !IsCancelRequested(); }
    // Sends a record the window must see: waits for room while the window is there.
    bool SendWaitingForRoom(const void* data, uint32_t length);

    const ConfigFile& m_config;
    const InstallerLanguage m_language;
    const os::UserAccount m_user;
    std::u16string m_affiliateId;
    std::u16string m_webId;
    std::unique_ptr<RollbackLog> m_rollbackLog;
    std::unique_ptr<SharedMemoryChannel> m_channel;
    // Held around every send and the poll that follows it; re-entrant, because handling a
    // cancel inside a send logs a line, which sends again on the same thread.
    CriticalSection m_sendLock;
    // Where records from the window arrive; used under the send lock.
    std::vector<uint8_t> m_receiveBuffer;
    std::u16string m_installDirectory;
    std::u16string m_sourcePath;
    std::u16string m_bootstrapperFile;
    int32_t m_bootstrapperResourceId = 0;
    InstallMode m_installMode = kNewInstallation;
    bool m_committed = false;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<uint32_t> m_recordsWaitedForRoom{0};
};

}  // namespace ZEL
