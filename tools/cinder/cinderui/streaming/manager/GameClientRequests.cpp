/*
 * Connects the run to the game client over a shared-memory channel and turns the client's messages
 * into work for AssetDownloads. CreateGameClientChannel makes the channel and announces it to the
 * host. PollGameClient accepts a client, drains its messages into DispatchGameClientMessage, and
 * on disconnection withdraws every requested download and stream before opening a fresh channel.
 * The handlers check the asset and its usable record, and then request whole downloads, start
 * streams or cancel them. Records to the client are sent only while one is connected and are
 * otherwise dropped.
 */
#include "cinder/cinderui/streaming/manager/GameClientRequests.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "cinder/cinderui/streaming/AssetMap.h"
#include "cinder/cinderui/streaming/AssetState.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "cinder/cinderui/streaming/WadFile.h"
#include "cinder/cinderui/streaming/download/StreamingDownloader.h"
#include "cinder/cinderui/streaming/manager/AssetDownloads.h"
#include "ipc/SharedMemoryChannel.h"
#include "log/Logger.h"
#include "os/Event.h"
#include "os/Process.h"

namespace ZEL {
namespace {

// Keeps only the low 32 bits of the id for the log's numeric field. For example,
// 0x00000001_80000000 becomes 0x80000000, which reads as a negative int32.
int32_t LowBits(uint64_t assetId)
{
    return static_cast<int32_t>(static_cast<uint32_t>(assetId));
}

// Equal forms mean the PAK bytes are already in the store's form. StreamAsset allows only such
// assets.
bool FormsEqual(const AssetManifest::AssetEntry& row)
{
    return row.GetPakCompression() == row.GetStoreCompression();
}

}  // namespace

GameClientRequests::GameClientRequests(GameClientRequestsHost& host, AssetDownloads& downloads)
    : m_host(host), m_downloads(downloads)
{
}

GameClientRequests::~GameClientRequests() = default;

bool GameClientRequests::CreateGameClientChannel()
{
    auto channel = std::make_unique<SharedMemoryChannel>();
    // m_channel is replaced only when creation succeeds. On failure the previous value stays.
    if (!channel->CreateChannel(kGameChannelSize, kGameChannelSize))
        return false;
    m_channel = std::move(channel);
    m_connected = false;
    // The process id and mapping handle are what the host announces so that a client can open this
    // channel.
    m_host.AnnounceGameChannel(os::GetCurrentProcessId(), static_cast<uint32_t>(m_channel->GetMappingHandle()));
    return true;
}

void GameClientRequests::CloseChannel()
{
    m_channel.reset();
    m_connected = false;
}

bool GameClientRequests::SendToGameClient(const void* data, uint32_t length)
{
    // Returns false when there is no channel or no client. SendStreamingFinished and the
    // data-ready replies ignore this, so such records are lost.
    if (m_channel == nullptr || !m_connected)
        return false;
    return m_channel->Send(data, length);
}

void GameClientRequests::SendStreamingFinished(uint8_t result)
{
    const GameClientRecord record = GameClientMessages::WriteStreamingFinished(result);
    SendToGameClient(record.bytes, record.size);
}

bool GameClientRequests::PollGameClient(float seconds)
{
    if (m_channel == nullptr)
        return true;
    if (!m_connected) {
        // A zero timeout makes the accept a non-blocking check. Until a client attaches, the poll
        // returns without reading anything.
        if (!m_channel->Accept(0.0f))
            return true;
        m_connected = true;
        OnGameClientConnected();
    }
    uint8_t buffer[kGameMessageCapacity];
    for (;;) {
        // Each Receive waits up to `seconds`. The loop drains messages until a read returns
        // nothing, and counts each one in m_handled.
        const uint32_t length = m_channel->Receive(buffer, sizeof buffer, seconds);
        if (length == 0)
            break;
        ++m_handled;
        DispatchGameClientMessage(buffer, length);
    }
    // Disconnection is checked after the drain, so messages that were already received are still
    // handled.
    if (!m_channel->IsConnected())
        OnGameClientDisconnected();
    return true;
}

void GameClientRequests::PrepareWait()
{
    // Resets the receive event before the run waits on GetWaitEvent, so the wait ends only on a
    // signal raised after this point.
    if (m_channel != nullptr && m_connected)
        os::ResetEvent(m_channel->GetReceiveEvent());
}

os::Handle GameClientRequests::GetWaitEvent() const
{
    return m_channel != nullptr ? m_channel->GetReceiveEvent() : os::kNullHandle;
}

void GameClientRequests::OnGameClientConnected()
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Communication with game client established.");
    m_host.GetStatistics().clientConnectionCount += 1;
}

