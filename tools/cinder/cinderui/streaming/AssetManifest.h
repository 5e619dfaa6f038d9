#pragma once
// The asset manifest of a streaming depot: the catalogue of every PAK file the patch server
// offers, every asset in them and the named asset groups. The file is mapped read-only while
// the manifest is open, and every row handed out points into that view (valid until Close).
//
// Open logs its failures (codes 3011-3016); a manifest whose tables do not hold together is
// deleted from the disk, so that the next run fetches it again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cinder/cinderui/streaming/AssetManifestTables.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class AssetManifest {
public:
    using Header = AssetManifestTables::Header;
    using PakEntry = AssetManifestTables::PakEntry;
    using AssetEntry = AssetManifestTables::AssetEntry;
    using GroupEntry = AssetManifestTables::GroupEntry;
    using PakList = AssetManifestTables::PakList;
    using AssetList = AssetManifestTables::AssetList;

    // What the log line of a manifest refused for its tables shows as the fault: the access
    // fault that reading the bad offset would have raised.
    static constexpr uint32_t kTableFault = 0xC0000005;

    AssetManifest() = default;
    ~AssetManifest();
    AssetManifest(const AssetManifest&) = delete;
    AssetManifest& operator=(const AssetManifest&) = delete;

    // Opens and maps the file (a UTF-8 path), checks magic and version and builds the lists and
    // maps. On failure everything is closed again and the failure is logged.
    [[nodiscard]] bool Open(const std::string& fileName);
    // Unmaps and closes (each only when open) and empties the lists and maps. Also done by the
    // destructor.
    void Close();
    bool IsOpen() const { return m_view != nullptr; }
    const std::string& GetFileName() const { return m_fileName; }

    const Header* GetHeader() const { return m_tables.GetHeader(); }
    const PakList& GetPakEntries() const { return m_tables.GetPakEntries(); }
    const char* GetString(const uint8_t* offsetField) const { return m_tables.GetString(offsetField); }
    const char* GetPakName(const PakEntry& pak) const { return m_tables.GetPakName(pak); }
    uint32_t GetContentSet(const AssetEntry& asset) const { return m_tables.GetContentSet(asset); }
    void GetAllAssets(AssetList& assets) const { m_tables.GetAllAssets(assets); }
    const AssetList& GetAssets() const { return m_tables.GetAssets(); }
    void GetPakAssets(uint32_t pakIndex, AssetList& assets) const { m_tables.GetPakAssets(pakIndex, assets); }
    const AssetEntry* FindAsset(uint32_t pakIndex, uint32_t filenameHash) const
    {
        return m_tables.FindAsset(pakIndex, filenameHash);
    }
    void GetGroupAssets(uint32_t groupId, AssetList& assets) const { m_tables.GetGroupAssets(groupId, assets); }
    static std::string GetExpansionPrefix(int32_t expansion)
    {
        return AssetManifestTables::GetExpansionPrefix(expansion);
    }
    // The summed uncompressed size of the expansion's PAK files, logged.
    uint64_t GetExpansionAssetSize(int32_t expansion) const;

private:
    std::string m_fileName;
    os::OwnedHandle m_file;
    const void* m_view = nullptr;
    size_t m_viewSize = 0;
    AssetManifestTables m_tables;
};

}  // namespace ZEL
