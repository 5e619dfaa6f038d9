/*
 * Keeps the streaming run's local asset files: it finds and opens the numbered store files in the
 * asset folder, checks their directories, and, when writable, deletes those whose size, mapping or
 * check fails. Free space lives in one ordered set of blocks across all files. PlaceAsset takes
 * the best-fitting block; failing that, MakeRoom grows a file or creates one from the index pool,
 * and AllocateAssetSpace fills a directory entry and returns the leftover. At start-up
 * InvalidateAssets walks each file's entry list, binds complete entries to the host's asset states
 * and releases partial or outdated ones; with recovery it re-hashes the bound regions with SHA-1
 * while reporting progress. The WadFile objects in the list are owned here and freed only by
 * CloseWadFile or Close.
 */
#include "cinder/cinderui/streaming/AssetStore.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/AssetState.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "log/Logger.h"
#include "os/File.h"
#include "os/FileSystem.h"
#include "os/SharedFile.h"
#include "text/FormatText.h"

namespace ZEL {

namespace {

constexpr uint64_t kMaxStoreFileSize = 0xFFFFFFFFull;  // offsets and sizes are 32 bits wide

// "assets." and three decimal digits other than "000": the index, else 0.
uint32_t StoreFileIndex(const std::string& name)
{
    static const std::string kPrefix = "assets.";
    // Only names of exactly ten characters match, the prefix plus three characters: "assets.1000"
    // and "assets.01" both return 0.
    if (name.size() != kPrefix.size() + 3 || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return 0;
    // Decimal value of the three digits: "assets.042" gives 4*10+2 = 42. "assets.000" gives 0 and
    // is therefore rejected like any non-matching name.
    uint32_t index = 0;
    for (size_t i = kPrefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        index = index * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    return index;
}

}  // namespace

AssetStore::~AssetStore()
{
    // Close frees every WadFile still in the list, so asset states that point at those files or
    // their entries are left dangling afterwards.
    Close();
}

std::string AssetStore::FileName(const std::string& folder, uint32_t index)
{
    // The format pads the index to three digits, giving the "assets.NNN" shape that StoreFileIndex
    // accepts: index 7 in folder "x" gives "x/assets.007".
    return FormatTextString("{0}/assets.{1:D3}", folder, index);
}

void AssetStore::Close()
{
    // The free set is cleared first because its blocks point at the files deleted just below.
    m_freeBlocks.clear();
    for (WadFile* file : m_files)
        delete file;
    m_files.clear();
    m_indexPool.clear();
}

bool AssetStore::OpenStore(bool readOnly)
{
    // Free blocks are collected only after every file is open. A failed scan leaves the files
    // opened so far in the list.
    if (!FindWadFiles(readOnly))
        return false;
    for (WadFile* file : m_files)
        CollectFreeBlocks(*file);
    return true;
}

bool AssetStore::FindWadFiles(bool readOnly)
{
    Logger* log = GetLogger();
    const std::string pattern = m_folder + "/assets.???";
    std::vector<os::FolderEntry> entries;
    int error = 0;
    if (!os::ListFolder(m_folder.c_str(), entries, &error) && error != ENOENT) {
        // A missing folder is a store without files; anything else is reported.
        log->Log(LogLevelError, 3104, error, "Couldn't find existing WAD files {0}. FindFirstFile returned {1}.",
                 pattern, error);
        return false;
    }
    zel::vector<uint32_t> taken;
    taken.push_back(0);
    for (const os::FolderEntry& entry : entries) {
        if (entry.isFolder)
            continue;
        const uint32_t index = StoreFileIndex(entry.name);
        if (index == 0)
            continue;
        // An index counts as taken only when its file was kept. A file that was refused or deleted
        // leaves its index in the pool, and CreateWadFile later skips it if the path still exists.
        if (OpenWadFile(m_folder + "/" + entry.name, readOnly))
            taken.push_back(index);
        // A stop abandons the scan before the index pool is rebuilt.
        if (m_host.IsStopping())
            return false;
    }
    // Sorted descending so that binary_search, given the same greater-than comparator, works:
    // files 1 and 3 opened give taken = {3, 1, 0}.
    std::sort(taken.begin(), taken.end(), [](uint32_t a, uint32_t b) { return a > b; });
    m_indexPool.clear();
    // Filled from 999 down to 1, so the lowest free index ends on top: with 1 and 3 taken the pool
    // ends ..., 5, 4, 2, and back() is 2.
    for (uint32_t index = kMaxFileIndex; index >= 1; --index)
        if (!std::binary_search(taken.begin(), taken.end(), index, [](uint32_t a, uint32_t b) { return a > b; }))
            m_indexPool.push_back(index);
    return true;
}

bool AssetStore::OpenLocked(const std::string& path, bool readOnly, os::OwnedHandle& handle)
{
    Logger* log = GetLogger();
    // At most three attempts, 500 ms apart. Only a sharing violation is retried; any other error
    // fails at once with 3111.
    for (int attempt = 1;; ++attempt) {
        int error = 0;
        handle.reset(os::OpenSharedFile(path.c_str(), !readOnly, &error));
        if (handle)
            return true;
        if (error != os::kSharingViolation) {
            log->Log(LogLevelError, 3111, error, "Couldn't open WAD file {0}. CreateFile returned {1}.", path, error);
            return false;
        }
        if (attempt == kLockedAttempts) {
            log->Log(LogLevelError, 3116, error,
                     "Couldn't open WAD file {0}. The file is locked by another process. Aborting streaming.", path);
            // The third sharing violation ends the whole run, not just this file, with
            // kResultStoreLocked.
            m_host.Terminate(false, kResultStoreLocked);
            return false;
        }
        log->Log(LogLevelWarning, 0, 0,
                 "Couldn't open WAD file {0}. The file is locked by another process. Retrying in 500ms...", path);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockedRetryMilliseconds));
    }
}

bool AssetStore::OpenWadFile(const std::string& path, bool readOnly)
{
    Logger* log = GetLogger();
    StreamingStatistics& statistics = m_host.GetStatistics();
    // The unique_ptr owns the file until it is released into m_files, so every early return frees
    // it.
    auto file = std::make_unique<WadFile>();
    file->path = path;
    if (!OpenLocked(path, readOnly, file->file)) {
        // Not deleted: it could not be opened, or another writer holds it.
        ++statistics.invalidWadFileCount;
        return false;
    }
    int error = 0;
    uint64_t size = 0;
    if (!os::GetFileSize(file->file.get(), size, &error)) {
        log->Log(LogLevelError, 3111, error, "Couldn't open WAD file {0}. CreateFile returned {1}.", path, error);
        DiscardInvalid(std::move(file), readOnly);
        return false;
    }
    // A file of 4 GiB or more cannot be of this format: its offsets are 32 bits wide.
    if (size < WadDirectory::kRegionSize || size > kMaxStoreFileSize) {
        log->Log(LogLevelError, 3112, 0, "Found invalid WAD file {0} of size {1} bytes.", path, size);
        DiscardInvalid(std::move(file), readOnly);
        return false;
    }
    // The cast is exact because the check above bounds size at 0xFFFFFFFF.
    file->fileEnd = static_cast<uint32_t>(size);
    // Only the directory region at the front is mapped. Data regions are reached through the file
    // handle.
    file->view = os::MapFileShared(file->file.get(), WadDirectory::kRegionSize, !readOnly, &error);
    if (file->view == nullptr) {
        log->Log(LogLevelError, 3114, error, "Couldn't open WAD file {0}. MapViewOfFile returned {1}.", path, error);
        DiscardInvalid(std::move(file), readOnly);
        return false;
    }
    // When the store is writable, CheckWadFile may repair the directory in place. A file it
    // rejects is discarded like one of bad size.
    if (!CheckWadFile(*file, size, readOnly)) {
        DiscardInvalid(std::move(file), readOnly);
        return false;
    }
    // Each opened or created file gets the next order number, in sequence.
    file->order = m_nextOrder++;
    m_files.push_back(file.release());
    log->Log(LogLevelInfo, 0, 0, "Found existing WAD file {0}", path);
    return true;
}

void AssetStore::DiscardInvalid(std::unique_ptr<WadFile> file, bool readOnly)
{
    // The path is copied and the file closed before the delete, so the delete does not meet this
    // process's own open handle.
    const std::string path = file->path;
    file->Close();
    ++m_host.GetStatistics().invalidWadFileCount;
    // Read-only stores and stopping runs keep the file on disk, but it still counts as invalid.
    if (readOnly || m_host.IsStopping())
        return;
    int error = 0;
    if (os::DeleteFile(path.c_str(), &error))
        GetLogger()->Log(LogLevelInfo, 0, 0, "Deleted invalid WAD file {0}.", path);
    else
        GetLogger()->Log(LogLevelError, 3115, error, "Couldn't delete invalid WAD file {0}. DeleteFile returned {1}.",
                         path, error);
}

bool AssetStore::CheckWadFile(WadFile& file, uint64_t fileSize, bool readOnly)
{
    WadDirectory directory = file.GetDirectory();
    // Repairs are allowed only for a writable store (the third argument).
    const WadDirectory::CheckResult result = directory.Check(file.path, fileSize, !readOnly);
    Logger* log = GetLogger();
    for (const WadDirectory::Message& message : result.messages)
        log->Log(message.level, message.code, message.systemError, "{0}", message.text);
    StreamingStatistics& statistics = m_host.GetStatistics();
    // Rebuilt lists are added to the corrupt file count, and cleared entries to the invalidated
    // asset count.
    statistics.corruptWadFileCount += result.listRebuilds;
    statistics.invalidatedAssetCount += result.clearedEntries;
    // usedEntries is set only for a kept file; CollectFreeBlocks and MakeRoom compare it with the
    // entry count.
    if (result.valid)
        file.usedEntries = directory.CountUsed();
    return result.valid;
}

void AssetStore::CloseWadFile(WadFile* file)
{
    if (file == nullptr)
        return;
    // Free blocks are dropped first, so the set never holds a pointer to the freed file. A file
    // missing from the list is still freed.
    DropFreeBlocks(*file);
    auto at = std::find(m_files.begin(), m_files.end(), file);
    if (at != m_files.end())
        m_files.erase(at);
    delete file;
}

void AssetStore::AddFreeBlock(WadFile& file, uint32_t offset, uint32_t size)
{
    m_freeBlocks.insert(FreeBlock{&file, offset, size});
}

void AssetStore::DropFreeBlocks(const WadFile& file)
{
    // erase returns the next iterator, so the walk stays valid while it removes blocks.
    for (auto it = m_freeBlocks.begin(); it != m_freeBlocks.end();) {
        if (it->file == &file)
            it = m_freeBlocks.erase(it);
        else
            ++it;
    }
}

bool AssetStore::CollectFreeBlocks(WadFile& file)
{
    WadDirectory directory = file.GetDirectory();
    // A file with no free entry cannot describe another region, so its gaps are not offered. The
    // result is always true.
    if (file.usedEntries >= directory.GetEntryCount())
        return true;
    directory.ForEachGap(file.fileEnd, [&](uint32_t offset, uint32_t size) { AddFreeBlock(file, offset, size); });
    return true;
}

bool AssetStore::PlaceAsset(AssetState& asset, const AssetManifest::AssetEntry& row, uint32_t size, const uint8_t* sha1)
{
    WadFile* file = nullptr;
    WadEntry* entry = nullptr;
    if (!PlaceAsset(row.GetAssetId(), size, row.GetStoreCompression(), sha1, file, entry))
        return false;
    // The asset's place is set only on success. On failure it is left as it was.
    asset.storeFile = file;
    asset.storeEntry = entry;
    return true;
}

bool AssetStore::PlaceAsset(uint64_t assetId, uint32_t size, uint8_t compression, const uint8_t* sha1, WadFile*& file,
                            WadEntry*& entry)
{
    // Both outputs are null on any failure.
    file = nullptr;
    entry = nullptr;
    // Best fit: the smallest block of at least `size` bytes, the lowest offset among equals. In
    // the set's order (size, then offset, descending) that is the block just before the first
    // one smaller than `size`.
    auto bestFit = [&]() {
        auto it = m_freeBlocks.end();
        // With size 0, size - 1 would wrap to UINT32_MAX, so the probe is skipped and end() steps
        // back to the last, smallest block.
        if (size > 0) {
            WadFile last;
            last.order = UINT32_MAX;
            // The probe sorts just before every block of size - 1 bytes or less. With blocks of
            // 500, 300 and 100 bytes and size 200, lower_bound lands on 100 and the step back
            // picks 300.
            it = m_freeBlocks.lower_bound(FreeBlock{&last, UINT32_MAX, size - 1});
        }
        // Landing on begin() means that no block is large enough, or that the set is empty.
        if (it == m_freeBlocks.begin())
            return m_freeBlocks.end();
        return --it;
    };
    auto found = bestFit();
    if (found == m_freeBlocks.end()) {
        // On success MakeRoom has added a block of exactly size bytes, so the second search has at
        // least that block to find.
        if (!MakeRoom(size))
            return false;
        found = bestFit();
        if (found == m_freeBlocks.end())
            return false;
    }
    const FreeBlock block = *found;
    // The block leaves the set before the entry is filled; AllocateAssetSpace puts any remainder
    // back.
    m_freeBlocks.erase(found);
    entry = AllocateAssetSpace(assetId, size, compression, sha1, block);
    if (entry == nullptr)
        return false;
    file = block.file;
    return true;
}

WadEntry* AssetStore::AllocateAssetSpace(uint64_t assetId, uint32_t size, uint8_t compression, const uint8_t* sha1,
                                         const FreeBlock& block)
{
    WadFile& file = *block.file;
    WadDirectory directory = file.GetDirectory();
    const uint32_t index = directory.FindFreeEntry();
    if (index == WadDirectory::kNoEntry) {
        GetLogger()->Log(LogLevelError, 3190, 0,
                         "Error placing downloaded asset {0}. The target WAD file {1} unexpectedly had no available "
                         "directory entries.",
                         DigestToHex(sha1), file.path);
        return nullptr;
    }
    directory.Place(index, assetId, block.offset, size, compression, sha1);
    ++file.usedEntries;
    // The unused tail goes back into the set: a 1000-byte block at offset 65536 holding a 300-byte
    // asset leaves 700 bytes at 65836.
    if (block.size > size)
        AddFreeBlock(file, block.offset + size, block.size - size);
    // Once the last entry is used, the file's remaining blocks are dropped, since no entry could
    // describe them.
    if (file.usedEntries == directory.GetEntryCount()) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "WAD file {0} is now full.", file.path);
        DropFreeBlocks(file);
    }
    return &directory.GetEntry(index);
}

