#pragma once
// Brings a classic installation up to date from a patch server through a fixed sequence of
// steps chosen by bit flags: resume an interrupted application, create folders, find the
// target version, load manifests (recovering a lost local one), check disk space, download
// and verify, decompress, load the patch, move files aside, apply, clean up and verify.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cinder/types/PatchResultInfo.h"
#include "zelstl/string.h"
#include "zelstl/vector.h"

namespace ZEL {

class Downloader;
class Manifest;
class Patcher;
class PatchingDirectorCallbacks;
class PatchVersionCallback;
struct PatchDepotConfig;

class PatchingDirector {
public:
    // Step bits, in the order Run takes them.
    enum Step : uint32_t {
        kResume = 0x1,
        kCreateFolders = 0x2,
        kGetRemoteVersion = 0x4,
        kLoadRemoteManifest = 0x8,
        kGetDownloadManifest = 0x10,
        kLoadLocalManifest = 0x20,
        kVerifyExistingFiles = 0x40,
        kCheckDiskSpace = 0x80,
        kCheckLatest = 0x100,
        kDownloadFiles = 0x200,
        kDecompressFiles = 0x400,
        kLoadPatches = 0x800,
        kCleanOldFiles = 0x1000,
        kApplyBundle = 0x2000,
        kRemoveApplyFolder = 0x4000,
        kRemoveOldFolder = 0x8000,
        kRemoveDownloadFolder = 0x10000,
        kVerifyResult = 0x20000,
        kAllSteps = 0xFFFFFFFFu
    };

    // Result codes of a run.
    enum ResultCode : int32_t {
        kResultNone = 0,
        kResultPatched = 10,
        kResultCurrent = 11,
        kResultFailed = 100,
        kResultDiskSpace = 101,
        kResultNoBaseVersion = 102,
        kResultVersions = 103,
        kResultDownload = 104,
        kResultDownloadMismatch = 105,
        kResultApply = 106,
        kResultRemoteManifest = 107,
        kResultInstallMismatch = 108,
        kResultMove = 109,
        kResultCancelled = 110,  // cancelled by the launcher (a worker's or a streaming run)
        kResultLoadPatch = 111,
        kResultHostNotResolved = 112,
        kResultConnectFailed = 113,
        kResultNotFound = 114,
        kResultRecovery = 115,
        kResultCreateFolder = 116,
        kResultDownloadManifest = 117,
        kResultNoVersion = 118,
        kResultVerify = 119,
        kResultDownloadOther = 120,
        kResultBadRange = 121,
        kResultReceive = 122,
        kResultTimedOut = 123,
        kResultForbidden = 124,
        kResultDecompress = 125
    };

    // Paths hold at most this many characters.
    static constexpr uint32_t kMaxPath = 1023;

    explicit PatchingDirector(PatchingDirectorCallbacks* callbacks);
    virtual ~PatchingDirector();
    PatchingDirector(const PatchingDirector&) = delete;
    PatchingDirector& operator=(const PatchingDirector&) = delete;

    void Reset();

    // Folders and names.
    void SetRemoteUrl(const char* url);
    void SetApplyDir(const char* folder);
    void SetAssetDir(const char* folder);
    void SetLocalDir(const char* folder);
    void SetManifestName(const char* name);
    void SetDownloadDir(const char* folder);
    void SetVersion(const char* name);
    void SetRemoveVersionFolder(const char* folder);
    const char* GetRemoveVersionFolder() const;
    void SetVersionsName(const char* name);
    void SetOldDir(const char* folder);
    void SetDownloadType(int32_t type) { m_downloadType = type; }

    // Settings handed to every downloader.
    void SetAuthStrings(const char* first, const char* second);
    void SetProxy(const char* proxy);
    void SetNoProxy(const char* noProxy);
    void SetCookie(const char* cookie);
    void SetMaxDownloadSpeed(int32_t kibPerSecond);
    void SetAllowP2P(bool allow) { m_allowP2P = allow; }
    void SetRecoveryMode(int32_t mode) { m_recoveryMode = mode; }
    void SetFullRepair(bool fullRepair) { m_fullRepair = fullRepair; }
    bool IsFullRepair() const { return m_fullRepair; }
    void SetRecoveryAllowed(bool allowed) { m_recoveryAllowed = allowed; }
    void SetVerifySsl(bool verify) { m_verifySsl = verify; }
    void SetHostList(const zel::vector<zel::string>& hosts) { m_hosts = hosts; }
    Patcher& GetPatcher() { return *m_patcher; }

    const char* GetVersion() const { return m_versionName.c_str(); }
    const char* GetAuthString1() const { return m_auth1.c_str(); }
    const char* GetAuthString2() const { return m_auth2.c_str(); }
    const char* GetCookie() const { return m_cookie.c_str(); }
    const char* GetProxy() const { return m_proxy.c_str(); }
    const char* GetNoProxy() const { return m_noProxy.c_str(); }
    const char* GetOldDir() const { return m_oldDir.c_str(); }
    int32_t GetMaxDownloadSpeed() const { return m_maxDownloadSpeed; }
    bool GetAllowP2P() const { return m_allowP2P; }
    const zel::vector<zel::string>& GetStringList() const { return m_hosts; }
    const char* GetLocalDir() const { return m_localDir.c_str(); }
    const char* GetAssetDir() const { return m_assetDir.c_str(); }
    const char* GetDownloadDir() const { return m_downloadDir.c_str(); }
    const char* GetVersionDownloadDir() const { return m_versionDownloadDir.c_str(); }
    const char* GetApplyDir() const { return m_applyDir.c_str(); }
    const char* GetRemoteUrl() const { return m_remoteUrl.c_str(); }
    const char* GetLocalManifestPath() const { return m_localManifestPath.c_str(); }
    const char* GetVersionsName() const { return m_versionsName.c_str(); }
    int32_t GetDownloadType() const { return m_downloadType; }
    bool IsResumed() const { return m_resumed; }
    uint32_t GetStepsRun() const { return m_stepsRun; }
    const PatchResultInfo& GetResult() const { return m_result; }
    PatchingDirectorCallbacks* GetCallbacks() const { return m_callbacks; }

