#pragma once

#include "cinder/patch/PatchInstruction.h"

#include <map>
#include <string>
#include <vector>

namespace ZEL {

class BundleSet;
class IReadStream;
class Manifest;
class PatchProgressCallback;

// One patch description: what happens to every file between two versions.
class PatchSet {
public:
    static constexpr int32_t kBinaryMagic = 54321;

    const std::string& FromVersion() const { return m_fromVersion; }
    const std::string& ToVersion() const { return m_toVersion; }
    void SetVersions(const std::string& from, const std::string& to)
    {
        m_fromVersion = from;
        m_toVersion = to;
    }
    const std::vector<PatchInstruction>& Instructions() const { return m_instructions; }
    std::vector<PatchInstruction>& Instructions() { return m_instructions; }
    const PatchInstruction* Find(const std::string& path) const;
    void Append(const PatchInstruction& instruction);
    void Clear();

    // Binary or text, recognised by the magic. False for a file that is cut short or damaged,
    // or that names an unsafe path.
    bool Load(const std::string& path);
    // Why the last Load failed.
    const std::string& LoadError() const { return m_loadError; }
    bool LoadText(const std::string& path);
    bool SaveText(const std::string& path) const;
    bool SaveBinary(const std::string& path) const;
    // The binary form after its magic.
    bool ReadBinaryBody(IReadStream& stream);
    bool ReadText(FILE* file);

    void OldFilesManifest(Manifest& manifest) const;
    void NewFilesManifest(Manifest& manifest) const;
    void UnchangedFilesManifest(Manifest& manifest) const;
    void RemoveFilesIn(const Manifest& manifest);
    uint64_t TotalNewSize() const;
    uint64_t TotalOldSize() const;
    void OptimiseDeltas();

    // Preparation side, defined with the server side (prepare/PatchSetPreparation.cpp): a patch
    // run links none of it.
    bool Create(const std::string& oldFolder, const Manifest& oldManifest, const std::string& newFolder,
                const Manifest& newManifest);
    bool Compare(const Manifest& oldManifest, const Manifest& newManifest);
    bool CreateDeltas(const std::string& oldFolder, const std::string& newFolder);
    // This patch := first (A to B) followed by second (B to C). False when the second patch
    // has a path that the first lacks and that is not an add there, or copies bytes that the
    // first does not produce (the two do not follow one another).
    bool Combine(const PatchSet& first, const PatchSet& second);

private:
    void RebuildIndex();
    bool Fail(const std::string& reason);

    std::string m_fromVersion;
    std::string m_toVersion;
    std::vector<PatchInstruction> m_instructions;
    std::map<std::string, size_t> m_index;
    std::string m_loadError;
};

// What ApplyPatch is given.
struct ApplyPatchOptions {
    std::string baseFolder;
    std::string deltaFolder;
    BundleSet* bundleSet = nullptr;
    std::string outputFolder;
    PatchProgressCallback* progress = nullptr;
    bool deleteBase = false;
};

// Builds every new file of the patch in the output folder. Every file is visited; the result is
// false when any file failed, was skipped or was cancelled.
bool ApplyPatch(const PatchSet& patch, const ApplyPatchOptions& options);

}  // namespace ZEL