bool AssetStore::MakeRoom(uint32_t size)
{
    WadFile* target = nullptr;
    // Files are tried in list order. A file qualifies when it has a free entry and its end, grown
    // by size, stays within kMaxFileEnd.
    for (WadFile* file : m_files) {
        if (file->usedEntries < file->GetDirectory().GetEntryCount() &&
            static_cast<uint64_t>(file->fileEnd) + size <= WadDirectory::kMaxFileEnd) {
            target = file;
            break;
        }
    }
    if (target == nullptr)
        target = CreateWadFile();
    if (target == nullptr)
        return false;
    // Offsets are 32 bits wide: a region that would end past 4 GiB cannot be described.
    if (static_cast<uint64_t>(target->fileEnd) + size > kMaxStoreFileSize)
        return false;
    return GrowWadFile(*target, size);
}

bool AssetStore::GrowWadFile(WadFile& file, uint32_t size)
{
    // The file grows with the region at once (a hole until its data arrives): a run that ends
    // before writing it, killed or not, leaves entries that lie inside the file, which a
    // read-only open accepts as partly written.
    const uint32_t end = file.fileEnd + size;
    int error = 0;
    if (!os::SetFileSize(file.file.get(), end, &error)) {
        GetLogger()->Log(LogLevelWarning, 0, error, "Couldn't grow WAD file {0} to {1} bytes.", file.path, end);
        return false;
    }
    // The block is added at the old end before fileEnd moves: growing a 65,536-byte file by 4096
    // adds a block at 65536 and sets fileEnd to 69632.
    AddFreeBlock(file, file.fileEnd, size);
    file.fileEnd = end;
    return true;
}

