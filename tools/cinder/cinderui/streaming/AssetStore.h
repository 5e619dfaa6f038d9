#pragma once
// The local asset store of a streaming run: up to 999 store files "assets.001" .. "assets.999"
// in the depot's asset folder, each a 65,536-byte directory region (WadDirectory) followed by
// asset data regions. The store finds, opens, checks and repairs the files at start-up, places
// new assets (best fit in a set of free blocks, else appended to a file with room, else in a new
// file), releases places, binds the complete entries to the run's assets and invalidates the
// rest, and re-hashes every complete entry when asset recovery is asked for.
//
// The game client reads the same files while the worker writes them; the directory changes it
// can see are made as WadDirectory describes. A writable store holds each file's writer lock,
// so a second writer (another worker) is refused; a read-only store (the launcher's question
// "does this depot still need downloads?") never changes, deletes or repairs a file.
//
// All operations run on the owner's thread. Data regions are written by their producers
// through WadFile::WriteAt, which may run on any thread, and completed with
// WadEntry::PublishBytesWritten.
#include <cstdint>
#include <memory>
#include <string>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/AssetStoreHost.h"
#include "cinder/cinderui/streaming/FreeBlock.h"
#include "cinder/cinderui/streaming/WadFile.h"
#include "timing/TransferRateMeter.h"
#include "zelstl/rbtree.h"
#include "zelstl/vector.h"

namespace ZEL {

struct AssetState;

class AssetStore {
public:
    static constexpr uint32_t kMaxFileIndex = 999;
    static constexpr uint32_t kRecoveryPhase = 9;
    static constexpr uint32_t kRecoveryChunk = 1048576;
    // Opens refused by another writer are retried this many times in all, this far apart.
    static constexpr int kLockedAttempts = 3;
    static constexpr int kLockedRetryMilliseconds = 500;

    using FreeSet = zel::set<FreeBlock, FreeBlock::Order>;
    using FileList = zel::vector<WadFile*>;

    explicit AssetStore(AssetStoreHost& host) : m_host(host) {}
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // The asset folder (a UTF-8 path) and the run's choices, set before OpenStore.
    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetFolder() const { return m_folder; }
    // Partial and outdated entries are released at start-up (the depot's AssetInvalidation),
    // in a writable store only.
    void SetInvalidation(bool invalidation) { m_invalidation = invalidation; }
    // Start-up hashes every complete entry it binds (the launcher's "Recovery" option).
    void SetRecovery(bool recovery) { m_recovery = recovery; }

    // FindWadFiles, then CollectFreeBlocks for each open file.
    [[nodiscard]] bool OpenStore(bool readOnly);
    // Scans the folder for "assets.NNN", opens each, and fills the index pool. False when the
    // folder cannot be listed (3104) or a locked file ended the run.
    [[nodiscard]] bool FindWadFiles(bool readOnly);
    // Opens, maps and checks one file; keeps it when valid, else closes it and, writable,
    // deletes it. False when the file is not kept.
    bool OpenWadFile(const std::string& path, bool readOnly);
    // The checks of WadDirectory with their log lines and statistics.
    bool CheckWadFile(WadFile& file, uint64_t fileSize, bool readOnly);
    // Unmaps and closes the file, takes it out of the list and the free-space set, frees it.
    void CloseWadFile(WadFile* file);
    // Closes every file and forgets the free-space set and the index pool.
    void Close();
    // Turns the gaps of a file that has a free entry into free blocks.
    bool CollectFreeBlocks(WadFile& file);