    void SetStepEnabled(uint32_t bit, bool enabled);
    bool IsStepEnabled(uint32_t bit) const { return (m_stepMask & bit) != 0; }

    // Runs the enabled steps. True is not enough to call a run successful: the result code
    // tells (10 patched, 11 already current; 100 and above failed, 102 included).
    bool Run();
    bool RunStep(uint32_t bit);
    bool RunStepIfEnabled(uint32_t bit);

    // Fetches the versions file; lines go to the receiver or, without one, to the callbacks.
    bool DownloadRemoteVersions(PatchVersionCallback* receiver);

    // The folders a step may write, move or remove files in.
    enum Folder : uint32_t {
        kFolderLocal = 0x1,
        kFolderOld = 0x2,
        kFolderApply = 0x4,
        kFolderDownload = 0x8,
        kAllFolders = 0xF
    };
    static uint32_t FoldersWrittenBy(uint32_t step);
    // The written folders (a mask of Folder bits) are usable: each is absolute, not a root,
    // without "." or "..", and apart from every other folder that is set. Reports the first
    // problem as an error line.
    bool CheckFolders(uint32_t written);

protected:
    // Free bytes for the installation folder; UINT64_MAX when unknown.
    virtual uint64_t QueryFreeDiskSpace(const char* folder);

private:
    // Steps.
    bool Resume();
    bool CreateFolders();
    bool GetRemoteVersion();
    bool LoadLocalManifest();
    bool StartRecovery();
    bool VerifyExistingFiles();
    bool CheckLatest();
    bool LoadRemoteManifest();
    bool GetDownloadManifest();
    bool CheckDiskSpace();
    bool DownloadFiles();
    // DownloadFiles' parts: one pass of the downloader over the patch and repair files (adding
    // its figures to the result), and the check of what is in the folder then (its errors
    // reported only for the last attempt).
    bool FetchDownloads(bool firstAttempt);
    bool VerifyDownloads(bool lastAttempt);
    bool DecompressFiles();
    bool LoadPatches();
    bool CleanOldFiles();
    bool ApplyBundle();
    bool RemoveFolderStep(const zel::string& folder);
    bool VerifyResult();

    bool FallbackFromPatch(bool* again);
    void DeleteDamagedFiles(const Manifest& failures);
    void ChooseRecovery();
    std::unique_ptr<Downloader> CreateDownloader(int32_t type);
    PatchResultInfo ResultFromDownloader(Downloader& downloader, int32_t defaultCode);
    void TakeDownloaderResult(Downloader& downloader, int32_t defaultCode);
    void SetFailureCode(int32_t code);
    bool HasFailureCode() const;
    bool FetchFile(const char* url, const char* localPath, bool resume, std::unique_ptr<Downloader>& downloader);
    zel::string LocalPathOf(const char* serverPath) const;
    // The address as requested: the part after the patch server's address percent-encoded.
    zel::string ServerUrl(const char* address) const;
    std::vector<std::string> ExcludedFolders() const;
    void ComputeLocalManifestPath();
    void ComputeVersionDownloadDir();
    bool WriteResumeInfo();
    void DeleteResumeInfo();
    zel::string ResumeInfoPath() const;

    zel::string m_localDir;
    zel::string m_assetDir;
    zel::string m_downloadDir;
    zel::string m_versionDownloadDir;
    zel::string m_applyDir;
    zel::string m_remoteUrl;
    zel::string m_versionName;
    zel::string m_oldDir;
    int32_t m_downloadType = 0;
    zel::string m_manifestName;
    zel::string m_localManifestPath;
    zel::string m_downloadManifestPath;
    zel::string m_auth1;
    zel::string m_auth2;
    zel::string m_cookie;
    zel::string m_versionsName;
    zel::string m_proxy;
    zel::string m_noProxy;
    zel::vector<zel::string> m_hosts;
    bool m_resumed = false;
    bool m_patchNeeded = false;
    bool m_filesMoved = false;
    bool m_stop = false;
    bool m_repairNeeded = false;
    bool m_fullRepair = false;
    bool m_recoveryAllowed = true;
    bool m_verifySsl = true;
    int32_t m_maxDownloadSpeed = 0;
    bool m_allowP2P = false;
    int32_t m_recoveryMode = 1;
    uint32_t m_stepMask = kAllSteps;
    uint32_t m_stepsRun = 0;
    PatchResultInfo m_result;
    std::unique_ptr<Patcher> m_patcher;
    PatchingDirectorCallbacks* m_callbacks;
    Downloader* m_activeDownloader = nullptr;
};

// Configures a director from a depot record.
void ConfigurePatchingDirector(const PatchDepotConfig& depot, PatchingDirector& director);

}  // namespace ZEL