WadFile* AssetStore::CreateWadFile()
{
    Logger* log = GetLogger();
    std::string path;
    for (;;) {
        // Each popped index is used up, even when it is skipped or creation fails. A path that
        // already exists, such as a file kept on disk but not opened, is passed over.
        if (m_indexPool.empty()) {
            log->Log(LogLevelError, 3198, 0, "Couldn't create WAD file. No WAD indices available.");
            return nullptr;
        }
        // back() holds the lowest free index, because FindWadFiles ordered the pool that way.
        const uint32_t index = m_indexPool.back();
        m_indexPool.pop_back();
        path = FileName(m_folder, index);
        if (!os::PathExists(path.c_str()))
            break;
    }
    auto file = std::make_unique<WadFile>();
    file->path = path;
    int error = 0;
    file->file.reset(os::CreateSharedFile(path.c_str(), &error));
    if (!file->file) {
        log->Log(LogLevelError, 3191, error, "Couldn't create WAD file {0}. CreateFile returned {1}.", path, error);
        return nullptr;
    }
    // Once the file exists, any failure closes and deletes it, so no half-made file is left for
    // the next scan.
    auto fail = [&](int32_t code, const char* call) {
        log->Log(LogLevelError, code, error, "Couldn't create WAD file {0}. {1} returned {2}.", path, call, error);
        file->Close();
        os::DeleteFile(path.c_str());
        return nullptr;
    };
    // The new file is sized to just the directory region before it is mapped.
    if (!os::SetFileSize(file->file.get(), WadDirectory::kRegionSize, &error))
        return fail(3192, "CreateFileMapping");
    file->view = os::MapFileShared(file->file.get(), WadDirectory::kRegionSize, true, &error);
    if (file->view == nullptr)
        return fail(3193, "MapViewOfFile");
    // The fresh directory is written through the writable mapping. fileEnd equals the region size,
    // so the file holds no data and has no free blocks until MakeRoom grows it.
    WadDirectory::InitializeCreated(static_cast<uint8_t*>(file->view));
    file->fileEnd = WadDirectory::kRegionSize;
    file->order = m_nextOrder++;
    WadFile* created = file.release();
    m_files.push_back(created);
    log->Log(LogLevelInfo, 0, 0, "Created new WAD file {0}", path);
    return created;
}