    // Finds a region of `size` bytes for the asset, fills a directory entry for it (bytes
    // written 0, the store compression of `row`) and makes it the asset's store place. `row` is
    // the manifest row whose bytes the producer writes there: copies of one asset in different
    // PAKs may be kept in different forms, and the entry must name the form of its own bytes.
    // The producer writes the data and then publishes bytes written = size.
    [[nodiscard]] bool PlaceAsset(AssetState& asset, const AssetManifest::AssetEntry& row, uint32_t size,
                                  const uint8_t* sha1);
    // The same for an asset known by id only (the import of older data).
    [[nodiscard]] bool PlaceAsset(uint64_t assetId, uint32_t size, uint8_t compression, const uint8_t* sha1,
                                  WadFile*& file, WadEntry*& entry);
    // Takes the lowest free entry of the block's file and fills and links it; the rest of the
    // block goes back into the set. Null (3190) when the file has no free entry.
    WadEntry* AllocateAssetSpace(uint64_t assetId, uint32_t size, uint8_t compression, const uint8_t* sha1,
                                 const FreeBlock& block);
    // Appends a free block of `size` bytes to the first file with a free entry and room, or to
    // a new file. False when no file can take it.
    bool MakeRoom(uint32_t size);
    // Creates the file of the lowest free index; null on failure (logged).
    WadFile* CreateWadFile();
    // Adds a free block of `size` bytes at the file end and grows the file to the new end (so
    // that the region lies inside the file even before it is written). False when the file
    // cannot grow.
    bool GrowWadFile(WadFile& file, uint32_t size);
    // Relinks every used entry of the file (the list after releases) and recounts them.
    void RebuildAssetList(WadFile& file);
    // Returns the entry's region to the free-space set and clears the entry. The entry is taken
    // off the list before anything else changes, so a reader never follows it into a region
    // being reused.
    void ReleaseAssetEntry(WadFile& file, WadEntry& entry);
    // Unlinks and zeroes the entry; "invalidatedassetcount" rises.
    void ClearAssetEntry(WadFile& file, WadEntry& entry);

    // InvalidateAssets for every open file, in list order, until the run is cancelled.
    bool InvalidateStore(bool readOnly);
    // Binds the file's complete entries to their assets; releases partial and outdated ones when
    // invalidation is allowed; verifies the bound ones when recovery was asked for.
    void InvalidateAssets(WadFile& file, bool readOnly);
    // Hashes the assets' regions in ascending offset order; returns how many failed (each loses
    // its store place; writable, its entry is released).
    uint32_t VerifyAssets(zel::vector<AssetState*>& assets, bool readOnly);
    bool VerifyAsset(AssetState& asset, bool readOnly);
    // Announces the recovery (log line and phase) and measures what it will hash.
    void PrepareAssetRecovery();
    void StartAssetRecovery();
    void SendRecoveryProgress();

    const FileList& GetFiles() const { return m_files; }
    const FreeSet& GetFreeBlocks() const { return m_freeBlocks; }
    // The index pool, lowest free index last (on top).
    const zel::vector<uint32_t>& GetIndexPool() const { return m_indexPool; }
    const TransferRateMeter& GetRecoveryMeter() const { return m_recoveryMeter; }
    uint64_t GetRecoveryBytesDone() const { return m_recoveryBytesDone; }
    // The store's share of the statistics: file count, gap count, total and used size.
    void FillStatistics(StreamingStatistics& statistics) const;

    // The name of a store file: "<folder>/assets.NNN".
    static std::string FileName(const std::string& folder, uint32_t index);

private:
    void AddFreeBlock(WadFile& file, uint32_t offset, uint32_t size);
    void DropFreeBlocks(const WadFile& file);
    bool OpenLocked(const std::string& path, bool readOnly, os::OwnedHandle& handle);
    void DiscardInvalid(std::unique_ptr<WadFile> file, bool readOnly);

    AssetStoreHost& m_host;
    std::string m_folder;
    bool m_invalidation = true;
    bool m_recovery = false;
    FileList m_files;
    FreeSet m_freeBlocks;
    zel::vector<uint32_t> m_indexPool;
    uint32_t m_nextOrder = 0;
    uint64_t m_recoveryBytesDone = 0;
    TransferRateMeter m_recoveryMeter;
};

}  // namespace ZEL
