#pragma once
// What the PAK selection needs of the run that owns it (the streaming manager): the disk check,
// the downloader's queue, the progress reports and the statistics. Called on the run's thread.
#include <cstdint>

namespace ZEL {

struct PakState;
struct StreamingStatistics;

class PakSelectionHost {
public:
    virtual ~PakSelectionHost() = default;

    virtual bool IsCancelled() const = 0;
    virtual StreamingStatistics& GetStatistics() = 0;
    // True when the volume has more free bytes than `required` (0 always passes); otherwise the
    // run reports the low disk space and ends with 101.
    virtual bool CheckDiskSpace(uint64_t required) = 0;
    // The downloader's queue is held while a list of PAKs is queued, so that their priorities
    // apply to the whole list.
    virtual void PauseDownloads() = 0;
    virtual void ResumeDownloads() = 0;
    virtual void IssuePakDownload(PakState& pak, uint8_t priority) = 0;
    // The PAK rate meter starts over with this expected total and PAK bytes done drop to 0.
    virtual void ResetPakProgress(uint64_t total) = 0;
    virtual void SendProgressAndStatus(bool forced) = 0;
    virtual void SendNonCorePhase() = 0;
    virtual uint32_t GetCorePaksDone() const = 0;
    // The patcher setting "Patcher/AnalyzePatch" (0 when absent).
    virtual int32_t GetAnalyzePatch() = 0;
};

}  // namespace ZEL