void AssetStore::RebuildAssetList(WadFile& file)
{
    // Rebuild's result, the number of used entries it relinked, replaces the counter.
    file.usedEntries = file.GetDirectory().Rebuild();
}

void AssetStore::ReleaseAssetEntry(WadFile& file, WadEntry& entry)
{
    // Offset and size are read first, because ClearAssetEntry zeroes the entry and both would then
    // read 0.
    const uint32_t offset = entry.GetDataOffset();
    const uint32_t size = entry.GetSize();
    ClearAssetEntry(file, entry);
    AddFreeBlock(file, offset, size);
    --file.usedEntries;
}

void AssetStore::ClearAssetEntry(WadFile& file, WadEntry& entry)
{
    WadDirectory directory = file.GetDirectory();
    // IndexOf turns the entry reference back into its directory index for Clear.
    directory.Clear(directory.IndexOf(entry));
    ++m_host.GetStatistics().invalidatedAssetCount;
}

bool AssetStore::InvalidateStore(bool readOnly)
{
    // A copy: nothing here opens or closes files, but the list must not move under the walk.
    const FileList files = m_files;
    for (WadFile* file : files) {
        // A cancel stops at a file boundary, so later files are neither bound nor invalidated.
        if (m_host.IsCancelled())
            break;
        InvalidateAssets(*file, readOnly);
    }
    return true;
}

