#pragma once

#include "cinder/bundle/Bundle.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ZEL {

class CopyBytesCallback;
class DeltaInstructionList;
class PatchSet;

// The bundles of one patch, with an index from path and file offset to slice over all of them.
class BundleSet {
public:
    static constexpr uint64_t kPartCloseSize = 104857600;  // 100 MiB
    static constexpr uint64_t kPartLimit = 1572864000;     // 1500 MiB

    ~BundleSet() { CloseFiles(); }

    // Patch run.
    void SetDataFolder(const std::string& folder);
    // False when the bundle cannot be opened or its header is unusable; LastError() says why.
    bool OpenBundle(const std::string& name);
    const std::string& LastError() const { return m_lastError; }
    bool ReadRange(const std::string& path, uint64_t offset, uint64_t length, FILE* output,
                   CopyBytesCallback* progress);
    void CloseFiles();

    // Preparation. AddPatchSet and AddFileDeltas read patch descriptions: they are defined with
    // the server side (prepare/BundleSetPreparation.cpp), so that this layer does not depend on
    // the patch layer.
    void SetBaseName(const std::string& name);
    void SetBundleFolder(const std::string& folder);
    void SetCompression(int32_t type) { m_compression = type; }
    void AddPatchSet(const PatchSet& patch);
    void AddFileDeltas(const std::string& path, const DeltaInstructionList& list);
    void AddRange(Bundle& bundle, const std::string& path, uint64_t offset, uint64_t length);
    bool SaveAll();

    const std::vector<std::unique_ptr<Bundle>>& Bundles() const { return m_bundles; }
    const std::string& DataFolder() const { return m_dataFolder; }

private:
    struct IndexedSlice {
        BundleSlice* slice;
        Bundle* bundle;
    };
    using PathIndex = std::map<uint64_t, IndexedSlice>;

    void NewPart();
    void IndexBundle(Bundle& bundle);

    std::string m_lastError;
    std::string m_baseName;
    std::string m_dataFolder;
    std::string m_bundleFolder;
    std::vector<std::unique_ptr<Bundle>> m_bundles;
    size_t m_savedCount = 0;
    int m_partCounter = 0;
    int32_t m_compression = 0;
    std::map<std::string, PathIndex> m_index;
};

}  // namespace ZEL
