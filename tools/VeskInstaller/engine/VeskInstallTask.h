#pragma once
// The installer's engine, run by the elevated copy of veskinstall on its main thread: it
// connects to the window's channel, takes the install options, runs the install flow (prepare,
// extract disc by disc, complete), rolls a new installation back when it fails or is
// cancelled, and reports progress, status texts, disc prompts, errors, log lines and its final
// result to the window as channel records.
//
// The flow calls its steps through one seam: the virtual step members below. A step that is
// not built yet logs that at ERR and fails (or, where the flow ignores the result, only logs),
// so a run stops there with the finish record "failed". The issue that builds a step replaces
// its body in VeskInstallTaskSteps.cpp; tests script steps by overriding them in a subclass.
#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VeskInstaller/engine/CriticalSection.h"
#include "VeskInstaller/engine/InstallerLanguage.h"

class ConfigFile;

namespace ZEL {

class MessageReader;
class SharedMemoryChannel;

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

protected:
    // The step seam. Each step reports failure itself (error location and ERR line) before
    // returning false. Built by later issues; until then the bodies report that they are not
    // built.
    //
    // Prepare: the rollback log that records what the install creates.
    virtual bool CreateRollbackLog();
    // Prepare: the file selection of the bundle sections.
    virtual bool ReadBundles();
    // Prepare: the install folder (into the rollback log), its permissions and its registry
    // values.
    virtual bool CreateInstallDirectory();
    // Extract: true when the source folder is on a CD-ROM or removable drive, so the
    // configured disc count applies; otherwise a single disc is installed. Not built yet:
    // every source counts as a fixed disk.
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
    // recorded.
    virtual void Rollback();

    // Guards m_extractedBytes and m_currentFile; taken before the send lock.
    CriticalSection m_progressLock;
    // Size of everything to extract and the bytes reported extracted so far.
    uint64_t m_totalBytes = 0;
    uint64_t m_extractedBytes = 0;
    // The item the status text names.
    std::u16string m_currentFile;

private:
    // A step that is not built: logs that at ERR and fails.
    bool StepNotBuilt(const char* step);
    // True while the flow may go on: the last step succeeded and no cancel is pending.
    bool MayContinue(bool result) const { return result && !IsCancelRequested(); }
    // Sends a record the window must see: waits for room while the window is there.
    bool SendWaitingForRoom(const void* data, uint32_t length);

    const ConfigFile& m_config;
    const InstallerLanguage m_language;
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