void AssetStore::InvalidateAssets(WadFile& file, bool readOnly)
{
    Logger* log = GetLogger();
    StreamingStatistics& statistics = m_host.GetStatistics();
    // Releasing needs both the invalidation flag and a writable store; otherwise partial and
    // outdated entries stay and count as valid.
    const bool invalidate = m_invalidation && !readOnly;
    WadDirectory directory = file.GetDirectory();
    const uint32_t count = directory.GetEntryCount();
    uint32_t valid = 0;
    uint32_t partial = 0;
    uint32_t outdated = 0;
    bool released = false;
    zel::vector<AssetState*> bound;
    // The head's low 16 bits hold a 1-based entry number, as does each next link. 0 ends the list,
    // and a number past count stops the walk.
    uint32_t index = directory.GetHeader().GetHead() & 0xFFFF;
    // The list was checked at opening; the bound only guards against a change since.
    for (uint32_t steps = 0; index != 0 && index <= count && steps < count; ++steps) {
        WadEntry& entry = directory.GetEntry(index - 1);
        // The next link is read before the entry may be released below, since releasing zeroes it.
        index = entry.GetNext();
        AssetState* asset = m_host.FindAssetState(entry.GetAssetId());
        // A complete entry of a known asset is bound even in a read-only store, with one received
        // range covering the whole entry: size 5000 gives (0, 5000).
        if (asset != nullptr && entry.IsComplete()) {
            asset->storeFile = &file;
            asset->storeEntry = &entry;
            asset->receivedRanges.clear();
            asset->receivedRanges.push_back(AssetState::Range(0, entry.GetSize()));
            bound.push_back(asset);
            ++valid;
            continue;
        }
        if (!invalidate) {
            ++valid;
            continue;
        }
        // A known asset with an incomplete entry counts as partial. An id the host does not know
        // counts as outdated, complete or not.
        if (asset != nullptr) {
            log->Log(LogLevelInfo, 0, 0,
                     "Invalidating entry for partially downloaded asset {0} in WAD file {1} ({2} of {3} bytes "
                     "written).",
                     AssetIdToHex(entry.GetAssetId()), file.path, entry.GetBytesWritten(), entry.GetSize());
            ++partial;
        } else {
            log->Log(LogLevelInfo, 0, 0, "Invalidating entry for outdated asset {0} in WAD file {1}",
                     AssetIdToHex(entry.GetAssetId()), file.path);
            ++outdated;
        }
        ReleaseAssetEntry(file, entry);
        released = true;
    }
    uint32_t corrupt = 0;
    // Verification runs per file, after its walk, so only the places just bound in this file are
    // hashed.
    if (m_recovery) {
        // An asset bound twice (two complete entries of one id) keeps the later place only.
        zel::vector<AssetState*> places;
        for (AssetState* asset : bound)
            if (std::find(places.begin(), places.end(), asset) == places.end())
                places.push_back(asset);
        corrupt = VerifyAssets(places, readOnly);
        // Clamped so that valid cannot wrap below 0.
        valid -= std::min(valid, corrupt);
        // A read-only store releases nothing on a hash failure, so its list is not rebuilt for
        // that.
        released = released || (corrupt != 0 && !readOnly);
    }
    // The list is rebuilt once, after the walk and the verification, and the used count is taken
    // from the rebuild.
    if (released)
        RebuildAssetList(file);
    statistics.partialAssetCount += partial;
    statistics.outdatedAssetCount += outdated;
    statistics.corruptAssetCount += corrupt;
    log->Log(LogLevelInfo, 0, 0,
             "Found WAD file {0} with {1} valid assets, {2} outdated assets, {3} partially-written assets and {4} "
             "corrupt assets.",
             file.path, valid, outdated, partial, corrupt);
}