void GameClientRequests::OnGameClientDisconnected()
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Communication with game client has been broken.");
    // Both loops work on vectors returned by value, so withdrawing or removing entries does not
    // disturb the maps being walked.
    for (AssetState* asset : m_downloads.GetRequestedAssets())
        m_downloads.WithdrawAllAssetDownloads(*asset);
    for (uint32_t id : m_downloads.GetStreamIds())
        m_downloads.RemoveStream(id);
    m_host.GetStatistics().clientDisconnectionCount += 1;
    // The old channel is dropped and a new one announced so that a client can connect again. If
    // creation fails, m_channel stays null and PollGameClient returns at once from then on.
    m_channel.reset();
    m_connected = false;
    CreateGameClientChannel();
}

bool GameClientRequests::DispatchGameClientMessage(const void* data, uint32_t length)
{
    uint32_t type = 0;
    // An unreadable message or an unknown type is ignored and counts as handled. False comes only
    // from a handler that failed.
    if (!GameClientMessages::ReadType(data, length, type))
        return true;
    switch (type) {
    case kGameDownloadAsset: return DownloadAsset(GameClientMessages::ReadDownloadAsset(data, length));
    case kGameCancelAssetDownload:
        return CancelAssetDownload(GameClientMessages::ReadCancelAssetDownload(data, length));
    case kGameStreamAsset: return StreamAsset(GameClientMessages::ReadStreamAsset(data, length));
    case kGameCancelAssetStream: return CancelAssetStream(GameClientMessages::ReadCancelAssetStream(data, length));
    case kGameDownloadAssetGroup: return DownloadAssetGroup(GameClientMessages::ReadDownloadAssetGroup(data, length));
    case kGameCancelAssetGroup: return CancelAssetGroup(GameClientMessages::ReadCancelAssetGroup(data, length));
    default: return true;
    }
}

bool GameClientRequests::DownloadAsset(const DownloadAssetMessage& message)
{
    Logger* log = GetLogger();
    const std::string id = AssetIdToHex(message.assetId);
    AssetState* asset = m_host.FindAssetState(message.assetId);
    if (asset == nullptr) {
        log->Log(LogLevelError, 3183, LowBits(message.assetId),
                 "Error processing game client download request. Unknown asset {0}", id);
        return false;
    }
    const Record* row = AssetMap::FindUsableRecord(*asset);
    if (row == nullptr) {
        log->Log(LogLevelError, 3188, LowBits(message.assetId),
                 "Error processing game client download request. Couldn't find an accessible copy of the requested "
                 "asset {0}",
                 id);
        return false;
    }
    // An asset cannot be streamed and downloaded whole at once. StreamAsset refuses the opposite
    // case, an asset with downloadRequests above zero.
    if (asset->streamed) {
        log->Log(LogLevelError, 3184, LowBits(message.assetId),
                 "Error processing game client download request. The asset {0} is already being streamed.", id);
        return false;
    }
    log->Log(LogLevelInfo, 0, 0, "Processing game client download request for asset {0} with priority {1}.", id,
             message.priority);
    return RequestAssetDownload(*asset, *row, message.priority);
}

void GameClientRequests::AnswerEmptyAsset(uint64_t assetId)
{
    // An asset of no bytes has nothing to fetch and no store place (a region of size 0 is not a
    // valid entry): the one range it has is in place at once.
    const GameClientRecord record = GameClientMessages::Write(AssetDataReadyMessage{assetId, 0, 0});
    SendToGameClient(record.bytes, record.size);
}

bool GameClientRequests::RequestAssetDownload(AssetState& asset, const Record& row, int32_t priority)
{
    // A streamed asset is left to its streams. The group path reaches this without the check
    // DownloadAsset makes, so it returns true quietly.
    if (asset.streamed)
        return true;
    if (row.GetStoredSize() == 0) {
        AnswerEmptyAsset(row.GetAssetId());
        return true;
    }
    // Another requester of a download already in flight raises its priority only upwards and adds
    // to the count. Each request then needs its own withdrawal before the download goes.
    if (asset.downloadRequests > 0) {
        AssetDownload* download = m_downloads.FindAssetDownload(row.GetAssetId());
        if (download != nullptr && download->priority < priority)
            m_downloads.Reprioritise(*download, priority);
        asset.downloadRequests += 1;
        return true;
    }
    // A complete store entry, or an insertion under way from a PAK, leaves nothing to fetch.
    if ((asset.storeEntry != nullptr && asset.storeEntry->IsComplete()) || asset.inserting)
        return true;
    // The store place, sized and with the manifest digest, is taken here only when the forms match
    // and the asset has none yet. When the forms differ, no place is taken here.
    if (!asset.IsStored() && FormsEqual(row)) {
        if (!m_host.GetStore().PlaceAsset(asset, row, row.GetStoredSize(), row.GetSha1()))
            return false;
    }
    // A whole-asset download: from offset 0 for the stored size.
    AssetDownload* download = m_downloads.CreateAssetDownload(asset, row, 0, row.GetStoredSize(), priority);
    if (download == nullptr)
        return false;
    // The count is set before issuing and rolled back with the freed download if issuing fails.
    // This way it never counts a download that does not exist.
    asset.downloadRequests = 1;
    if (!m_downloads.IssueAssetDownload(*download)) {
        asset.downloadRequests = 0;
        m_downloads.FreeAssetDownload(download);
        return false;
    }
    return true;
}

