#pragma once
// The direct route of a streaming run: single assets and stream chunks that the game client
// needs now, fetched as byte ranges of their uncompressed PAK files through the streaming
// downloader, verified, converted into the store's form on the asset processor threads when
// the two forms differ, and written into the local store; the game client is told which
// ranges of a streamed asset are in place. The PAK pipeline shares the downloader with it and
// yields to it (UpdateThrottle), and asks it to stand back when a PAK brings an asset that is
// being fetched directly (WithdrawAllAssetDownloads, CancelStreamsForAsset).
//
// Everything runs on the run's thread except RecompressAssetJob, which touches only its own
// download's buffer, size and digest and publishes its end state with one atomic store.
//
// Where the bytes could be taken apart by a flaky transfer, offsets decide, never counts: bytes
// are placed at their offset, a stream moves on to the end of the bytes it has, and a stream
// chunk that ended short is asked for again from its first hole. Every asset is verified before
// its store entry becomes complete: a whole download against its manifest digest, a streamed
// asset once its ranges cover it; a mismatch fetches it again (at most 3 times).
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "cinder/cinderui/streaming/AssetState.h"
#include "cinder/cinderui/streaming/manager/AssetDownload.h"
#include "cinder/cinderui/streaming/manager/AssetDownloadsHost.h"
#include "os/Handle.h"
#include "timing/TransferRateMeter.h"

namespace ZEL {

namespace os {
class CompletionPort;
}

class AssetDownloads {
public:
    using Record = AssetManifest::AssetEntry;

    static constexpr uint32_t kMaxRetries = 3;
    // A download in flight beyond this many others takes a speed sample when it completes.
    static constexpr size_t kSpeedSampleInFlight = 4;

    explicit AssetDownloads(AssetDownloadsHost& host);
    ~AssetDownloads();
    AssetDownloads(const AssetDownloads&) = delete;
    AssetDownloads& operator=(const AssetDownloads&) = delete;

    // The asset processor threads' port and their number (downloads advanced per pass). Without
    // a port the conversion runs on the caller's thread.
    void SetAssetPort(os::CompletionPort* port, uint32_t threadCount);
    // The body of an asset processor thread: runs conversion jobs until a packet without a
    // download arrives, and sets `wake` (an os/Event.h event, when given) after each job so
    // that the run's thread takes the result up at once.
    static void RunAssetProcessor(os::CompletionPort& port, os::Handle wake = os::kNullHandle);
    // Converts the download's bytes into the store's form (a worker thread's job).
    static void RecompressAssetJob(AssetDownload& download);

    // A download of `length` bytes from `start` within the asset; null when its conversion
    // buffer cannot be had (3201).
    AssetDownload* CreateAssetDownload(AssetState& asset, const Record& row, uint32_t start, uint32_t length,
                                       int32_t priority);
    // Queues it with the downloader and registers it; false when there is no downloader or no
    // PAK for its row (the download is then freed by the caller).
    bool IssueAssetDownload(AssetDownload& download);
    // Takes it out of the maps and the downloader.
    void ForgetAssetDownload(AssetDownload& download);
    void FreeAssetDownload(AssetDownload* download);

    // One pass over the front of the processing list; false when a download failed for good.
    bool ProcessAssetDownloads();
    // A download in the processing list waits for a step of the run's thread (not for a
    // conversion job): another pass has work without anything else happening first.
    bool HasReadyWork() const;

    // Gives a queued download a higher priority: taken out of the queue and issued again. False
    // when the downloader had already started it (it keeps its priority).
    bool Reprioritise(AssetDownload& download, int32_t priority);

    // The game client no longer wants the asset: one requester less, and with the last one the
    // download goes when the downloader had not started it. True when it was removed.
    bool WithdrawAssetDownload(uint64_t assetId);
    bool WithdrawAllAssetDownloads(AssetState& asset);

    // Starts a stream: stores it under its id (replacing one of the same id) and asks for its
    // first chunk. Returns the stored request.
    StreamRequest* AddStream(const StreamRequest& request);
    void ContinueStream(StreamRequest& request, const Record& row);
    bool RemoveStream(uint32_t streamId);
    bool CancelStreamsForAsset(uint64_t assetId);
    StreamRequest* FindStream(AssetState& asset, uint32_t startOffset);
    size_t GetStreamCount() const { return m_streams.size(); }
    // Every stream's id, for the game client's disconnection.
    std::vector<uint32_t> GetStreamIds() const;

    // The downloader's callbacks for requests of this route.
    bool Owns(uint32_t requestId) const { return m_byRequest.count(requestId) != 0; }
    bool OnAssetData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size);
    void OnAssetDownloaded(uint32_t requestId);

    // The download of a requested (not streamed) asset, or null.
    AssetDownload* FindAssetDownload(uint64_t assetId) const;
    // Every asset with a registered whole-asset download.
    std::vector<AssetState*> GetRequestedAssets() const;
    // Downloads in flight (queued or transferring).
    size_t GetInFlightCount() const { return m_byRequest.size(); }
    // A download in flight that serves no stream: the run is not done while there is one.
    bool HasPlainDownloads() const;
    bool IsIdle() const { return m_byRequest.empty() && m_processing.empty(); }
    // The end of the run: forgets every download in flight and waits for the conversion jobs.
    void CancelAll();

    uint64_t GetBytesRequested() const { return m_bytesRequested; }
    uint64_t GetBytesReceived() const { return m_bytesReceived; }
    const TransferRateMeter& GetRateMeter() const { return m_meter; }
    TransferRateMeter& GetRateMeter() { return m_meter; }

    // The asset's store entry becomes complete and its received range is the whole asset.
    static void MarkAssetComplete(AssetState& asset);
    // Adds a range to the asset's received ranges, merges them and tells the game client of
    // every merged range.
    void MergeReceivedRanges(AssetState& asset, uint64_t assetId, uint32_t offset, uint32_t length);

private:
    bool AdvanceAssetDownload(AssetDownload& download, bool& remove);
    bool CheckAssetDownload(AssetDownload& download, bool& remove);
    bool VerifyAssetDownload(AssetDownload& download, bool& remove);
    bool InsertAssetDownload(AssetDownload& download);
    bool CheckAssetWrites(AssetDownload& download, bool& remove);
    bool FinishStreamedAsset(AssetDownload& download, bool& remove);
    bool WriteAssetChunk(AssetDownload& download, uint32_t position, const uint8_t* data, uint32_t size, int32_t code);
    void OnStreamBytes(uint32_t streamId, uint32_t position, uint32_t size);
    void Feed(AssetDownload& download, uint32_t position, const uint8_t* data, uint32_t size);
    bool ComputeDigest(AssetDownload& download, uint8_t digest[20]);
    bool HashStoreRegion(const AssetState& asset, uint32_t length, uint8_t digest[20]) const;
    void Unregister(AssetDownload& download);

    AssetDownloadsHost& m_host;
    os::CompletionPort* m_port = nullptr;
    uint32_t m_threadCount = 1;
    std::unordered_map<uint32_t, AssetDownload*> m_byRequest;
    std::unordered_map<uint64_t, AssetDownload*> m_byAsset;
    std::unordered_map<uint32_t, std::unique_ptr<StreamRequest>> m_streams;
    std::list<AssetDownload*> m_processing;
    std::unordered_set<AssetDownload*> m_live;
    uint64_t m_bytesRequested = 0;
    uint64_t m_bytesReceived = 0;
    uint32_t m_speedSamples = 0;
    TransferRateMeter m_meter;
};

}  // namespace ZEL