uint32_t AssetStore::VerifyAssets(zel::vector<AssetState*>& assets, bool readOnly)
{
    // Sorted by data offset so the file is read front to back; the stable sort keeps equal offsets
    // in their order.
    std::stable_sort(assets.begin(), assets.end(), [](const AssetState* a, const AssetState* b) {
        return a->storeEntry->GetDataOffset() < b->storeEntry->GetDataOffset();
    });
    uint32_t failed = 0;
    for (AssetState* asset : assets) {
        // Assets after a cancel stay bound and unverified.
        if (m_host.IsCancelled())
            break;
        if (!VerifyAsset(*asset, readOnly)) {
            // A failed check always drops the asset's place, in either store mode; VerifyAsset
            // alone decides whether the entry is released.
            asset->ClearStorePlace();
            ++failed;
        }
    }
    return failed;
}

bool AssetStore::VerifyAsset(AssetState& asset, bool readOnly)
{
    WadFile& file = *asset.storeFile;
    WadEntry& entry = *asset.storeEntry;
    Logger* log = GetLogger();
    ++m_host.GetStatistics().verifiedAssetCount;
    const uint64_t assetId = entry.GetAssetId();
    const uint32_t offset = entry.GetDataOffset();
    const uint32_t size = entry.GetSize();
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha1(), nullptr) != 1)
        return true;  // nothing was checked: the place stays
    zel::vector<uint8_t> buffer;
    // The buffer holds one chunk at most: a 2.5 MiB asset is read as 1 MiB, 1 MiB and 0.5 MiB into
    // the same buffer. A 0-byte asset skips the loop and compares the hash of no data.
    buffer.resize(std::min<uint32_t>(size, kRecoveryChunk));
    for (uint32_t done = 0; done < size;) {
        if (m_host.IsCancelled())
            return true;  // an interrupted check leaves the asset as it was
        const uint32_t chunk = std::min<uint32_t>(size - done, kRecoveryChunk);
        size_t got = 0;
        int error = 0;
        // A read failure returns false without releasing the entry; the caller only clears the
        // asset's place.
        if (!file.ReadAt(static_cast<uint64_t>(offset) + done, buffer.data(), chunk, got, &error)) {
            log->Log(LogLevelError, 3251, error,
                     "Error verifying existing asset {0} from WAD file {1}. ReadFile returned {2}.",
                     AssetIdToHex(assetId), file.path, error);
            return false;
        }
        if (got != chunk) {
            // The file ended before the region did (cut short since it was checked).
            error = ENODATA;
            log->Log(LogLevelError, 3252, error,
                     "Error verifying existing asset {0} from WAD file {1}. GetOverlappedResult returned {2}.",
                     AssetIdToHex(assetId), file.path, error);
            return false;
        }
        EVP_DigestUpdate(digest.get(), buffer.data(), chunk);
        done += chunk;
        // Progress counts bytes across all assets against the total that PrepareAssetRecovery
        // measured, and the UI is polled after each chunk.
        m_recoveryBytesDone += chunk;
        m_recoveryMeter.Update(m_recoveryBytesDone);
        SendRecoveryProgress();
        m_host.PollUi();
    }
    uint8_t computed[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.get(), computed, &length);
    // The SHA-1 of the region is compared with the digest stored in the entry.
    if (DigestEquals(computed, entry.GetSha1()))
        return true;
    log->Log(LogLevelInfo, 0, 0,
             "Invalidating entry for corrupt asset {0} in WAD file {1} (computed hash {2} doesn't match expected hash "
             "{3})",
             AssetIdToHex(assetId), file.path, DigestToHex(computed), DigestToHex(entry.GetSha1()));
    // A read-only store only forgets the place; the worker releases it.
    if (!readOnly)
        ReleaseAssetEntry(file, entry);
    return false;
}

