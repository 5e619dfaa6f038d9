// The game client's side of a streaming run: the manager hands the game channel, the client's
// requests and the direct downloads and streams to GameClientRequests and AssetDownloads, and
// serves them as their host.
#include "cinder/cinderui/streaming/manager/StreamingManager.h"

#include "cinder/cinderui/streaming/PakState.h"

namespace ZEL {

bool StreamingManager::PollGameClient(float seconds)
{
    const uint64_t handled = m_gameClient.GetHandledCount();
    const bool ok = m_gameClient.PollGameClient(seconds);
    if (m_gameClient.GetHandledCount() != handled)
        m_pipelineBusy = true;
    return ok;
}

bool StreamingManager::ProcessAssetDownloads()
{
    const bool ok = m_directRoute.ProcessAssetDownloads();
    // Downloads beyond the ones looked at in this pass need another pass, which nothing else
    // would wake.
    if (m_directRoute.HasReadyWork())
        m_pipelineBusy = true;
    return ok;
}

bool StreamingManager::OnAssetData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size)
{
    return m_directRoute.OnAssetData(requestId, offset, data, size);
}

void StreamingManager::OnAssetDownloaded(uint32_t requestId)
{
    m_directRoute.OnAssetDownloaded(requestId);
}

void StreamingManager::WithdrawAllAssetDownloads(AssetState& asset)
{
    m_directRoute.WithdrawAllAssetDownloads(asset);
}

void StreamingManager::CancelStreamsForAsset(uint64_t assetId)
{
    m_directRoute.CancelStreamsForAsset(assetId);
}

void StreamingManager::CancelAllAssetDownloads()
{
    m_directRoute.CancelAll();
}

bool StreamingManager::HasPlainDirectDownloads() const
{
    return m_directRoute.HasPlainDownloads();
}

void StreamingManager::AssetProcessorThread(StreamingManager* manager)
{
    AssetDownloads::RunAssetProcessor(*manager->m_assetPort, manager->m_wakeEvent.get());
}

std::string StreamingManager::GetRangeUrl(uint16_t pakIndex)
{
    const zel::vector<PakState>& paks = m_assetMap.GetPaks();
    if (pakIndex < paks.size() && paks[pakIndex].index == pakIndex)
        return PakRangeUrl(paks[pakIndex]);
    for (const PakState& pak : paks) {
        if (pak.index == pakIndex)
            return PakRangeUrl(pak);
    }
    return std::string();
}

void StreamingManager::AnnounceGameChannel(uint32_t processId, uint32_t mappingHandle)
{
    if (m_elevated)
        SetProcessPermissions();
    SendChannelCreated(processId, mappingHandle);
}

}  // namespace ZEL
