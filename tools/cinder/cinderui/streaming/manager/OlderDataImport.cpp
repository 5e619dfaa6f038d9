/*
 * Moves asset data left by older installs into the store, in two passes run in order. First, each
 * .manifest in the asset folder is loaded through the host. Its PAKs that are still on disk are
 * sized into memory-bounded batches and driven through the host's hash, extract and insert stages.
 * Then every .pak under the asset folder is read directly, its directory parsed and each asset
 * copied into a WAD entry, hashed and verified. Both passes share m_meter and m_bytesDone for
 * progress, and a PAK or manifest is deleted only after it fully imported.
 */
#include "cinder/cinderui/streaming/manager/OlderDataImport.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/AssetMap.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/PakState.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingSha1.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "cinder/cinderui/streaming/WadFile.h"
#include "cinder/cinderui/streaming/manager/StoreRegionDigest.h"
#include "log/Logger.h"
#include "os/File.h"
#include "os/FileAccess.h"
#include "os/FileSystem.h"
#include "os/LittleEndian.h"
#include "os/OwnedHandle.h"
#include "os/SharedFile.h"
#include "os/SystemInfo.h"

namespace ZEL {
namespace {

using os::LoadLittleEndian;

// Compares the text from the last dot onward, lowercased, with suffix, so suffix must be given
// lowercase with its dot: "Data.PAK" matches ".pak", "x.pak.bak" does not, and a name with no dot
// never matches.
bool EndsWithNoCase(const std::string& name, const char* suffix)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string tail = name.substr(dot);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == suffix;
}

}  // namespace

// Physical memory is read once here, and every batch sizing after uses this value.
OlderDataImport::OlderDataImport(OlderDataImportHost& host, std::string assetFolder, std::string localFolder)
    : m_host(host),
      m_assetFolder(std::move(assetFolder)),
      m_localFolder(std::move(localFolder)),
      m_physicalMemory(os::GetPhysicalMemory())
{
}

// A cancel before or between the passes returns true, since cancelling is not a failure; a failed
// installed-data pass returns false and skips the classic depot.
bool OlderDataImport::Import()
{
    if (m_host.IsCancelled())
        return true;
    if (!ImportInstalledData())
        return false;
    if (m_host.IsCancelled())
        return true;
    return ImportClassicDepot();
}

// Half of physical memory, capped at 2 GiB when wow64 is set and 1 GiB otherwise: 8 GiB gives 1
// GiB without wow64, while 1.5 GiB gives 768 MiB either way.
uint64_t OlderDataImport::MemoryBudget(uint64_t physicalMemory, bool wow64)
{
    const uint64_t limit = wow64 ? 2147483648ull : 1073741824ull;
    return std::min(physicalMemory / 2, limit);
}

// The smallest power of two at or above sourceBytes, no more than kMaxMemoryShare: 3000 gives
// 4096, and 0 gives 1.
uint64_t OlderDataImport::MemoryShare(uint64_t sourceBytes)
{
    uint64_t share = 1;
    while (share < sourceBytes && share < kMaxMemoryShare)
        share <<= 1;
    return std::min(share, kMaxMemoryShare);
}

// Turns a PAK's stage and work fraction into bytes of its file size: hashing fills the first 10%,
// extracting 10% to 90%, inserting the last 10%, an aborted PAK counts whole and any other stage
// counts 0. A 1000-byte PAK extracting with 50 of 100 done weighs 1000 × (0.1 + 0.8 × 0.5) = 500.
uint64_t OlderDataImport::StageWeight(uint32_t stage, uint64_t done, uint64_t total, uint64_t fileSize)
{
    const double f = total != 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(total)) : 0.0;
    const auto size = static_cast<double>(fileSize);
    switch (stage) {
    case kHashing:
    case kHashed: return static_cast<uint64_t>(size * 0.1 * f);
    case kExtracting:
    case kExtracted: return static_cast<uint64_t>(size * (0.1 + 0.8 * f));
    case kInserting:
    case kInserted: return static_cast<uint64_t>(size * (0.9 + 0.1 * f));
    case kAborted: return fileSize;
    default: return 0;
    }
}

