#pragma once
// What the game client's requests need of the run that owns them (the streaming manager): its
// asset map and manifest, the store, the downloader, the statistics, and the launcher, which
// hears of every new game channel. Called on the run's thread only.
#include <cstdint>

namespace ZEL {

class AssetManifest;
class AssetStore;
class StreamingDownloader;
struct AssetState;
struct StreamingStatistics;

class GameClientRequestsHost {
public:
    virtual ~GameClientRequestsHost() = default;

    virtual AssetState* FindAssetState(uint64_t assetId) = 0;
    // Null before the manifest is loaded.
    virtual const AssetManifest* GetManifest() = 0;
    virtual AssetStore& GetStore() = 0;
    // Null before the downloader exists.
    virtual StreamingDownloader* GetDownloader() = 0;
    virtual StreamingStatistics& GetStatistics() = 0;
    // A new game channel exists: the launcher is told (worker message 7) so that the game can
    // open it with this process id and mapping handle.
    virtual void AnnounceGameChannel(uint32_t processId, uint32_t mappingHandle) = 0;
};

}  // namespace ZEL
