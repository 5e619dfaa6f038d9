#pragma once
// The tables of an asset manifest ("ZEAM", major version 2), indexed in place over the bytes of
// the file: the PAK list, the asset list, one filename-hash map per PAK and the group map. Every
// entry handed out points into those bytes; nothing is copied. Pure code: the caller maps the
// file and reports the result.
//
// The bytes come from a server, so every offset, row size, count, PAK index, member index and
// PAK name is checked against the size before it is used; a manifest that breaks a limit is
// refused whole (Status::BadTables) and never read outside its bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zelstl/unordered_container.h"
#include "zelstl/vector.h"

namespace ZEL {

class AssetManifestTables {
public:
    // Rows are byte arrays (alignment 1, so a row may start at any offset of the file); their
    // fields are little-endian and read through the accessors. Only the bytes listed here are
    // read: producers may make rows longer.
    struct Header {
        uint8_t bytes[68];
        uint32_t GetMagic() const { return Load32(0); }
        uint16_t GetMajorVersion() const { return Load16(4); }
        uint16_t GetMinorVersion() const { return Load16(6); }
        uint32_t GetPakTableOffset() const { return Load32(16); }
        // The PAK table has a base only when this word is not 0.
        uint32_t GetPakTablePresence() const { return Load32(20); }
        uint32_t GetPakCount() const { return Load32(24); }
        uint32_t GetPakRowSize() const { return Load32(28); }
        uint32_t GetAssetTableOffset() const { return Load32(32); }  // 0: no table
        uint32_t GetAssetCount() const { return Load32(40); }
        uint32_t GetAssetRowSize() const { return Load32(44); }
        uint32_t GetGroupTableOffset() const { return Load32(48); }  // 0: no table
        uint32_t GetGroupCount() const { return Load32(56); }
        uint32_t GetGroupRowSize() const { return Load32(60); }
        uint32_t GetMemberRowSize() const { return Load32(64); }

    private:
        uint16_t Load16(size_t at) const;
        uint32_t Load32(size_t at) const;
    };

    struct PakEntry {
        uint8_t bytes[53];
        // File offset of the PAK's name (its path on the patch server); see GetPakName.
        uint32_t GetNameOffset() const { return Load32(0); }
        uint32_t GetSize() const { return Load32(4); }            // uncompressed PAK file
        uint32_t GetCompressedSize() const { return Load32(8); }  // file on the server when compressed
        // 0 plain, 1 zlib (the server's file is named + ".zlib"), 2 LZMA2 (+ ".lzma2").
        uint8_t GetCompression() const { return bytes[12]; }
        const uint8_t* GetSha1() const { return bytes + 13; }            // of the uncompressed file
        const uint8_t* GetCompressedSha1() const { return bytes + 33; }  // of the compressed file
        // Size and digest of the file the server sends for the whole PAK.
        uint32_t GetFileSize() const { return GetCompression() != 0 ? GetCompressedSize() : GetSize(); }
        const uint8_t* GetFileSha1() const { return GetCompression() != 0 ? GetCompressedSha1() : GetSha1(); }

    private:
        uint32_t Load32(size_t at) const;
    };

    struct AssetEntry {
        uint8_t bytes[52];
        uint64_t GetAssetId() const;
        uint32_t GetFilenameHash() const { return Load32(8); }
        // Where the stored bytes start in the uncompressed PAK; 0 marks a copy that is not
        // fetched on its own.
        uint32_t GetOffset() const { return Load32(12); }
        uint32_t GetStoredSize() const { return Load32(16); }
        uint32_t GetFullSize() const { return Load32(20); }
        uint16_t GetPakIndex() const;
        uint8_t GetFlags() const { return bytes[28]; }
        bool IsCore() const { return (bytes[28] & 1) != 0; }
        uint8_t GetCompression() const { return bytes[29]; }
        uint8_t GetPakCompression() const { return bytes[29] & 0x0F; }  // form inside the PAK
        uint8_t GetStoreCompression() const { return bytes[29] >> 4; }  // form in the local store
        uint8_t GetPriority() const { return bytes[30]; }
        uint8_t GetLanguage() const { return bytes[31]; }
        const uint8_t* GetSha1() const { return bytes + 32; }  // of the stored bytes

    private:
        uint32_t Load32(size_t at) const;
    };

    struct GroupEntry {
        uint8_t bytes[12];
        uint32_t GetGroupId() const { return Load32(0); }
        uint32_t GetMemberCount() const { return Load32(4); }
        uint32_t GetMemberListOffset() const { return Load32(8); }

