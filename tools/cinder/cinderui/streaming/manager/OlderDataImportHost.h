#pragma once
// What the import of older game data needs of the run that owns it (the streaming manager): its
// flags, store, statistics and launcher messages, and, for installed data, its asset map and
// PAK pipeline, which take the installed PAK files in as if they had been downloaded. Called on
// the run's thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "cinder/types/ProgressInfo.h"

namespace ZEL {

class AssetManifest;
class AssetStore;
struct PakState;
struct StreamingStatistics;

class OlderDataImportHost {
public:
    virtual ~OlderDataImportHost() = default;

    virtual bool IsCancelled() const = 0;
    // The run was told to end (its terminate flag).
    virtual bool IsStopping() const = 0;
    virtual AssetStore& GetStore() = 0;
    virtual StreamingStatistics& GetStatistics() = 0;
    // Worker messages 5 and 4 to the launcher.
    virtual void SendPhase(uint32_t phase) = 0;
    virtual void SendProgress(const ProgressInfo& progress) = 0;
    // Looks once, without waiting, for a launcher command (a cancel among them).
    virtual void PollUi() = 0;
    // True when the volume has more free bytes than `required`; otherwise the run reports the
    // low disk space and ends with 101.
    virtual bool CheckDiskSpace(uint64_t required) = 0;
    virtual uint32_t GetActivePakJobLimit() const = 0;

    // Installed data: the asset states and PAK states of one installed manifest.
    virtual bool InitializeManifest(const std::string& path) = 0;
    virtual void ReleaseManifest() = 0;
    // The store check without invalidation: complete entries are bound to their assets.
    virtual bool CheckStore() = 0;
    virtual const AssetManifest* GetManifest() = 0;
    virtual std::vector<PakState*> GetPaks() = 0;
    // Makes a PAK of the installed manifest a downloaded one (priority 0) at this local path.
    virtual void PrepareImportPak(PakState& pak, const std::string& localPath) = 0;
    // One step of the PAK pipeline; remove is set once the PAK is done with (finished or not).
    virtual bool AdvancePak(PakState& pak, bool& remove) = 0;
    // The PAK's pipeline stage (3 downloaded .. 10 finished, 11 aborted, 12 failed) and the work
    // of its current job.
    virtual uint32_t GetPakStage(const PakState& pak) = 0;
    virtual void GetPakWork(const PakState& pak, uint64_t& done, uint64_t& total) = 0;
};

}  // namespace ZEL
