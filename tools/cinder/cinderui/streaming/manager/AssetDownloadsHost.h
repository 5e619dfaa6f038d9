#pragma once
// What the direct downloads and streams need of the run that owns them (the streaming manager):
// the downloader, the PAK list for range addresses, the store, the statistics, the throttle,
// the end of the run and the channel to the game client. Called on the run's thread only.
#include <cstdint>
#include <string>

namespace ZEL {

class AssetStore;
class StreamingDownloader;
struct StreamingStatistics;

class AssetDownloadsHost {
public:
    virtual ~AssetDownloadsHost() = default;

    // Null before the downloader exists (nothing is then issued).
    virtual StreamingDownloader* GetDownloader() = 0;
    // The request path of byte ranges of the uncompressed PAK of this index ("?sha1=" and its
    // digest unless the run fetches from a local folder or the depot is grid-load); empty for an
    // index outside the manifest.
    virtual std::string GetRangeUrl(uint16_t pakIndex) = 0;
    virtual AssetStore& GetStore() = 0;
    virtual StreamingStatistics& GetStatistics() = 0;
    // The number of direct downloads in flight changed: PAK transfers yield or resume.
    virtual void UpdateThrottle() = 0;
    virtual void Terminate(bool success, int32_t resultCode) = 0;
    virtual void SendStatus(bool forced) = 0;
    virtual void SendProgressAndStatus(bool forced) = 0;
    // False when no game client is connected or its ring is full (the record is dropped).
    virtual bool SendToGameClient(const uint8_t* bytes, uint32_t length) = 0;
};

}  // namespace ZEL
