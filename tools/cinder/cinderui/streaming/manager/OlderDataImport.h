#pragma once
// The import of older game data before a streaming run: what an earlier installation left in
// the asset folder goes into the local store instead of being downloaded again.
//
// 1. Installed data: each "*.manifest" of the asset folder with the PAK files it lists. The PAKs
//    go through the run's PAK pipeline (hash, verify, extract, insert) in batches that fit the
//    machine's memory, largest first. Phase 7.
// 2. A classic depot: every ".pak" file below the asset folder, copied into the store asset by
//    asset as it is stored, then "manifest.txt" of the local folder. Phase 6.
//
// A source file is deleted only once all of its assets are in the store (verified); one that
// fails stays where it is and its assets come from the server. Every loop ends: a batch holds at
// least one PAK, a short read is a failure, and a PAK leaves its batch once the pipeline is done
// with it, whatever the outcome.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cinder/cinderui/streaming/manager/OlderDataImportHost.h"
#include "os/Handle.h"
#include "timing/TransferRateMeter.h"

namespace ZEL {

class WadFile;
struct WadEntry;

class OlderDataImport {
public:
    static constexpr uint32_t kInstalledPhase = 7;
    static constexpr uint32_t kClassicPhase = 6;
    static constexpr uint32_t kDirectoryEntrySize = 60;
    static constexpr uint32_t kMaxDirectoryEntries = 100000;
    static constexpr uint32_t kCopyPiece = 65536;
    static constexpr uint64_t kMaxMemoryShare = 201326592;  // 192 MiB

    // PAK pipeline stages seen by the batches.
    enum Stage : uint32_t {
        kDownloaded = 3,
        kHashing = 4,
        kHashed = 5,
        kExtracting = 6,
        kExtracted = 7,
        kInserting = 8,
        kInserted = 9,
        kFinished = 10,
        kAborted = 11,
        kFailed = 12,
    };

    using ClassicPak = std::pair<std::string, uint64_t>;  // path, size

    // assetFolder: where the store, the installed manifests and the classic PAKs are;
    // localFolder: where the classic "manifest.txt" is.
    OlderDataImport(OlderDataImportHost& host, std::string assetFolder, std::string localFolder);

    // Installed data, then (when that succeeded and the run goes on) the classic depot.
    bool Import();

    bool ImportInstalledData();
    bool ImportManifest(const std::string& path);
    bool ImportPakBatches(std::vector<PakState*> paks);
    // How many PAKs from the front of the list form the next batch (at least one while any is
    // left); false when the disk check failed.
    bool SizeImportBatch(const std::vector<PakState*>& paks, size_t& count);
    bool RunImportBatch(std::vector<PakState*> batch, uint64_t& completedBytes);
    uint64_t ImportProgressWeight(const std::vector<PakState*>& paks);

    bool ImportClassicDepot();
    bool FindClassicPaks();
    bool ImportClassicPaks();
    // True when every asset of the file is in the store (the file is then deleted).
    bool ImportPakFile(const std::string& path, uint64_t size);

    // Half the physical memory, at most 1 GiB (2 GiB for a 32-bit process on a 64-bit system).
    static uint64_t MemoryBudget(uint64_t physicalMemory, bool wow64);
    // The read buffer of a PAK whose assets hold `sourceBytes`: the next power of two, at most
    // 192 MiB (at least one byte).
    static uint64_t MemoryShare(uint64_t sourceBytes);
    // The bytes of a PAK of fileSize bytes counted done at this stage and work.
    static uint64_t StageWeight(uint32_t stage, uint64_t done, uint64_t total, uint64_t fileSize);

    // Removes the file's folder and its parents while they are empty, never the asset folder.
    void RemoveEmptyFolders(const std::string& filePath);

    const std::vector<ClassicPak>& GetClassicPaks() const { return m_classicPaks; }
    uint64_t GetImportBytesDone() const { return m_bytesDone; }
    // Overrides the machine's physical memory and WOW64 state (tests).
    void SetMachine(uint64_t physicalMemory, bool wow64)
    {
        m_physicalMemory = physicalMemory;
        m_wow64 = wow64;
    }

private:
    bool Stopped() const { return m_host.IsCancelled() || m_host.IsStopping(); }
    void SendImportProgress();
    bool ImportPakAsset(const uint8_t* entry, os::Handle file, const std::string& path);
    void BuildStoreIndex();

    OlderDataImportHost& m_host;
    std::string m_assetFolder;
    std::string m_localFolder;
    std::vector<ClassicPak> m_classicPaks;
    std::unordered_map<uint64_t, WadEntry*> m_storeIndex;
    std::unordered_map<PakState*, std::string> m_localPaths;
    std::vector<PakState*> m_running;  // the batch being imported
    uint32_t m_importFailedPaks = 0;
    uint64_t m_bytesDone = 0;
    uint64_t m_physicalMemory = 0;
    bool m_wow64 = false;
    TransferRateMeter m_meter;
};

}  // namespace ZEL
