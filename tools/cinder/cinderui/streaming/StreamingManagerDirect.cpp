// The game client's side of a streaming run: its requests for single assets, asset groups and
// streams, and the direct downloads that serve them.
//
// NOT BUILT YET. The game channel is created and announced to the launcher (StreamingManager.cpp),
// but nothing here reads it: a game client that connects gets the status and data-ready
// messages of the PAK pipeline only, its requests go unanswered, and no direct download or
// stream is ever registered, so the maps these functions work on stay empty. Each function
// below is a seam with exactly that behaviour; the direct route replaces them.
#include "cinder/cinderui/streaming/StreamingManager.h"

namespace ZEL {

bool StreamingManager::PollGameClient(float)
{
    return true;
}

bool StreamingManager::ProcessAssetDownloads()
{
    return true;
}

bool StreamingManager::OnAssetData(uint32_t, uint64_t, const void*, uint32_t)
{
    return true;
}

void StreamingManager::OnAssetDownloaded(uint32_t) {}

void StreamingManager::WithdrawAllAssetDownloads(AssetState&) {}

void StreamingManager::CancelStreamsForAsset(uint64_t) {}

void StreamingManager::CancelAllAssetDownloads() {}

bool StreamingManager::HasPlainDirectDownloads() const
{
    return !m_directDownloads.empty();
}

void StreamingManager::AssetProcessorThread(StreamingManager* manager)
{
    // An empty packet ends the thread; the direct route posts its jobs here.
    for (;;) {
        const os::CompletionPacket packet = manager->m_assetPort->Get();
        if (packet.overlapped == nullptr)
            return;
    }
}

}  // namespace ZEL