void AssetStore::PrepareAssetRecovery()
{
    StartAssetRecovery();
    uint64_t total = 0;
    for (WadFile* file : m_files) {
        WadDirectory directory = file->GetDirectory();
        const uint32_t count = directory.GetEntryCount();
        uint32_t index = directory.GetHeader().GetHead() & 0xFFFF;
        // The same walk as InvalidateAssets: it sums the sizes of the complete entries whose asset
        // the host knows, the entries that binding and recovery will hash.
        for (uint32_t steps = 0; index != 0 && index <= count && steps < count; ++steps) {
            const WadEntry& entry = directory.GetEntry(index - 1);
            index = entry.GetNext();
            if (entry.IsComplete() && m_host.FindAssetState(entry.GetAssetId()) != nullptr)
                total += entry.GetSize();
        }
    }
    m_host.GetStatistics().totalRecoverySize = total;
    // The byte counter and the meter restart at zero against this total.
    m_recoveryBytesDone = 0;
    m_recoveryMeter.Reset(total);
}

void AssetStore::StartAssetRecovery()
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Asset recovery started.");
    m_host.SendPhase(kRecoveryPhase);
}

void AssetStore::SendRecoveryProgress()
{
    ProgressInfo progress{};
    const uint64_t total = m_recoveryMeter.GetTotal();
    // When there is nothing to hash, progress reports 100 percent; otherwise, 256 MiB done of 1
    // GiB gives 25.
    progress.percent =
        total != 0 ? static_cast<double>(m_recoveryBytesDone) * 100.0 / static_cast<double>(total) : 100.0;
    progress.averageRate = m_recoveryMeter.GetAverageRate();
    progress.currentRate = m_recoveryMeter.GetCurrentRate();
    progress.secondsRemaining = m_recoveryMeter.GetSecondsRemaining();
    progress.bytesDone = m_recoveryBytesDone;
    progress.bytesTotal = total;
    m_host.SendProgress(progress);
}

void AssetStore::FillStatistics(StreamingStatistics& statistics) const
{
    statistics.wadFileCount = m_files.size();
    // The gap count is the size of the free set, so the gaps of full files, which were dropped,
    // are not counted.
    statistics.wadFileGapCount = m_freeBlocks.size();
    uint64_t total = 0;
    for (const WadFile* file : m_files)
        total += file->fileEnd;
    uint64_t gaps = 0;
    for (const FreeBlock& block : m_freeBlocks)
        gaps += block.size;
    statistics.totalWadFileSize = total;
    // Sizes include each file's directory region; the used size is the total minus the free
    // blocks, clamped at 0.
    statistics.usedWadFileSize = total - std::min(total, gaps);
}

}  // namespace ZEL