void OlderDataImport::SendImportProgress()
{
    ProgressInfo progress{};
    const uint64_t total = m_host.GetStatistics().totalImportSize;
    // With nothing to import the percentage reads 100 instead of dividing by zero.
    progress.percent = total != 0 ? static_cast<double>(m_bytesDone) * 100.0 / static_cast<double>(total) : 100.0;
    progress.averageRate = m_meter.GetAverageRate();
    progress.currentRate = m_meter.GetCurrentRate();
    progress.secondsRemaining = m_meter.GetSecondsRemaining();
    progress.bytesDone = m_bytesDone;
    progress.bytesTotal = total;
    m_host.SendProgress(progress);
}

// Removes the file's folder and then each parent in turn while it lies strictly below
// m_assetFolder, so the asset folder itself always stays; the first nonzero result from
// RemoveFolder ends the climb.
void OlderDataImport::RemoveEmptyFolders(const std::string& filePath)
{
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos)
        return;
    std::string folder = filePath.substr(0, slash);
    while (folder != m_assetFolder && folder.size() > m_assetFolder.size() &&
           folder.compare(0, m_assetFolder.size(), m_assetFolder) == 0) {
        if (os::RemoveFolder(folder.c_str()) != 0)
            return;
        const size_t up = folder.rfind('/');
        if (up == std::string::npos)
            return;
        folder.resize(up);
    }
}

// --- installed data ---------------------------------------------------------------------------

bool OlderDataImport::ImportInstalledData()
{
    std::vector<os::FolderEntry> entries;
    // A missing or unlistable asset folder means nothing to import, not a failure.
    if (!os::ListFolder(m_assetFolder.c_str(), entries))
        return true;
    for (const os::FolderEntry& entry : entries) {
        if (!entry.isFile || !EndsWithNoCase(entry.name, ".manifest"))
            continue;
        // A failed manifest ends the pass and makes Import return false; later manifests are not
        // tried.
        if (!ImportManifest(m_assetFolder + "/" + entry.name))
            return false;
        if (Stopped())
            break;
    }
    return true;
}

// Loads the manifest through the host, imports its PAKs that are still on disk and releases it.
// The .manifest file is deleted only when every PAK imported and no cancel or stop came, so
// otherwise a later start runs it again. Returns false when loading, the store check or batching
// fails, not for PAKs that merely failed.
bool OlderDataImport::ImportManifest(const std::string& path)
{
    if (!m_host.InitializeManifest(path))
        return false;
    // Nothing the store holds is given up here: an asset the store already has complete is
    // skipped by the insertion, so a failed import loses nothing.
    bool ok = m_host.CheckStore();
    // A failed store check leaves allImported false, so the manifest file stays.
    bool allImported = ok;
    if (ok) {
        std::vector<PakState*> paks;
        uint64_t total = 0;
        for (PakState* pak : m_host.GetPaks()) {
            const uint8_t compression = pak->entry->GetCompression();
            // The file on disk carries a suffix by the PAK's compression: 1 adds ".zlib", 2 adds
            // ".lzma2", any other value none.
            const std::string local = m_assetFolder + "/" + pak->name +
                                      (compression == 1   ? ".zlib"
                                       : compression == 2 ? ".lzma2"
                                                          : "");
            // A PAK imported by an earlier start (or never installed) is not there any more.
            if (!os::PathExists(local.c_str()))
                continue;
            m_host.PrepareImportPak(*pak, local);
            // RunImportBatch looks the file up here to delete it once the PAK finishes; the map is
            // cleared with the manifest release.
            m_localPaths[pak] = local;
            paks.push_back(pak);
            total += pak->GetFileSize();
        }
        // The total covers only PAKs found on disk and is the base for the progress percentage and
        // the meter.
        m_host.GetStatistics().totalImportSize = total;
        // Failures accumulate across manifests, so this manifest's own failures are the difference
        // from this snapshot.
        const uint32_t failedBefore = m_importFailedPaks;
        ok = ImportPakBatches(paks);
        allImported = ok && m_importFailedPaks == failedBefore;
    }
    m_host.ReleaseManifest();
    m_localPaths.clear();
    if (ok && allImported && !m_host.IsCancelled() && !m_host.IsStopping())
        os::DeleteFile(path.c_str());
    return ok;
}

