#pragma once
// What the local asset store needs of the run that owns it (the streaming manager): its flags,
// its asset map, its statistics and its channel to the launcher. The store calls these on the
// run's thread only.
#include <cstdint>

#include "cinder/types/ProgressInfo.h"

namespace ZEL {

struct AssetState;
struct StreamingStatistics;

class AssetStoreHost {
public:
    virtual ~AssetStoreHost() = default;

    // The run is stopping: its success flag dropped or it was told to terminate.
    virtual bool IsStopping() const = 0;
    virtual bool IsCancelled() const = 0;
    // Ends the run; the first failure fixes the result code.
    virtual void Terminate(bool success, int32_t resultCode) = 0;
    // The state of an asset id the run wants, or null.
    virtual AssetState* FindAssetState(uint64_t assetId) = 0;
    virtual StreamingStatistics& GetStatistics() = 0;
    // Worker message 5 (a phase) and message 4 (progress) to the launcher.
    virtual void SendPhase(uint32_t phase) = 0;
    virtual void SendProgress(const ProgressInfo& progress) = 0;
    // Looks once, without waiting, for a launcher command (a cancel among them).
    virtual void PollUi() = 0;
};

}  // namespace ZEL