bool GameClientRequests::CancelAssetDownload(const CancelAssetDownloadMessage& message)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Processing game client download cancellation request for asset {0}.",
                     AssetIdToHex(message.assetId));
    m_downloads.WithdrawAssetDownload(message.assetId);
    return true;
}

bool GameClientRequests::StreamAsset(const StreamAssetMessage& message)
{
    Logger* log = GetLogger();
    const std::string id = AssetIdToHex(message.assetId);
    AssetState* asset = m_host.FindAssetState(message.assetId);
    if (asset == nullptr) {
        log->Log(LogLevelError, 3186, LowBits(message.assetId),
                 "Error processing game client streaming request. Unknown asset {0}", id);
        return false;
    }
    const Record* row = AssetMap::FindUsableRecord(*asset);
    if (row == nullptr) {
        log->Log(LogLevelError, 3189, LowBits(message.assetId),
                 "Error processing game client streaming request. Couldn't find an accessible copy of the requested "
                 "asset {0}",
                 id);
        return false;
    }
    // An empty asset is answered at once, whatever its forms.
    if (row->GetStoredSize() == 0) {
        AnswerEmptyAsset(message.assetId);
        return true;
    }
    // Streaming needs matching forms and no whole-asset download in flight. The log text names
    // whichever of the two applies.
    if (!FormsEqual(*row) || asset->downloadRequests > 0) {
        log->Log(LogLevelError, 3187, LowBits(message.assetId),
                 "Error processing game client streaming request. The asset {0} {1}.", id,
                 asset->downloadRequests > 0 ? "is already being downloaded" : "is not streamable");
        return false;
    }
    // A second stream of the same asset at the same start offset adds nothing new. It only raises
    // the existing stream's priority and chunk size to the larger values.
    if (StreamRequest* existing = m_downloads.FindStream(*asset, message.startOffset); existing != nullptr) {
        log->Log(LogLevelInfo, 0, 0, "Ignoring duplicate game client streaming request for asset {0} at offset {1}.",
                 id, message.startOffset);
        existing->priority = std::max(existing->priority, message.priority);
        existing->chunkSize = std::max(existing->chunkSize, message.chunkSize);
        return true;
    }
    StreamingStatistics& statistics = m_host.GetStatistics();
    // Placing the asset here is what marks it streamed and counts it once in the statistics. An
    // asset that was already stored skips this and falls into the next branch.
    if (!asset->IsStored()) {
        if (!m_host.GetStore().PlaceAsset(*asset, *row, row->GetStoredSize(), row->GetSha1()))
            return false;
        asset->streamed = 1;
        statistics.streamedAssetCount += 1;
    }
    if (!asset->streamed) {
        // The asset has a place of its own already. Complete, the client is told at once; being
        // inserted from a PAK, it is marked streamed so that the insertion tells the client.
        if (asset->storeEntry != nullptr && asset->storeEntry->IsComplete()) {
            const GameClientRecord record =
                GameClientMessages::Write(AssetDataReadyMessage{message.assetId, 0, asset->storeEntry->GetSize()});
            SendToGameClient(record.bytes, record.size);
        } else if (asset->inserting) {
            asset->streamed = 1;
        }
        return true;
    }
    log->Log(LogLevelInfo, 0, 0, "Processing game client streaming request for asset {0} and stream {1} at offset {2}.",
             id, message.streamId, message.startOffset);
    // chunkEnd equal to the start means no chunk has been asked for yet. AddStream asks for the
    // first one.
    StreamRequest request;
    request.streamId = message.streamId;
    request.asset = asset;
    request.row = row;
    request.startOffset = message.startOffset;
    request.currentOffset = message.startOffset;
    request.chunkEnd = message.startOffset;
    request.chunkSize = message.chunkSize;
    request.priority = message.priority;
    m_downloads.AddStream(request);
    // Records the highest number of streams open at once.
    statistics.maxAssetStreamCount =
        std::max<uint32_t>(statistics.maxAssetStreamCount, static_cast<uint32_t>(m_downloads.GetStreamCount()));
    return true;
}