    private:
        uint32_t Load32(size_t at) const;
    };

    static constexpr uint32_t kMagic = 0x4D41455A;  // "ZEAM" read as a little-endian word
    static constexpr uint16_t kMajorVersion = 2;
    static constexpr uint32_t kHeaderSize = sizeof(Header);
    static constexpr uint32_t kPakRowMinimum = sizeof(PakEntry);
    static constexpr uint32_t kAssetRowMinimum = sizeof(AssetEntry);        // minor version 0
    static constexpr uint32_t kAssetRowMinimumWide = kAssetRowMinimum + 4;  // other minor versions
    static constexpr uint32_t kGroupRowMinimum = sizeof(GroupEntry);
    static constexpr uint32_t kMemberRowMinimum = 4;

    enum class Status {
        kOk,
        kBadMagic,    // the first four bytes are not "ZEAM"
        kBadVersion,  // major version other than 2
        kBadTables,   // an offset, size, count, index or name outside what the bytes hold
    };

    struct Result {
        Status status = Status::kOk;
        uint32_t magic = 0;  // the word found at the start (missing bytes read as 0)
        uint16_t majorVersion = 0;
        uint16_t minorVersion = 0;
        std::string reason;  // what was wrong, for kBadTables
        bool Ok() const { return status == Status::kOk; }
    };

    using PakList = zel::vector<const PakEntry*>;
    using AssetList = zel::vector<const AssetEntry*>;

    AssetManifestTables() = default;
    AssetManifestTables(const AssetManifestTables&) = delete;
    AssetManifestTables& operator=(const AssetManifestTables&) = delete;

    // Checks the bytes and builds the lists and maps over them. The bytes must stay in place
    // until Clear. On failure the tables stay empty.
    [[nodiscard]] Result Build(const uint8_t* bytes, size_t size);
    // Forgets the bytes and empties every list and map.
    void Clear();

    const Header* GetHeader() const { return m_header; }
    const PakList& GetPakEntries() const { return m_paks; }
    // The NUL-terminated text at the file offset held in the u32 field at `offsetField` (a
    // field inside the bytes); null when the offset lies outside the bytes or no NUL follows it
    // there. The names of PAK rows were checked by Build and are never null.
    const char* GetString(const uint8_t* offsetField) const;
    const char* GetPakName(const PakEntry& pak) const { return GetString(pak.bytes); }
    // The content-set id of an asset row: 16 bits at byte 26 for minor version 0, 32 bits at
    // byte 52 for every other minor version.
    uint32_t GetContentSet(const AssetEntry& asset) const;

    const AssetList& GetAssets() const { return m_assets; }
    // Replaces the list's content with every asset row in table order.
    void GetAllAssets(AssetList& assets) const { assets = m_assets; }
    // Appends the asset rows of one PAK (in the order of its map); nothing for an index at or
    // past the PAK count.
    void GetPakAssets(uint32_t pakIndex, AssetList& assets) const;
    // The asset row of a PAK with this filename hash (the last such row of the table), or null.
    const AssetEntry* FindAsset(uint32_t pakIndex, uint32_t filenameHash) const;
    // Replaces the list's content with the group's members (of every row with that id, first
    // row first); an unknown id leaves the list as it was.
    void GetGroupAssets(uint32_t groupId, AssetList& assets) const;
    bool HasGroup(uint32_t groupId) const { return m_groups.contains(groupId); }

    // "assets/" below 1, else "ep<n>_assets/".
    static std::string GetExpansionPrefix(int32_t expansion);
    // The sum of the uncompressed sizes of every PAK whose name contains the expansion's prefix.
    uint64_t GetExpansionAssetSize(int32_t expansion) const;

private:
    using FilenameMap = zel::unordered_map<uint32_t, const AssetEntry*>;

    bool CheckTable(uint32_t offset, bool present, uint32_t count, uint32_t rowSize, uint32_t minimumRow,
                    const char* table, std::string& reason) const;
    bool CheckPakNames(std::string& reason) const;
    bool CheckGroups(uint32_t assetCount, std::string& reason) const;
    void Index(const zel::vector<uint32_t>& perPak);

    const uint8_t* m_bytes = nullptr;
    size_t m_size = 0;
    const Header* m_header = nullptr;
    PakList m_paks;
    AssetList m_assets;
    zel::vector<FilenameMap> m_pakAssets;
    zel::unordered_map<uint32_t, AssetList> m_groups;
};

}  // namespace ZEL
