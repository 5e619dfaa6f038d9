/*
 * Drives one patch run over a set of manifests: local (what is installed), remote (the target),
 * download (the files to fetch), repair (local files that failed verification), unchanged and
 * patched. LoadPatches needs the download manifest and a settled repair manifest; it derives the
 * effective patch by removing repaired files and, optionally, unchanged ones. ApplyPatches
 * rebuilds files from the old folder into the install folder using the downloaded bundles.
 * MoveFiles, which relies on the loaded patch and the unchanged manifest, moves installed files
 * aside, writes the target manifest and installs repair downloads. A shared MoveLog lets a failure
 * restore every moved file.
 */
#include "cinder/director/Patcher.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cinder/bundle/BundleSet.h"
#include "cinder/codec/CompressionCallback.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/director/DummyMoveFilesCallback.h"
#include "cinder/director/LogCallback.h"
#include "cinder/director/MoveFilesCallback.h"
#include "cinder/director/PatchDecompressionCallback.h"
#include "cinder/director/PatchVersionCallback.h"
#include "cinder/manifest/VerifyCallback.h"
#include "cinder/net/DownloadListCallback.h"
#include "cinder/patch/PatchProgressCallback.h"
#include "cinder/util/FileOperations.h"
#include "cinder/util/StringPrintf.h"
#include "os/FileRename.h"