bool GameClientRequests::CancelAssetStream(const CancelAssetStreamMessage& message)
{
    GetLogger()->Log(LogLevelInfo, 0, 0,
                     "Processing game client streaming cancellation request for stream {0} / asset ID {1}.",
                     message.streamId, AssetIdToHex(message.assetId));
    // Zero in either field means it is not given. One message may cancel by stream id, by asset,
    // or both.
    if (message.streamId != 0)
        m_downloads.RemoveStream(message.streamId);
    if (message.assetId != 0)
        m_downloads.CancelStreamsForAsset(message.assetId);
    return true;
}

bool GameClientRequests::DownloadAssetGroup(const DownloadAssetGroupMessage& message)
{
    Logger* log = GetLogger();
    AssetManifest::AssetList members;
    if (const AssetManifest* manifest = m_host.GetManifest(); manifest != nullptr)
        manifest->GetGroupAssets(message.groupId, members);
    // An empty member list, including the case of no manifest at all, is treated as an unknown
    // group.
    if (members.empty()) {
        log->Log(LogLevelError, 3221, static_cast<int32_t>(message.groupId),
                 "Error processing game client group download request. Unknown asset group: {0:X8}", message.groupId);
        return false;
    }
    log->Log(LogLevelInfo, 0, 0,
             "Processing game client group download request for asset group {0:X8} with {1} assets.", message.groupId,
             members.size());
    // The spread of the members' manifest priorities, which each member's place is scaled against
    // below.
    uint8_t lo = 255;
    uint8_t hi = 0;
    for (const Record* member : members) {
        lo = std::min(lo, member->GetPriority());
        hi = std::max(hi, member->GetPriority());
    }
    const int range = hi - lo;
    StreamingDownloader* downloader = m_host.GetDownloader();
    // Pause and Resume bracket the loop, and Resume also runs when a failure breaks out of it.
    if (downloader != nullptr)
        downloader->Pause();
    bool result = true;
    std::unordered_set<uint64_t> handled;
    for (const Record* member : members) {
        const uint64_t assetId = member->GetAssetId();
        // A member listed twice is requested once, so it adds only one requester.
        if (!handled.insert(assetId).second)
            continue;
        AssetState* asset = m_host.FindAssetState(assetId);
        // Members with no state or no usable record are skipped without an error.
        if (asset == nullptr)
            continue;
        const Record* row = AssetMap::FindUsableRecord(*asset);
        if (row == nullptr)
            continue;
        float t = 1.0f;
        // Maps the member's place in lo..hi linearly onto the message's range. For members of
        // priority 2 to 6, one at 4 gets t 0.5; with a range of 10 to 30 it receives 10 + 0.5 × 20
        // = 20. When all members share one priority, t stays 1 and each gets highestPriority.
        if (range >= 1)
            t = std::clamp(static_cast<float>(member->GetPriority() - lo) / static_cast<float>(range), 0.0f, 1.0f);
        const auto priority = static_cast<int32_t>(
            message.lowestPriority +
            t * static_cast<float>(static_cast<int64_t>(message.highestPriority) - message.lowestPriority));
        // The first failure stops the loop. Later members are not requested, and earlier ones stay
        // requested.
        result = RequestAssetDownload(*asset, *row, priority);
        if (!result)
            break;
    }
    if (downloader != nullptr)
        downloader->Resume();
    return result;
}

bool GameClientRequests::CancelAssetGroup(const CancelAssetGroupMessage& message)
{
    Logger* log = GetLogger();
    AssetManifest::AssetList members;
    if (const AssetManifest* manifest = m_host.GetManifest(); manifest != nullptr)
        manifest->GetGroupAssets(message.groupId, members);
    if (members.empty()) {
        log->Log(LogLevelError, 3223, static_cast<int32_t>(message.groupId),
                 "Error processing game client group download cancel request. Unknown asset group: {0:X8}",
                 message.groupId);
        return false;
    }
    log->Log(LogLevelInfo, 0, 0, "Processing game client group download cancellation request for asset group {0:X8}.",
             message.groupId);
    for (const Record* member : members)
        m_downloads.WithdrawAssetDownload(member->GetAssetId());
    return true;
}

}  // namespace ZEL
