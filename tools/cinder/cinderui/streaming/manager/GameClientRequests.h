#pragma once
// The game client's side of a streaming run: the game channel (made anew after each
// disconnection and announced to the launcher), the client's requests for single assets,
// streams and asset groups, and the records sent back (data ready, status, end of run). A
// request that cannot be served is logged and dropped; the client hears nothing of it.
//
// Runs on the run's thread, which is the only writer of the game channel.
#include <cstdint>
#include <memory>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/GameClientMessages.h"
#include "cinder/cinderui/streaming/manager/GameClientRequestsHost.h"
#include "os/Handle.h"

namespace ZEL {

class AssetDownloads;
class SharedMemoryChannel;
struct AssetState;

class GameClientRequests {
public:
    using Record = AssetManifest::AssetEntry;

    GameClientRequests(GameClientRequestsHost& host, AssetDownloads& downloads);
    ~GameClientRequests();
    GameClientRequests(const GameClientRequests&) = delete;
    GameClientRequests& operator=(const GameClientRequests&) = delete;

    // Makes a channel of kGameChannelSize bytes each way and announces it. False when it cannot
    // be made.
    bool CreateGameClientChannel();
    bool HasChannel() const { return m_channel != nullptr; }
    bool IsConnected() const { return m_connected; }
    // Drops the channel (the end of the run).
    void CloseChannel();

    // Accepts a client, reads and handles every waiting record, and notices a client that left
    // (its work is withdrawn and a new channel is made). Always true.
    bool PollGameClient(float seconds);
    // For an owner that sleeps until a record arrives: before it polls, PrepareWait clears the
    // channel's receive event (once a client is connected: until then Accept needs it as it is);
    // after the poll it may wait on GetWaitEvent (kNullHandle without a channel).
    void PrepareWait();
    os::Handle GetWaitEvent() const;
    // Records handled so far (the owner's loop takes another pass after any).
    uint64_t GetHandledCount() const { return m_handled; }
    // Handles one record; the handler's result (true for types it does not handle).
    bool DispatchGameClientMessage(const void* data, uint32_t length);
    // False when no client is connected or its ring has no room (the record is dropped).
    bool SendToGameClient(const void* data, uint32_t length);
    void SendStreamingFinished(uint8_t result);

    bool DownloadAsset(const DownloadAssetMessage& message);
    bool CancelAssetDownload(const CancelAssetDownloadMessage& message);
    bool StreamAsset(const StreamAssetMessage& message);
    bool CancelAssetStream(const CancelAssetStreamMessage& message);
    bool DownloadAssetGroup(const DownloadAssetGroupMessage& message);
    bool CancelAssetGroup(const CancelAssetGroupMessage& message);
    // A download request for an asset (also a group member's): a first request starts the
    // download, a later one counts and may raise its priority.
    bool RequestAssetDownload(AssetState& asset, const Record& row, int32_t priority);

private:
    // One data-ready record (id, 0, 0): the answer to any request for an asset of stored size 0.
    void AnswerEmptyAsset(uint64_t assetId);
    void OnGameClientConnected();
    void OnGameClientDisconnected();

    GameClientRequestsHost& m_host;
    AssetDownloads& m_downloads;
    std::unique_ptr<SharedMemoryChannel> m_channel;
    bool m_connected = false;
    uint64_t m_handled = 0;
};

}  // namespace ZEL
