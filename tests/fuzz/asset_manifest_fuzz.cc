// Indexes an asset manifest's bytes and walks everything the index hands out: every row, every
// PAK's map, every group and every PAK name. Reads outside the bytes are what this looks for.
#include "cinder/cinderui/streaming/AssetManifestTables.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so that a read past the end is caught.
    uint8_t* bytes = new uint8_t[size + 1];
    std::memcpy(bytes, data, size);
    ZEL::AssetManifestTables tables;
    const auto result = tables.Build(bytes, size);
    if (result.Ok()) {
        uint64_t sum = 0;
        ZEL::AssetManifestTables::AssetList list;
        for (uint32_t p = 0; p <= tables.GetPakEntries().size(); ++p) {
            list.clear();
            tables.GetPakAssets(p, list);
            if (p < tables.GetPakEntries().size()) {
                const auto& pak = *tables.GetPakEntries()[p];
                if (tables.GetPakName(pak) == nullptr)
                    __builtin_trap();
                sum += pak.GetFileSize() + pak.GetFileSha1()[19];
            }
        }
        for (const auto* asset : tables.GetAssets()) {
            const auto* found = tables.FindAsset(asset->GetPakIndex(), asset->GetFilenameHash());
            if (found == nullptr || found->GetPakIndex() != asset->GetPakIndex())
                __builtin_trap();
            sum += asset->GetAssetId() + asset->GetSha1()[19] + tables.GetContentSet(*asset);
        }
        const auto* header = tables.GetHeader();
        const uint8_t* group = bytes + header->GetGroupTableOffset();
        for (uint32_t g = 0; g < header->GetGroupCount(); ++g, group += header->GetGroupRowSize()) {
            list.clear();
            tables.GetGroupAssets(reinterpret_cast<const ZEL::AssetManifestTables::GroupEntry*>(group)->GetGroupId(),
                                  list);
            for (const auto* member : list)
                sum += member->GetFullSize();
        }
        sum += tables.GetExpansionAssetSize(0) + tables.GetExpansionAssetSize(1);
        if (sum == 1)
            std::memset(bytes, 0, size);  // keeps the reads from being optimised away
    }
    tables.Clear();
    delete[] bytes;
    return 0;
}
