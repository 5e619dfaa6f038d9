#pragma once
// The file work of a patch run on one installation: names the files to fetch from the patch
// server, verifies the installation and the downloads against manifests, recovers a lost
// local manifest, decompresses downloads, loads the patch description, moves affected files
// aside (with rollback) and applies the patch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cinder/director/MoveLog.h"
#include "cinder/manifest/Manifest.h"
#include "cinder/patch/PatchSet.h"

namespace ZEL {

class DownloadListCallback;
class LogCallback;
class MoveFilesCallback;
class PatchProgressCallback;
class PatchVersionCallback;
class VerifyCallback;

class Patcher {
public:
    // What the patcher does with the installation.
    enum RepairMode : int {
        kNormal = 0,        // patch, and repair damaged files
        kFullRecovery = 1,  // every file of the target version is repaired
        kPatchFromZero = 2  // patch from version "0", no repairs
    };

    Patcher();

    // Names and server paths. The version folder is the version name unless one was set.
    void SetVersionName(const char* name) { m_versionName = name ? name : ""; }
    const char* GetVersionName() const { return m_versionName.c_str(); }
    void SetVersionFolder(const char* folder) { m_versionFolder = folder ? folder : ""; }
    const char* GetVersionFolder() const;
    void SetVersionsFileName(const char* name) { m_versionsFileName = name ? name : ""; }
    const char* GetVersionsFileName() const { return m_versionsFileName.c_str(); }

    void GetVersionsFilePath(const char* base, char* out, size_t size) const;
    void GetRemoteManifestPath(const char* base, char* out, size_t size) const;
    void GetDownloadManifestPath(char* out, size_t size) const;
    void GetRecoveryManifestPath(char* out, size_t size) const;
    void GetRecoveryFilePath(const char* file, char* out, size_t size) const;

    // Versions file: true when at least one line was delivered.
    bool ReadVersionsFile(const char* path, PatchVersionCallback* callback) const;

    bool LoadLocalManifest(const char* path);
    const char* GetLocalVersion() const { return m_localManifest.Version().c_str(); }
    uint64_t GetLargestLocalFileSize() const;
    bool LoadRemoteManifest(const char* path);
    const Manifest& GetRemoteManifest() const { return m_remoteManifest; }
    bool LoadDownloadManifest(const char* path);
    const Manifest& GetDownloadManifest() const { return m_downloadManifest; }
    uint64_t GetDownloadSize() const { return m_downloadManifest.SumSizes(); }
    const Manifest& GetRepairManifest() const { return m_repairManifest; }
    const Manifest& GetLocalManifest() const { return m_localManifest; }
    const Manifest& GetUnchangedManifest() const { return m_unchangedManifest; }
    const Manifest& GetPatchedManifest() const { return m_patchedManifest; }

    // Verification of a folder against a manifest. Mode 1 compares sizes only, any other
    // mode sizes and digests. failures (may be null) receives the missing and damaged files.
    bool VerifyLocalFiles(const char* folder, int mode, const std::vector<std::string>& excluded,
                          VerifyCallback* callback, Manifest* failures = nullptr);
    // As above, but every missing or damaged file becomes a repair.
    bool VerifyExistingFiles(const char* folder, int mode, const std::vector<std::string>& excluded,
                             VerifyCallback* callback);
    // The downloads against the download manifest. The files are compared in the form they were
    // downloaded in (a compressed file against its compressed size and digest); a file that does
    // not match is deleted so that the next run fetches it again.
    bool VerifyDownloadedFiles(const char* folder, int mode, const std::vector<std::string>& excluded,
                               VerifyCallback* callback);
    // The downloaded repair files (below the download folder) against their target digests;
    // a file that does not match is deleted.
    bool VerifyRepairFiles(const char* folder, VerifyCallback* callback);

    // Recovery of a lost local manifest.
    bool GenerateLocalManifest(const char* folder, const std::vector<std::string>& excluded, VerifyCallback* callback);
    bool FindClosestVersion(const char* recoveryManifestFile, Manifest& closest, uint64_t& overlap) const;
    bool DeleteInconsistentFiles(const char* manifestFile, const Manifest& closest, const char* folder,
                                 LogCallback* log);

    void SetFullRecovery();
    void SetPatchFromZero();
    bool IsRecovery() const { return m_repairMode != kNormal; }
    bool IsPatchFromZero() const { return m_repairMode == kPatchFromZero; }
    int GetRepairMode() const { return m_repairMode; }

    // Download lists.
    bool AddPatchFiles(DownloadListCallback& list) const;
    bool AddRepairFiles(DownloadListCallback& list);

    // Application.
    bool DecompressPatchFiles(const char* downloadFolder, PatchProgressCallback* progress) const;
    bool LoadPatches(const char* downloadFolder, PatchProgressCallback* progress);
    // Opens every downloaded bundle, so that one that cannot be used is found before any file
    // is moved; the first failure is reported by name and reason.
    bool CheckBundles(const char* downloadFolder, PatchProgressCallback* progress) const;
    bool ApplyPatches(const char* downloadFolder, const char* oldFolder, const char* installFolder,
                      PatchProgressCallback* progress);
    bool MoveFiles(const char* installFolder, const char* oldFolder, const char* applyFolder,
                   const char* downloadFolder, const char* manifestFile, MoveFilesCallback* callback);
    bool MoveRepairFiles(const char* installFolder, const char* oldFolder, const char* applyFolder,
                         const char* downloadFolder, const char* manifestFile, MoveFilesCallback* callback);
    static bool RemoveFolder(const char* folder);

    const MoveLog& GetMoveLog() const { return m_moveLog; }

private:
    const char* FromVersion() const;

    Manifest m_localManifest;
    Manifest m_downloadManifest;
    Manifest m_remoteManifest;
    Manifest m_repairManifest;
    Manifest m_unchangedManifest;
    Manifest m_patchedManifest;
    MoveLog m_moveLog;
    PatchSet m_loadedPatch;
    PatchSet m_effectivePatch;
    std::string m_versionName;
    std::string m_versionFolder;
    std::string m_versionsFileName;
    int m_repairMode;
    bool m_skipUnchanged;
};

// Decompresses one downloaded file in place: into "<path>.tmp", which then replaces the file.
// A file whose size already differs from the expected (compressed) size counts as done.
class CompressionCallback;
bool DecompressPatchFile(const char* path, uint64_t expectedSize, int compression, CompressionCallback* callback);

}  // namespace ZEL
