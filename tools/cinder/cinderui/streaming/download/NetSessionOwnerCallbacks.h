#pragma once
// What the NetSession downloader asks of the object that runs it (the streaming manager): the
// launcher channel for the terms prompt and the install phase and progress, the cancel state,
// the asset manifest for the cache scan and the depot's configuration. Called only on the
// owner's thread, from inside the downloader's own operations.
#include <cstdint>

namespace ZEL {

class AssetManifest;
struct PatchDepotConfig;

class NetSessionOwnerCallbacks {
public:
    // Sends one worker message to the launcher; true when it went (or there is no launcher).
    virtual bool SendToUi(const uint8_t* bytes, uint32_t length) = 0;
    // Worker message 4 with done of total.
    virtual void SendProgress(uint64_t done, uint64_t total) = 0;
    // Waits up to the seconds for launcher commands and handles them (the terms answer reaches
    // StreamingDownloaderNetSession::SetEulaAnswer from inside); false once the channel broke.
    virtual bool PollUi(float seconds) = 0;
    virtual bool IsCancelled() = 0;
    // The open asset manifest, or null.
    virtual const AssetManifest* GetAssetManifest() = 0;
    virtual const PatchDepotConfig& GetDepotConfig() = 0;

protected:
    ~NetSessionOwnerCallbacks() = default;
};

}  // namespace ZEL