// Runs the PAKs through the pipeline in batches, largest first by manifest size, sizing each batch
// from the front of what remains. After the last batch, or a stop, it waits for the last batch to
// settle before m_running is cleared.
bool OlderDataImport::ImportPakBatches(std::vector<PakState*> paks)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Import of installed data started.");
    m_host.SendPhase(kInstalledPhase);
    m_meter.Reset(m_host.GetStatistics().totalImportSize);
    m_bytesDone = 0;
    // Stable, so PAKs of equal size keep manifest order.
    std::stable_sort(paks.begin(), paks.end(),
                     [](const PakState* a, const PakState* b) { return a->entry->GetSize() > b->entry->GetSize(); });
    uint64_t completed = 0;
    size_t count = 0;
    bool ok = SizeImportBatch(paks, count);
    while (!paks.empty() && ok && !Stopped()) {
        const size_t n = std::min(paks.size(), count);
        std::vector<PakState*> batch(paks.begin(), paks.begin() + static_cast<std::ptrdiff_t>(n));
        paks.erase(paks.begin(), paks.begin() + static_cast<std::ptrdiff_t>(n));
        ok = RunImportBatch(batch, completed);
        if (ok)
            ok = SizeImportBatch(paks, count);
    }
    m_host.GetStatistics().assetImportSpeed = static_cast<float>(m_meter.GetAverageRate());
    // Polls every 100 ms until no PAK of the last batch is hashing, extracting or inserting, so
    // work already handed to the host comes to rest after a stop.
    for (;;) {
        bool running = false;
        for (PakState* pak : m_running) {
            const uint32_t stage = m_host.GetPakStage(*pak);
            running = running || stage == kHashing || stage == kExtracting || stage == kInserting;
        }
        if (!running)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_running.clear();
    return ok;
}

// Counts how many PAKs from the front of paks form the next batch, looking at no more than the
// host's active job limit (at least 1). Each PAK's target bytes plus a power-of-two share of its
// source bytes must fit the memory budget with those already chosen. Returns false only when a
// disk check fails, which aborts the import.
bool OlderDataImport::SizeImportBatch(const std::vector<PakState*>& paks, size_t& count)
{
    const uint64_t budget = MemoryBudget(m_physicalMemory, m_wow64);
    const uint32_t limit = std::max<uint32_t>(1, m_host.GetActivePakJobLimit());
    const AssetManifest* manifest = m_host.GetManifest();
    count = 0;
    uint64_t batchTarget = 0;
    uint64_t batchNeed = 0;
    for (size_t index = 0; index < paks.size() && index < limit; ++index) {
        const PakState& pak = *paks[index];
        AssetManifest::AssetList rows;
        if (manifest != nullptr)
            manifest->GetPakAssets(pak.index, rows);
        uint64_t target = 0;
        uint64_t source = 0;
        for (const AssetManifest::AssetEntry* row : rows) {
            target += AssetMap::TargetBytes(*row);
            // Source bytes are the stored sizes for an uncompressed PAK and the full sizes
            // otherwise.
            source += pak.entry->GetCompression() == 0 ? row->GetStoredSize() : row->GetFullSize();
        }
        const uint64_t need = target + MemoryShare(source);
        // The target bytes alone overflow the budget: the disk must have room for this PAK's
        // target or the whole import stops, and a batch that is still empty takes this PAK alone.
        if (batchTarget + target > budget) {
            // More than the budget: the PAK goes alone when it is the first, if the disk has room
            // for it, so every batch holds at least one PAK.
            if (!m_host.CheckDiskSpace(target))
                return false;
            if (count == 0)
                count = 1;
            return true;
        }
        // Only a second or later PAK is turned away for its memory need: with a 1024 MiB budget
        // and kMaxMemoryShare allowing 512 MiB, a first PAK of 700 MiB target and a 512 MiB share
        // (need 1212 MiB) still goes in, and any next PAK ends the batch.
        if (count > 0 && batchNeed + need > budget)
            return true;
        count += 1;
        batchNeed += need;
        batchTarget += target;
    }
    if (count == 0 && !paks.empty())
        count = 1;
    return true;
}

