#pragma once
// Builds a streaming depot as data: the asset manifest ("ZEAM" 2.x), the PAK files in their
// plain, ".zlib" and ".lzma2" forms, groups, content sets, languages, "patch_" PAKs, a depot
// entry of the launcher's configuration, and optionally an installed copy and a classic
// installation for the import of older data. Kilobytes for unit tests, hundreds of MiB for the
// benchmarks: asset bytes are made or read one asset at a time while the PAKs are written.
//
// It writes with zlib, liblzma and OpenSSL directly and shares no code with the streaming
// readers, so that a fault of a reader cannot be cancelled out by the same fault here.
//
// Use: add PAKs, assets and groups (or AddRandom), then WritePaks into the server's version
// folder, then WriteManifest; the results (asset ids, offsets, sizes, digests) are filled into
// the records by WritePaks.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::test {

// Forms of PAK files and of asset bytes: 0 plain, 1 zlib stream, 2 LZMA2 (property byte, raw
// stream with end marker).
inline constexpr uint8_t kFormPlain = 0;
inline constexpr uint8_t kFormZlib = 1;
inline constexpr uint8_t kFormLzma2 = 2;

struct DepotPak {
    std::string name;  // path on the server, e.g. "assets/core_000.pak"
    uint8_t compression = kFormPlain;
    uint32_t emptyEntries = 0;  // directory entries without data (flag bit 0 clear)

    // Filled by WritePaks.
    uint32_t size = 0;            // uncompressed PAK file
    uint32_t compressedSize = 0;  // the ".zlib"/".lzma2" file, when compressed
    std::string sha1;             // 20 bytes, uncompressed file
    std::string compressedSha1;   // 20 bytes, compressed file
    uint32_t entryCount = 0;      // directory entries, with the empty ones
    // The file the server sends for the whole PAK: name plus ".zlib"/".lzma2" when compressed.
    std::string FileName() const;
};

struct DepotAsset {
    // The asset's bytes: read from sourcePath when set, else made from (seed, generatedSize)
    // when generated, else `content`.
    std::string content;
    std::string sourcePath;
    bool generated = false;
    uint64_t seed = 0;
    uint32_t generatedSize = 0;

    uint32_t pak = 0;                // index of the PAK that holds this row
    uint8_t pakForm = kFormPlain;    // form inside the PAK (plain inside a compressed PAK)
    uint8_t storeForm = kFormPlain;  // form the local store keeps
    uint8_t flags = 0;               // bit 0: core
    uint8_t priority = 1;
    uint8_t language = 0;
    uint32_t contentSet = 0;
    uint32_t filenameHash = 0;  // 0: one is made, unique inside the PAK
    bool fetchable = true;      // false: the row's offset is 0 (a copy not fetched on its own)

    // Filled by WritePaks.
    uint64_t id = 0;      // first 8 bytes of the content's SHA-1, little-endian
    uint32_t offset = 0;  // of the stored bytes in the uncompressed PAK (really, also when not fetchable)
    uint32_t storedSize = 0;
    uint32_t fullSize = 0;
    std::string sha1;         // 20 bytes, of the stored bytes
    std::string contentSha1;  // 20 bytes, of the content
};

struct DepotGroup {
    uint32_t id = 0;
    std::vector<uint32_t> members;  // asset row indices, duplicates allowed
};

// How the manifest's tables are laid out. Row sizes of 0 take the least the reader needs;
// longer rows are padded with filler bytes the reader must not read.
struct DepotManifestLayout {
    uint16_t minorVersion = 1;
    uint32_t pakRowSize = 0;
    uint32_t assetRowSize = 0;
    uint32_t groupRowSize = 0;
    uint32_t memberRowSize = 0;
    uint8_t filler = 0xA5;
};

// A seeded random depot.
struct RandomDepotOptions {
    uint64_t seed = 1;
    uint32_t pakCount = 4;
    uint32_t assetCount = 64;
    uint32_t minAssetSize = 0;
    uint32_t maxAssetSize = 4096;
    uint32_t groupCount = 4;
    uint32_t groupSize = 8;
    uint32_t patchPaks = 1;   // PAKs named "patch_..."
    uint32_t expansions = 1;  // PAKs in "ep<n>_assets/" for n = 1..expansions
    uint32_t copies = 4;      // assets also stored in a second PAK (every other one offset 0)
    // Core assets only in the first corePaks PAKs; the others hold none (non-core PAKs, fetched
    // after the core ones).
    uint32_t corePaks = UINT32_MAX;
    bool compressedPaks = true;  // PAK forms cycle plain, zlib, LZMA2; else all plain
    int32_t pakForm = -1;        // 0-2: every PAK of this form instead
    bool assetForms = true;      // forms inside plain PAKs and store forms vary; else all plain
    bool languages = true;       // language codes 0-7
    bool contentSets = true;     // content-set ids
    bool duplicates = true;      // a group id twice, a member twice, a repeated filename hash
    uint32_t emptyEntries = 1;   // per PAK
};

