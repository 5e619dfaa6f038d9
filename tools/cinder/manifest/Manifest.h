#pragma once

#include "cinder/manifest/ManifestEntry.h"

#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace ZEL {

class CopyBytesCallback;
class VerifyCallback;
class VerifyProgressCallback;

// The files of one version: path -> entry, iterated in byte-wise ascending path order.
class Manifest {
public:
    using Entries = std::map<std::string, ManifestEntry>;

    void SetVersion(const std::string& version) { m_version = version; }
    void SetBaseFolder(const std::string& folder) { m_baseFolder = folder; }
    const std::string& Version() const { return m_version; }
    const std::string& BaseFolder() const { return m_baseFolder; }
    const Entries& GetEntries() const { return m_entries; }
    size_t Size() const { return m_entries.size(); }

    ManifestEntry& AddEntry(const std::string& path);
    ManifestEntry* Find(const std::string& path);
    const ManifestEntry* Find(const std::string& path) const;
    // Inserts a copy unless an entry is already present under that path.
    void InsertCopy(const ManifestEntry& entry);
    void Remove(const std::string& path) { m_entries.erase(path); }
    void Merge(const Manifest& other);
    void RemoveEntriesIn(const Manifest& other);
    void KeepEntriesIn(const Manifest& other);
    uint64_t SumSizes() const;
    // Sum of the candidate's sizes whose path other has with an equal entry.
    static uint64_t OverlapSize(const Manifest& candidate, const Manifest& other);
    void Clear();

    // Lists the file under the base folder and records its size (no digest).
    static bool AddFile(Manifest& manifest, const std::string& relativePath, int32_t compression,
                        VerifyCallback* callback);
    bool ComputeDigests(VerifyProgressCallback* callback);

    bool operator==(const Manifest& other) const
    {
        return m_version == other.m_version && m_entries == other.m_entries;
    }

private:
    std::string m_baseFolder;
    std::string m_version;
    Entries m_entries;
};

// Entry lines: "path:digest:size" or "path:digest:size:compression".
void WriteManifestEntry(const ManifestEntry& entry, FILE* file);
bool ReadManifestEntry(const std::string& line, ManifestEntry& entry);

// "version V", the entry lines in path order, "f".
bool WriteManifest(const Manifest& manifest, FILE* file);
// Replaces the file at path with the manifest in one step: written in full to
// UnsavedManifestPath(path) beside it, flushed to the disk, then renamed over it. False when it
// could not be saved (the file at path is then as it was).
bool SaveManifest(const Manifest& manifest, const std::string& path);
// Where SaveManifest writes before the rename: "<path>.tmp". A run that ended during a save
// leaves it; the next save, or the patch run's first step, removes it.
std::string UnsavedManifestPath(const std::string& path);
// True only for a complete manifest: a header with a version, entries whose paths are safe
// relative paths, and the end line "f". Entries read before a failure stay in the manifest.
bool ReadManifest(Manifest& manifest, FILE* file);
bool LoadManifest(Manifest& manifest, const std::string& path);
// Manifests one after the other; true when at least one was read and none was cut short.
bool ReadManifestList(const std::string& path, std::list<Manifest>& list);

bool GetFileInfo(ManifestEntry& entry, const std::string& baseFolder, bool sizeOnly, CopyBytesCallback* callback);
bool ListDirectory(Manifest& manifest, const std::string& relativeFolder,
                   const std::vector<std::string>& excludedFolders, VerifyCallback* callback);
bool GenerateManifest(Manifest& manifest, const std::string& relativeFolder, bool sizeOnly,
                      const std::vector<std::string>& excludedFolders, VerifyCallback* callback);

constexpr int kVerifySizeOnly = 1;
// Compares a folder with a reference manifest (mode kVerifySizeOnly: sizes only; else fully).
bool VerifyDirectory(const Manifest& reference, const std::string& folder, int mode,
                     const std::vector<std::string>& excludedFolders, VerifyCallback* callback, Manifest* failures);

}  // namespace ZEL