// Sums StageWeight over the PAKs, asking the host for each one's stage and work done.
uint64_t OlderDataImport::ImportProgressWeight(const std::vector<PakState*>& paks)
{
    uint64_t weight = 0;
    for (const PakState* pak : paks) {
        uint64_t done = 0;
        uint64_t total = 0;
        m_host.GetPakWork(*pak, done, total);
        weight += StageWeight(m_host.GetPakStage(*pak), done, total, pak->GetFileSize());
    }
    return weight;
}

// Drives one batch through the host's pipeline in rounds until every PAK finished or dropped out,
// or Stopped() reports. target names the stage being waited for: PAKs that reach it move to done,
// and once none wait, done becomes the waiting list and target steps kHashed, kExtracted,
// kInserted, kFinished. Always returns true; failures are counted in m_importFailedPaks.
bool OlderDataImport::RunImportBatch(std::vector<PakState*> waiting, uint64_t& completedBytes)
{
    // m_running keeps the whole batch so ImportPakBatches can wait on it after a stop, even once
    // PAKs leave the waiting list.
    m_running = waiting;
    std::vector<PakState*> done;
    uint32_t target = kHashed;
    Logger* log = GetLogger();
    while (!Stopped()) {
        // Extraction runs across the whole batch at once; while hashing or inserting only the
        // first waiting PAK is looked at each round, so those stages go one PAK at a time in list
        // order.
        const size_t examine = target == kExtracted ? waiting.size() : std::min<size_t>(1, waiting.size());
        size_t looked = 0;
        // looked also counts PAKs that leave the list, since continue runs the loop's increment.
        for (auto it = waiting.begin(); it != waiting.end() && looked < examine; ++looked) {
            PakState* pak = *it;
            if (m_host.GetPakStage(*pak) == target) {
                done.push_back(pak);
                it = waiting.erase(it);
                continue;
            }
            bool remove = false;
            m_host.AdvancePak(*pak, remove);
            const uint32_t stage = m_host.GetPakStage(*pak);
            // A PAK stays while the host neither asked to remove it nor moved it to kFinished or
            // beyond.
            if (!remove && stage < kFinished) {
                ++it;
                continue;
            }
            // The pipeline is done with the PAK: it leaves the batch once, whatever the outcome.
            it = waiting.erase(it);
            // A finished or failed PAK counts whole in completedBytes, so progress reaches the
            // total either way.
            completedBytes += pak->GetFileSize();
            const std::string local = m_localPaths[pak];
            // A PAK ending at any stage other than kFinished, including one the host removed
            // earlier, counts as failed and its file stays for a later start.
            if (stage == kFinished) {
                log->Log(LogLevelInfo, 0, 0, "Imported install PAK file {0}", pak->name);
                os::DeleteFile(local.c_str());
                RemoveEmptyFolders(local);
            } else {
                m_importFailedPaks += 1;
                log->Log(LogLevelWarning, 0, 0, "Couldn't import install PAK file {0}; it stays in place.", pak->name);
            }
        }
        if (waiting.empty()) {
            // With nothing waiting, the batch ends after the last stage or when every PAK dropped
            // out on the way.
            if (target == kFinished || done.empty())
                break;
            // done moves into waiting and is left empty for the next stage.
            waiting.swap(done);
            target = target == kHashed ? kExtracted : target == kExtracted ? kInserted : kFinished;
        }
        std::vector<PakState*> all = waiting;
        all.insert(all.end(), done.begin(), done.end());
        // Completed PAKs count whole, and every PAK still in the batch adds its stage weight.
        m_bytesDone = completedBytes + ImportProgressWeight(all);
        m_meter.Update(m_bytesDone);
        SendImportProgress();
        m_host.PollUi();
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

// --- classic depot ----------------------------------------------------------------------------

bool OlderDataImport::ImportClassicDepot()
{
    // FindClassicPaks fails only when the disk lacks room for the largest PAK found.
    if (!FindClassicPaks())
        return false;
    if (m_classicPaks.empty())
        return true;
    // The index is built once, before any classic PAK, so assets already in the store and those
    // imported earlier in this pass are both recognised as duplicates.
    BuildStoreIndex();
    return ImportClassicPaks();
}

// Walks the asset folder tree depth first with an explicit folder stack, recording path and size
// of each .pak file that opens and reports its size; unlistable folders and unopenable files are
// skipped.
bool OlderDataImport::FindClassicPaks()
{
    m_classicPaks.clear();
    std::vector<std::string> folders{m_assetFolder};
    while (!folders.empty()) {
        const std::string folder = folders.back();
        folders.pop_back();
        std::vector<os::FolderEntry> entries;
        if (!os::ListFolder(folder.c_str(), entries))
            continue;
        for (const os::FolderEntry& entry : entries) {
            const std::string path = folder + "/" + entry.name;
            if (entry.isFolder) {
                folders.push_back(path);
            } else if (entry.isFile && EndsWithNoCase(entry.name, ".pak")) {
                const os::OwnedHandle file(os::OpenFileForReading(path.c_str(), false));
                uint64_t size = 0;
                if (file && os::GetFileSize(file.get(), size))
                    m_classicPaks.emplace_back(path, size);
            }
        }
    }
    if (m_classicPaks.empty())
        return true;
    uint64_t total = 0;
    uint64_t largest = 0;
    for (const ClassicPak& pak : m_classicPaks) {
        total += pak.second;
        largest = std::max(largest, pak.second);
    }
    m_host.GetStatistics().totalImportSize = total;
    // The disk check asks room for the largest PAK only, while the progress total is the sum of
    // all sizes.
    return m_host.CheckDiskSpace(largest);
}

// Maps asset id to entry for every complete entry with a nonzero id in every store WAD file; a
// later entry with the same id replaces an earlier one.
void OlderDataImport::BuildStoreIndex()
{
    m_storeIndex.clear();
    for (WadFile* file : m_host.GetStore().GetFiles()) {
        const WadDirectory directory = file->GetDirectory();
        for (uint32_t index : directory.SortedUsedEntries()) {
            WadEntry& entry = directory.GetEntry(index);
            if (entry.IsComplete() && entry.GetAssetId() != 0)
                m_storeIndex[entry.GetAssetId()] = &entry;
        }
    }
}

// Imports the classic PAKs one at a time in found order, ignoring each one's result. The local
// manifest.txt is deleted after the loop even when a stop cut it short, and the pass always
// returns true.
bool OlderDataImport::ImportClassicPaks()
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Import of classic depot started.");
    m_host.SendPhase(kClassicPhase);
    m_meter.Reset(m_host.GetStatistics().totalImportSize);
    m_bytesDone = 0;
    for (const ClassicPak& pak : m_classicPaks) {
        if (Stopped())
            break;
        ImportPakFile(pak.first, pak.second);
    }
    m_host.GetStatistics().assetImportSpeed = static_cast<float>(m_meter.GetAverageRate());
    const std::string manifest = m_localFolder + "/manifest.txt";
    GetLogger()->Log(LogLevelInfo, 0, 0, "Deleting local manifest {0} after import.", manifest);
    os::DeleteFile(manifest.c_str());
    return true;
}

// Reads the PAK's 16-byte header and directory, then imports each entry with a nonzero stored size
// through ImportPakAsset. Only when the directory was read and every asset imported does it return
// true and delete the PAK and its emptied folders.
bool OlderDataImport::ImportPakFile(const std::string& path, uint64_t size)
{
    Logger* log = GetLogger();
    int error = 0;
    os::OwnedHandle file(os::OpenFileForReading(path.c_str(), false, &error));
    if (!file) {
        log->Log(LogLevelWarning, 0, error, "Couldn't import PAK file {0}. CreateFile returned {1}.", path, error);
        // An unopenable PAK still counts its size in m_bytesDone, so progress can reach the total.
        m_bytesDone += static_cast<uint32_t>(size);
        return false;
    }
    StreamingStatistics& statistics = m_host.GetStatistics();
    const uint32_t importedBefore = statistics.importedAssetCount;
    bool readable = false;
    bool allImported = true;
    uint32_t count = 0;
    uint8_t header[16];
    size_t done = 0;
    if (!os::ReadFileAt(file.get(), 0, header, sizeof header, done, &error) || done != sizeof header) {
        log->Log(LogLevelWarning, 0, error, "Couldn't import PAK file {0}. ReadFile returned {1}.", path, error);
    } else {
        // Header bytes 8 to 11 give the directory's file offset and bytes 12 to 15 its length;
        // dividing by kDirectoryEntrySize gives the entry count, dropping any remainder.
        const uint32_t directoryOffset = LoadLittleEndian<uint32_t>(header + 8);
        count = LoadLittleEndian<uint32_t>(header + 12) / kDirectoryEntrySize;
        // A count of kMaxDirectoryEntries or more is treated as damage before the directory buffer
        // is sized from it.
        if (count >= kMaxDirectoryEntries) {
            log->Log(LogLevelWarning, 0, 0,
                     "Couldn't import PAK file {0}. The PAK file is corrupt (it reports {1} file headers).", path,
                     count);
        } else {
            std::vector<uint8_t> directory(static_cast<size_t>(count) * kDirectoryEntrySize);
            if (!os::ReadFileAt(file.get(), directoryOffset, directory.data(), directory.size(), done, &error) ||
                done != directory.size()) {
                // A short read with no error code is logged as ENODATA.
                log->Log(LogLevelWarning, 0, error != 0 ? error : ENODATA,
                         "Couldn't import PAK file {0}. ReadFile returned {1}.", path, error != 0 ? error : ENODATA);
            } else {
                readable = true;
                for (uint32_t i = 0; i < count; ++i) {
                    // A cancel or stop leaves the PAK incomplete, so it is kept.
                    if (m_host.IsCancelled() || m_host.IsStopping()) {
                        allImported = false;
                        break;
                    }
                    const uint8_t* entry = directory.data() + static_cast<size_t>(i) * kDirectoryEntrySize;
                    // Entries whose stored size field (offset 20) is zero are skipped and do not
                    // keep the PAK.
                    if (LoadLittleEndian<uint32_t>(entry + 20) == 0)
                        continue;
                    if (!ImportPakAsset(entry, file.get(), path))
                        allImported = false;
                }
            }
        }
    }
    // A readable PAK advanced m_bytesDone piece by piece while copying, so only an unreadable one
    // adds its whole size here.
    if (readable) {
        log->Log(LogLevelInfo, 0, 0, "Imported {0} of {1} assets from PAK file {2}.",
                 statistics.importedAssetCount - importedBefore, count, path);
    } else {
        m_bytesDone += static_cast<uint32_t>(size);
    }
    // The handle is closed before the file can be deleted.
    file.reset();
    // A PAK whose assets are not all in the store stays: its assets come from the server, and a
    // later start tries it again.
    if (!readable || !allImported)
        return false;
    os::DeleteFile(path.c_str());
    RemoveEmptyFolders(path);
    return true;
}

// Copies one PAK entry's stored bytes, compressed or not, into a newly placed store entry in
// kCopyPiece pieces, hashing them as stored and, when compressed, also as inflated. The copy is
// read back from the WAD and checked against the stored digest before the id and digests are
// written and the entry published. Any failure or cancel releases the entry, raises
// importFailedAssetCount and returns false.
bool OlderDataImport::ImportPakAsset(const uint8_t* directoryEntry, os::Handle file, const std::string& path)
{
    Logger* log = GetLogger();
    StreamingStatistics& statistics = m_host.GetStatistics();
    AssetStore& store = m_host.GetStore();
    // Directory entry fields, little-endian: name hash at 12, stored size at 20, a nonzero
    // compression flag at 28, and the data offset in the PAK at 32.
    const uint32_t nameHash = LoadLittleEndian<uint32_t>(directoryEntry + 12);
    const uint32_t storedSize = LoadLittleEndian<uint32_t>(directoryEntry + 20);
    const bool compressed = LoadLittleEndian<uint32_t>(directoryEntry + 28) != 0;
    const uint32_t dataOffset = LoadLittleEndian<uint32_t>(directoryEntry + 32);

    const uint8_t noDigest[20] = {};
    WadFile* wad = nullptr;
    WadEntry* entry = nullptr;
    // The entry is placed before its id and digests exist; both are filled in after the data has
    // been hashed.
    if (!store.PlaceAsset(0, storedSize, compressed ? 1 : 0, noDigest, wad, entry)) {
        statistics.importFailedAssetCount += 1;
        return false;
    }
    log->Log(LogLevelDebug, 0, 0, "Importing asset {0:X8} from PAK file {1} into WAD file {2} at offset {3}.", nameHash,
             path, wad->path, entry->GetDataOffset());

    bool ok = true;
    z_stream zs{};
    bool inflating = false;
    int zresult = Z_OK;
    // For compressed data the inflater serves only to hash the content; the stored bytes are what
    // go into the WAD.
    if (compressed) {
        zresult = inflateInit(&zs);
        if (zresult != Z_OK) {
            log->Log(LogLevelWarning, 0, zresult,
                     "Couldn't import asset {0:X8} from PAK file {1}. inflateInit returned {2}.", nameHash, path,
                     zresult);
            ok = false;
        }
        inflating = ok;
    }
    StreamingSha1 stored;
    StreamingSha1 content;
    if (!stored.Start() || !content.Start())
        ok = false;
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kCopyPiece]);
    std::unique_ptr<uint8_t[]> inflated(compressed ? new uint8_t[kCopyPiece] : nullptr);
    uint32_t copied = 0;
    // A stored size of two and a half pieces takes two full reads and a half one.
    while (ok && copied < storedSize) {
        if (m_host.IsCancelled()) {
            ok = false;
            break;
        }
        const uint32_t want = std::min(kCopyPiece, storedSize - copied);
        size_t got = 0;
        int error = 0;
        if (!os::ReadFileAt(file, static_cast<uint64_t>(dataOffset) + copied, piece.get(), want, got, &error) ||
            got != want) {
            // A short read is the end of a file cut short: the asset fails here.
            if (error == 0)
                error = ENODATA;
            log->Log(LogLevelWarning, 0, error,
                     "Couldn't import asset {0:X8} from PAK file {1}. ReadFile returned {2}.", nameHash, path, error);
            ok = false;
            break;
        }
        stored.Update(piece.get(), want);
        if (compressed) {
            zs.next_in = piece.get();
            zs.avail_in = want;
            // One piece of compressed input can inflate to more than kCopyPiece bytes, so inflate
            // runs until the piece is consumed or the stream ends, each round hashing its output
            // and reusing the buffer.
            while (zs.avail_in > 0 && zresult != Z_STREAM_END) {
                zs.next_out = inflated.get();
                zs.avail_out = kCopyPiece;
                zresult = inflate(&zs, Z_SYNC_FLUSH);
                if (zresult != Z_OK && zresult != Z_STREAM_END) {
                    log->Log(LogLevelWarning, 0, zresult,
                             "Couldn't import asset {0:X8} from PAK file {1}. inflate returned {2}.", nameHash, path,
                             zresult);
                    ok = false;
                    break;
                }
                content.Update(inflated.get(), kCopyPiece - zs.avail_out);
            }
        }
        if (!ok)
            break;
        // The piece is written as read, at the entry's data offset plus the bytes already copied.
        if (!wad->WriteAt(static_cast<uint64_t>(entry->GetDataOffset()) + copied, piece.get(), want, &error)) {
            log->Log(LogLevelWarning, 0, error,
                     "Could't import asset {0:X8} from PAK file {1}. WriteFile returned {2}.", nameHash, path, error);
            ok = false;
            break;
        }
        copied += want;
        // Progress advances per piece, so a large asset still moves the meter and keeps the UI
        // polled.
        m_bytesDone += want;
        m_meter.Update(m_bytesDone);
        SendImportProgress();
        m_host.PollUi();
    }
    // Only a stream that inflateInit set up is ended.
    if (inflating)
        inflateEnd(&zs);
    if (ok && compressed && zresult != Z_STREAM_END) {
        // The stored bytes end before their zlib stream does: the asset is damaged.
        log->Log(LogLevelWarning, 0, Z_DATA_ERROR,
                 "Couldn't import asset {0:X8} from PAK file {1}. inflate returned {2}.", nameHash, path, Z_DATA_ERROR);
        ok = false;
    }
    uint8_t storedDigest[20] = {};
    uint8_t contentDigest[20] = {};
    if (ok) {
        // For uncompressed data the content digest is the stored digest.
        ok = stored.Finish(storedDigest);
        if (compressed)
            ok = content.Finish(contentDigest) && ok;
        else
            std::memcpy(contentDigest, storedDigest, sizeof contentDigest);
        // What is in the store must read back as what was read from the PAK.
        uint8_t check[20] = {};
        if (!DigestStoreRegion(*wad, entry->GetDataOffset(), storedSize, check) || !DigestEquals(check, storedDigest)) {
            log->Log(LogLevelWarning, 0, 0,
                     "Couldn't import asset {0:X8} from PAK file {1}. The store's copy does not verify.", nameHash,
                     path);
            ok = false;
        }
    }
    if (!ok) {
        store.ReleaseAssetEntry(*wad, *entry);
        statistics.importFailedAssetCount += 1;
        return false;
    }
    // The asset id is the first 8 bytes of the content digest, read little-endian.
    const uint64_t assetId = LoadLittleEndian<uint64_t>(contentDigest);
    // The id and digest go in before bytes written says the entry is complete, so a reader never
    // sees a complete entry without them.
    std::memcpy(entry->bytes, contentDigest, 8);
    // The stored digest fills entry bytes 24 to 43.
    std::memcpy(entry->bytes + 24, storedDigest, 20);
    entry->PublishBytesWritten(storedSize);
    // A duplicate also counts as imported and returns true, so it does not keep its PAK from
    // deletion.
    statistics.importedAssetCount += 1;
    // An id already indexed, from the store or an earlier import, releases the entry just written
    // and rebuilds that WAD's asset list.
    if (m_storeIndex.count(assetId) != 0) {
        log->Log(LogLevelInfo, 0, 0,
                 "Invalidating imported asset {0:X8} from PAK file {1} with ID {2} because we already had it.",
                 nameHash, path, AssetIdToHex(assetId));
        store.ReleaseAssetEntry(*wad, *entry);
        store.RebuildAssetList(*wad);
        return true;
    }
    // Indexing the new entry makes a later copy of the same asset, in this PAK or another, a
    // duplicate.
    m_storeIndex[assetId] = entry;
    return true;
}

}  // namespace ZEL