class StreamingDepotBuilder {
public:
    std::vector<DepotPak> paks;
    std::vector<DepotAsset> assets;
    std::vector<DepotGroup> groups;
    DepotManifestLayout layout;
    // Presets of the LZMA2 encoder for asset bytes and for whole PAK files.
    uint32_t assetLzmaPreset = 6;
    uint32_t pakLzmaPreset = 6;

    uint32_t AddPak(const std::string& name, uint8_t compression = kFormPlain);
    uint32_t AddAsset(const DepotAsset& asset);
    uint32_t AddAsset(uint32_t pak, const std::string& content, uint8_t pakForm = kFormPlain,
                      uint8_t storeForm = kFormPlain);
    void AddGroup(uint32_t id, const std::vector<uint32_t>& members);
    // Adds PAKs, assets and groups made from the seed.
    void AddRandom(const RandomDepotOptions& options);
    // One asset per file of the folder (walked in name order), spread over `pakCount` new PAKs
    // named "<prefix>NNN.pak" of the given form.
    bool AddFolder(const std::string& folder, uint32_t pakCount, const std::string& prefix, uint8_t compression,
                   std::string& error);

    // Writes each PAK below the folder under its name, and the compressed file beside it for
    // compressed PAKs (the server keeps the plain file too, for byte ranges). Fills the results.
    bool WritePaks(const std::string& folder, std::string& error);
    // Fills the results without writing PAK files (a manifest of any size, fast).
    bool ComputeRowsOnly(std::string& error);

    // The manifest's bytes; WritePaks or ComputeRowsOnly first.
    std::string ManifestBytes() const;
    bool WriteManifest(const std::string& path, std::string& error) const;

    // The installed form the import takes in: "<assetFolder>/<manifestName>" and every PAK in
    // the form the manifest names (compressed ones under their suffixed name), copied from the
    // folder WritePaks wrote.
    bool WriteInstalled(const std::string& assetFolder, const std::string& manifestName, std::string& error) const;

    // Classic PAK files (a directory at the end, assets plain or zlib-compressed) anywhere below
    // the asset folder, and "manifest.txt" of the local folder. `classic` receives one record per
    // asset (pak = file index, pakForm = compression, results filled).
    struct ClassicOptions {
        uint64_t seed = 1;
        uint32_t pakCount = 2;
        uint32_t assetsPerPak = 8;
        uint32_t maxAssetSize = 4096;
        uint32_t duplicates = 1;  // assets whose content also lies in another classic PAK
    };
    bool WriteClassic(const std::string& assetFolder, const std::string& localFolder, const ClassicOptions& options,
                      std::vector<DepotAsset>& classic, std::vector<std::string>& files, std::string& error) const;

    // One depot element of the launcher's configuration for this depot.
    struct DepotEntry {
        std::string name = "Streaming";
        std::string patchType = "httpstreaming";
        std::string remoteUrl;
        std::string localDir;
        std::string assetDir = "assets";
        std::string downloadDir;
        std::string manifestName = "assets.manifest";
        std::string assetLanguage;
    };
    static std::string DepotXml(const DepotEntry& entry);

    // The bytes of one asset (reads the source file or makes the generated content).
    static bool LoadContent(const DepotAsset& asset, std::string& bytes, std::string& error);

private:
    bool Encode(const std::string& content, uint8_t form, std::string& stored, std::string& error) const;
    bool FillRow(DepotAsset& asset, const std::string& content, uint8_t form, std::string& stored,
                 std::string& error) const;
    void AssignFilenameHashes();
    std::string m_paksFolder;
};

// Deterministic content of the given size that compresses like game data: runs of words,
// repeated blocks, and stretches of random bytes.
std::string DepotContent(uint64_t seed, uint32_t size);

// SHA-1 of the bytes (20 bytes), with OpenSSL.
std::string DepotSha1(const std::string& bytes);

}  // namespace ZEL::test