namespace ZEL {

namespace {

// vsnprintf cuts the text to size-1 characters and always terminates it. A null or zero-size
// buffer is left untouched.
void FormatInto(char* out, size_t size, const char* format, ...)
{
    if (!out || size == 0)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

// Opens, from the download folder, every bundle the download manifest lists (all but the
// patch description). The first bundle that does not open is reported and stops the walk.
bool OpenDownloadedBundles(BundleSet& bundles, const Manifest& downloads, const char* downloadFolder,
                           PatchProgressCallback* progress)
{
    bundles.SetDataFolder(downloadFolder);
    for (const auto& [path, entry] : downloads.GetEntries()) {
        // The ".patch" match is made anywhere in the path, the same test LoadPatches uses to pick
        // the description.
        if (path.find(".patch") != std::string::npos)
            continue;
        // Bundles are opened by bare file name relative to the data folder set above, because
        // downloads land in that folder without their server subfolders.
        if (!bundles.OpenBundle(FileNamePart(path))) {
            if (progress) {
                progress->ErrorLine(FormatLine("Failed to load bundle '%s'", path.c_str()).c_str());
                progress->ErrorLine(FormatLine("\tBundle '%s': %s", path.c_str(), bundles.LastError().c_str()).c_str());
            }
            return false;
        }
    }
    return true;
}

// Reads one line of at most 1023 characters, cut at its first carriage return or line feed.
bool ReadLine(FILE* file, std::string& line)
{
    char buffer[1024];
    if (!std::fgets(buffer, sizeof buffer, file))
        return false;
    size_t length = std::strcspn(buffer, "\r\n");
    // The line counts as complete when a CR or LF was found. For example, "abc\r\n" gives length 3
    // against strlen 5.
    bool complete = length < std::strlen(buffer);
    line.assign(buffer, length);
    // A line longer than the buffer: the rest of it is dropped.
    if (!complete && std::strlen(buffer) == sizeof buffer - 1) {
        int c;
        while ((c = std::fgetc(file)) != EOF && c != '\n') {
        }
    }
    return true;
}

// The path without its last component; AddRepairFiles passes it as each repair download's target
// folder.
std::string FolderOf(const std::string& path)
{
    std::string folder = path;
    StripLastComponent(folder);
    return folder;
}

}  // namespace

Patcher::Patcher() : m_versionsFileName("versions.txt"), m_repairMode(kNormal), m_skipUnchanged(true)
{
}

const char* Patcher::GetVersionFolder() const
{
    // Without an explicit folder, files are looked up under the version name itself.
    return m_versionFolder.empty() ? m_versionName.c_str() : m_versionFolder.c_str();
}

const char* Patcher::FromVersion() const
{
    // Repair modes fetch the download list built against version "0" rather than the installed
    // version.
    return m_repairMode == kNormal ? GetLocalVersion() : "0";
}

void Patcher::GetVersionsFilePath(const char* base, char* out, size_t size) const
{
    FormatInto(out, size, "%s/%s", base, m_versionsFileName.c_str());
}

void Patcher::GetRemoteManifestPath(const char* base, char* out, size_t size) const
{
    FormatInto(out, size, "%s/%s/%s.manifest", base, GetVersionFolder(), m_versionName.c_str());
}

void Patcher::GetDownloadManifestPath(char* out, size_t size) const
{
    // With local version 12, version name 15 and no folder set, this gives
    // "15/download.12-15.txt", or "15/download.0-15.txt" in a repair mode.
    FormatInto(out, size, "%s/download.%s-%s.txt", GetVersionFolder(), FromVersion(), m_versionName.c_str());
}

void Patcher::GetRecoveryManifestPath(char* out, size_t size) const
{
    FormatInto(out, size, "%s/recovery/recovery.manifest", GetVersionFolder());
}

void Patcher::GetRecoveryFilePath(const char* file, char* out, size_t size) const
{
    FormatInto(out, size, "%s/recovery/%s", GetVersionFolder(), file);
}

bool Patcher::ReadVersionsFile(const char* path, PatchVersionCallback* callback) const
{
    FILE* file = OpenFileUtf8(path, "rb");
    if (!file)
        return false;
    bool delivered = false;
    std::string line;
    while (ReadLine(file, line)) {
        std::string fields[4];
        int count = 0;
        size_t start = 0;
        // Splits on '|', keeping at most four fields; a fifth and later fields are ignored.
        while (count < 4 && start <= line.size()) {
            size_t end = line.find('|', start);
            if (end == std::string::npos)
                end = line.size();
            // Empty fields are dropped rather than kept, so "1||2|3" yields the three fields 1, 2
            // and 3.
            if (end > start)
                fields[count++] = line.substr(start, end - start);
            start = end + 1;
        }
        if (count < 3)
            continue;
        // With three fields the first is repeated, so "a|b|c" is delivered as a, a, b, c. Lines
        // with fewer than three fields were skipped above.
        if (count == 3) {
            fields[3] = fields[2];
            fields[2] = fields[1];
            fields[1] = fields[0];
        }
        if (callback)
            callback->OnVersion(fields[0].c_str(), fields[1].c_str(), fields[2].c_str(), fields[3].c_str());
        // The result is true when any line qualified, even with a null callback.
        delivered = true;
    }
    std::fclose(file);
    return delivered;
}

bool Patcher::LoadLocalManifest(const char* path)
{
    // Loading a local manifest returns the run to normal mode. The manifest is replaced even when
    // loading fails.
    m_repairMode = kNormal;
    Manifest manifest;
    bool ok = LoadManifest(manifest, path);
    m_localManifest = std::move(manifest);
    return ok;
}

uint64_t Patcher::GetLargestLocalFileSize() const
{
    // Zero for an empty manifest.
    uint64_t largest = 0;
    for (const auto& [path, entry] : m_localManifest.GetEntries())
        if (entry.size > largest)
            largest = entry.size;
    return largest;
}

bool Patcher::LoadRemoteManifest(const char* path)
{
    Manifest manifest;
    bool ok = LoadManifest(manifest, path);
    m_remoteManifest = std::move(manifest);
    return ok;
}

bool Patcher::LoadDownloadManifest(const char* path)
{
    Manifest manifest;
    bool ok = LoadManifest(manifest, path);
    m_downloadManifest = std::move(manifest);
    return ok;
}

bool Patcher::VerifyLocalFiles(const char* folder, int mode, const std::vector<std::string>& excluded,
                               VerifyCallback* callback, Manifest* failures)
{
    return VerifyDirectory(m_localManifest, folder, mode, excluded, callback, failures);
}

bool Patcher::VerifyExistingFiles(const char* folder, int mode, const std::vector<std::string>& excluded,
                                  VerifyCallback* callback)
{
    // The repair list is cleared first, so only this verification's failures become repairs.
    m_repairManifest = Manifest();
    return VerifyDirectory(m_localManifest, folder, mode, excluded, callback, &m_repairManifest);
}

bool Patcher::VerifyDownloadedFiles(const char* folder, int mode, const std::vector<std::string>& excluded,
                                    VerifyCallback* callback)
{
    // The files lie on disk as they were downloaded: compare them with the stored form the
    // manifest describes (its size and digest), not with its compression marker, which a
    // listing of the folder never carries.
    Manifest reference;
    reference.SetVersion(m_downloadManifest.Version());
    for (const auto& [path, entry] : m_downloadManifest.GetEntries()) {
        ManifestEntry copy = entry;
        copy.compression = 0;
        // Downloads land under their file name, whatever folder the server keeps them in.
        copy.path = FileNamePart(path);
        reference.InsertCopy(copy);
    }
    Manifest failures;
    bool ok = VerifyDirectory(reference, folder, mode, excluded, callback, &failures);
    // Files that fail are deleted from the download folder; the verify result is still returned.
    for (const auto& [path, entry] : failures.GetEntries())
        DeleteFile(JoinPath(folder, path));
    return ok;
}

bool Patcher::VerifyRepairFiles(const char* folder, VerifyCallback* callback)
{
    // With nothing to repair this succeeds without touching the disk.
    if (m_repairManifest.GetEntries().empty())
        return true;
    Manifest failures;
    bool ok = VerifyDirectory(m_repairManifest, folder, 2, {}, callback, &failures);
    // Repair downloads that fail verification are deleted, as in VerifyDownloadedFiles.
    for (const auto& [path, entry] : failures.GetEntries())
        DeleteFile(JoinPath(folder, path));
    return ok;
}

bool Patcher::GenerateLocalManifest(const char* folder, const std::vector<std::string>& excluded,
                                    VerifyCallback* callback)
{
    Manifest manifest;
    // The manifest is built from what is on disk under folder and replaces the local manifest even
    // on failure.
    manifest.SetBaseFolder(folder);
    bool ok = GenerateManifest(manifest, "", false, excluded, callback);
    m_localManifest = std::move(manifest);
    return ok;
}

bool Patcher::FindClosestVersion(const char* recoveryManifestFile, Manifest& closest, uint64_t& overlap) const
{
    std::list<Manifest> candidates;
    if (!ReadManifestList(recoveryManifestFile, candidates))
        return false;
    const Manifest* best = nullptr;
    uint64_t bestOverlap = 0;
    for (const Manifest& candidate : candidates) {
        uint64_t size = Manifest::OverlapSize(candidate, m_localManifest);
        // Only a strictly larger overlap wins, so ties keep the earlier candidate. For example,
        // overlaps 0, 40 and 40 pick the second. If every overlap is 0, the result is false.
        if (size > bestOverlap) {
            best = &candidate;
            bestOverlap = size;
        }
    }
    if (!best)
        return false;
    closest = *best;
    overlap = bestOverlap;
    return true;
}

bool Patcher::DeleteInconsistentFiles(const char* manifestFile, const Manifest& closest, const char* folder,
                                      LogCallback* log)
{
    bool ok = true;
    for (const auto& [path, entry] : closest.GetEntries()) {
        const ManifestEntry* local = m_localManifest.Find(path);
        // Files absent from the local manifest, or identical to the closest version's entry, are
        // left alone.
        if (!local || *local == entry)
            continue;
        std::string file = JoinPath(folder, path);
        if (!PathExists(file))
            continue;
        if (log)
            log->Log(FormatLine("\tDeleting inconsistent file %s", path.c_str()).c_str());
        if (!DeleteFile(file)) {
            ok = false;
            if (log)
                log->Error(FormatLine("\tFailed to delete inconsistent file %s", path.c_str()).c_str());
        }
    }
    // The closest version is saved as the manifest only when every deletion succeeded.
    if (ok)
        ok = SaveManifest(closest, manifestFile);
    return ok;
}

void Patcher::SetFullRecovery()
{
    m_repairMode = kFullRecovery;
    // Every target file becomes a repair, and nothing counts as unchanged.
    m_repairManifest = m_remoteManifest;
    m_unchangedManifest = Manifest();
}

void Patcher::SetPatchFromZero()
{
    m_repairMode = kPatchFromZero;
    // No repairs; FromVersion now reports "0".
    m_repairManifest = Manifest();
}

bool Patcher::AddPatchFiles(DownloadListCallback& list) const
{
    for (const auto& [path, entry] : m_downloadManifest.GetEntries()) {
        std::string remote = FormatLine("%s/%s", GetVersionFolder(), path.c_str());
        // Patch files have no local target folder; each one is checked against its manifest size
        // and digest.
        list.AddFile(remote.c_str(), entry.size, nullptr, entry.digest.data());
    }
    return true;
}

bool Patcher::AddRepairFiles(DownloadListCallback& list)
{
    if (m_repairMode == kFullRecovery) {
        // A full recovery fetches every target file.
        m_repairManifest = m_remoteManifest;
    } else {
        Manifest repairs;
        repairs.SetVersion(m_remoteManifest.Version());
        // Otherwise each failed file is replaced by the target manifest's entry, so the target
        // size and digest are used. Files the target no longer has are dropped.
        for (const auto& [path, entry] : m_repairManifest.GetEntries())
            if (const ManifestEntry* target = m_remoteManifest.Find(path))
                repairs.InsertCopy(*target);
        m_repairManifest = std::move(repairs);
    }
    for (const auto& [path, entry] : m_repairManifest.GetEntries()) {
        char remote[1024];
        // Repairs are fetched from the version's recovery folder, keyed by their relative path.
        GetRecoveryFilePath(path.c_str(), remote, sizeof remote);
        std::string folder = FolderOf(path);
        list.AddFile(remote, entry.size, folder.c_str(), entry.digest.data());
    }
    return true;
}

bool DecompressPatchFile(const char* path, uint64_t expectedSize, int compression, CompressionCallback* callback)
{
    std::string temporary = FormatLine("%s.tmp", path);
    if (callback)
        callback->LogLine(FormatLine("\tDecompressing '%s' to '%s'\n", path, temporary.c_str()).c_str());
    FILE* input = OpenFileUtf8(path, "rb");
    if (!input)
        return false;
    int64_t size = GetFileSize(path);
    // A size that differs from the stored (compressed) size is taken as a file already
    // decompressed, so reruns skip it and succeed.
    if (size < 0 || static_cast<uint64_t>(size) != expectedSize) {
        std::fclose(input);
        if (callback)
            callback->LogLine(
                FormatLine("\tSkipping decompression for '%s' because it's already uncompressed.\n", path).c_str());
        return true;
    }
    FILE* output = OpenFileUtf8(temporary, "wb");
    if (!output) {
        std::fclose(input);
        return false;
    }
    // Compression value 1 selects LZMA2 decompression. Any other value fails and the temporary
    // file is removed.
    bool ok = compression == 1 && Lzma2DecompressFile(input, output, callback);
    std::fclose(input);
    // Closing the output is checked because buffered write errors can surface only at close.
    if (std::fclose(output) != 0)
        ok = false;
    if (!ok) {
        DeleteFile(temporary);
        return false;
    }
    // The original must be deleted first, because the no-replace rename cannot overwrite it.
    if (!DeleteFile(path))
        return false;
    return os::RenameNoReplace(ToNativePath(temporary).c_str(), ToNativePath(path).c_str()) == 0;
}

bool Patcher::DecompressPatchFiles(const char* downloadFolder, PatchProgressCallback* progress) const
{
    // The first pass totals only the files still at their stored size, so the overall total
    // matches what the second pass will decompress. For example, entries of 100 and 50 with the
    // second already expanded total 100.
    uint64_t total = 0;
    for (const auto& [path, entry] : m_downloadManifest.GetEntries()) {
        if (entry.compression == 0)
            continue;
        std::string file = JoinPath(downloadFolder, FileNamePart(path));
        int64_t size = GetFileSize(file);
        if (size >= 0 && static_cast<uint64_t>(size) == entry.size)
            total += entry.size;
    }
    if (progress)
        progress->Begin(total);
    for (const auto& [path, entry] : m_downloadManifest.GetEntries()) {
        if (entry.compression == 0)
            continue;
        std::string file = JoinPath(downloadFolder, FileNamePart(path));
        // A fresh callback per file keeps each file's own total.
        PatchDecompressionCallback callback(file.c_str(), progress);
        if (!DecompressPatchFile(file.c_str(), entry.size, entry.compression, &callback)) {
            if (progress)
                progress->ErrorLine(FormatLine("\tUnable to decompress patch file '%s'\n", file.c_str()).c_str());
            return false;
        }
    }
    return true;
}

bool Patcher::LoadPatches(const char* downloadFolder, PatchProgressCallback* progress)
{
    std::string descriptionPath;
    for (const auto& [path, entry] : m_downloadManifest.GetEntries()) {
        if (path.find(".patch") != std::string::npos) {
            descriptionPath = path;
            break;
        }
    }
    if (descriptionPath.empty())
        return false;
    std::string file = JoinPath(downloadFolder, FileNamePart(descriptionPath));
    // Loading into a local set keeps the previous patch state intact if loading fails.
    PatchSet loaded;
    if (!loaded.Load(file)) {
        if (progress) {
            progress->ErrorLine(FormatLine("\tUnable to load patch '%s'\n", file.c_str()).c_str());
            progress->ErrorLine(
                FormatLine("\tPatch description '%s' refused: %s", descriptionPath.c_str(), loaded.LoadError().c_str())
                    .c_str());
        }
        return false;
    }
    m_loadedPatch = std::move(loaded);
    m_unchangedManifest = Manifest();
    m_effectivePatch = m_loadedPatch;
    // Repaired files are downloaded whole, so they are removed from the patch before unchanged
    // files are computed.
    m_effectivePatch.RemoveFilesIn(m_repairManifest);
    if (m_skipUnchanged) {
        m_effectivePatch.UnchangedFilesManifest(m_unchangedManifest);
        m_effectivePatch.RemoveFilesIn(m_unchangedManifest);
    }
    m_patchedManifest = Manifest();
    // The patched manifest lists only what the effective patch writes, which ApplyPatches reports.
    m_effectivePatch.NewFilesManifest(m_patchedManifest);
    return true;
}

bool Patcher::CheckBundles(const char* downloadFolder, PatchProgressCallback* progress) const
{
    // The bundles are opened only to confirm they all load, then discarded.
    BundleSet bundles;
    return OpenDownloadedBundles(bundles, m_downloadManifest, downloadFolder, progress);
}

bool Patcher::ApplyPatches(const char* downloadFolder, const char* oldFolder, const char* installFolder,
                           PatchProgressCallback* progress)
{
    BundleSet bundles;
    if (!OpenDownloadedBundles(bundles, m_downloadManifest, downloadFolder, progress))
        return false;
    if (progress) {
        progress->LogLine("Applying patch info");
        for (const auto& [path, entry] : m_unchangedManifest.GetEntries())
            progress->LogLine(FormatLine("\t'%s' does not need patching", path.c_str()).c_str());
        for (const auto& [path, entry] : m_repairManifest.GetEntries())
            progress->LogLine(FormatLine("\t'%s' will be repaired", path.c_str()).c_str());
        for (const auto& [path, entry] : m_patchedManifest.GetEntries())
            progress->LogLine(FormatLine("\t'%s' will be patched", path.c_str()).c_str());
    }
    ApplyPatchOptions options;
    // Base files are read from oldFolder, where MoveFiles puts the installed files, and outputs
    // are written into installFolder.
    options.baseFolder = oldFolder;
    options.bundleSet = &bundles;
    options.outputFolder = installFolder;
    options.progress = progress;
    options.deleteBase = true;
    return ApplyPatch(m_effectivePatch, options);
}

bool Patcher::MoveFiles(const char* installFolder, const char* oldFolder, const char* /*applyFolder*/,
                        const char* downloadFolder, const char* manifestFile, MoveFilesCallback* callback)
{
    if (!callback)
        callback = &DummyMoveFilesCallback::Instance();
    Manifest oldFiles;
    Manifest newFiles;
    m_loadedPatch.OldFilesManifest(oldFiles);
    m_loadedPatch.NewFilesManifest(newFiles);

    bool ok;
    // A repair mode moves aside every file of the local manifest and of the patch's old and new
    // lists, since the whole install may be rebuilt.
    if (m_repairMode != kNormal) {
        ok = m_moveLog.MoveManifestFiles(m_localManifest, installFolder, oldFolder, MoveKind::MayBeAbsent, callback) &&
             m_moveLog.MoveManifestFiles(oldFiles, installFolder, oldFolder, MoveKind::MayBeAbsent, callback) &&
             m_moveLog.MoveManifestFiles(newFiles, installFolder, oldFolder, MoveKind::MayBeAbsent, callback);
    } else {
        // Normal mode moves only files the patch touches, leaving unchanged and repaired files in
        // place.
        Manifest toMove = oldFiles;
        toMove.Merge(newFiles);
        toMove.RemoveEntriesIn(m_unchangedManifest);
        toMove.RemoveEntriesIn(m_repairManifest);
        ok = m_moveLog.MoveManifestFiles(toMove, installFolder, oldFolder, MoveKind::MayBeAbsent, callback);
    }
    // The target manifest is written before repairs are installed, which is why a repair failure
    // below must restore the local manifest.
    if (ok && !SaveManifest(newFiles, manifestFile)) {
        ok = false;
        callback->Message("Failed to save target manifest");
    }
    if (ok) {
        for (const auto& [path, entry] : m_repairManifest.GetEntries()) {
            std::string file = JoinPath(installFolder, path);
            // Targets are deleted first because RenamePath never replaces a file. A file that
            // cannot be deleted makes the move below fail and triggers the rollback.
            if (PathExists(file) && !DeleteFile(file)) {
                callback->Message("Unable to delete file marked for repair:");
                callback->Message(path.c_str());
            }
        }
        MoveLog repairs;
        if (repairs.MoveManifestFiles(m_repairManifest, downloadFolder, installFolder, MoveKind::MustExist, callback))
            return true;
        // A repair that cannot be installed would leave files missing under a manifest that
        // already claims the target version: put everything back as it was.
        callback->Message("Move failed. Rolling back");
        // Repairs are undone before the earlier moves so that no file is moved back onto one that
        // is still occupied.
        repairs.Rollback(callback);
        m_moveLog.Rollback(callback);
        SaveManifest(m_localManifest, manifestFile);
        return false;
    }
    // The target manifest was either never written or failed to write, so only the moves are
    // undone. On success m_moveLog keeps its moves.
    callback->Message("Move failed. Rolling back");
    m_moveLog.Rollback(callback);
    return false;
}

bool Patcher::MoveRepairFiles(const char* installFolder, const char* oldFolder, const char* /*applyFolder*/,
                              const char* downloadFolder, const char* manifestFile, MoveFilesCallback* callback)
{
    if (!callback)
        callback = &DummyMoveFilesCallback::Instance();
    MoveLog log;
    // Each repaired file is moved aside if present, then its download is installed; a missing
    // download fails.
    bool ok = log.MoveManifestFiles(m_repairManifest, installFolder, oldFolder, MoveKind::MayBeAbsent, callback) &&
              log.MoveManifestFiles(m_repairManifest, downloadFolder, installFolder, MoveKind::MustExist, callback);
    // The whole target manifest becomes the local one once the repairs are in place.
    if (ok && !SaveManifest(m_remoteManifest, manifestFile)) {
        callback->Message("Failed to save target manifest");
        ok = false;
    }
    if (!ok) {
        callback->Message("Move failed. Rolling back");
        log.Rollback(callback);
    }
    return ok;
}

bool Patcher::RemoveFolder(const char* folder)
{
    return RemoveDirectoryTree(folder);
}

}  // namespace ZEL
