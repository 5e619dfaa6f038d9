/*
 * Runs direct range downloads of assets from their PAK files and carries each through to the local
 * store. A download is created, issued to the host's downloader and fed bytes by request id; bytes
 * go straight into the store when the PAK and store forms match, otherwise into a buffer. When its
 * transfer ends, OnAssetDownloaded moves it from the request maps to m_processing, and repeated
 * ProcessAssetDownloads calls step it through verification, conversion on completion-port threads,
 * insertion and the write check. Streams are chains of chunk downloads: each written chunk merges
 * into the asset's received ranges, is announced to the game client and, on reaching the chunk's
 * end, starts the next chunk. m_live owns every download; only the atomic state is handed between
 * the run's thread and the processor threads.
 */
#include "cinder/cinderui/streaming/manager/AssetDownloads.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/GameClientMessages.h"
#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "cinder/cinderui/streaming/WadFile.h"
#include "cinder/cinderui/streaming/download/StreamingDownloader.h"
#include "cinder/cinderui/streaming/manager/AssetCodec.h"
#include "cinder/cinderui/streaming/manager/StoreRegionDigest.h"
#include "log/Logger.h"
#include "os/CompletionPort.h"
#include "os/Event.h"

namespace ZEL {
namespace {

bool FormsDiffer(const AssetManifest::AssetEntry& row)
{
    // Forms differ when the PAK holds the asset under one compression code and the store keeps
    // another; such downloads collect their bytes in a buffer instead of writing them as they
    // arrive.
    return row.GetPakCompression() != row.GetStoreCompression();
}

// Adds [start, end) to sorted disjoint pairs; returns how many of its bytes were new.
uint32_t Cover(std::vector<std::pair<uint32_t, uint32_t>>& coverage, uint32_t start, uint32_t end)
{
    // The overlap with every existing pair is counted before merging. Example: coverage {(0,10)}
    // and [5,20) overlap by 5, so 10 new bytes are returned and the pairs become {(0,20)}. Pairs
    // that only touch (b == start) merge too, because the test is <=.
    uint32_t known = 0;
    for (const auto& [a, b] : coverage) {
        const uint32_t lo = std::max(a, start);
        const uint32_t hi = std::min(b, end);
        if (lo < hi)
            known += hi - lo;
    }
    coverage.emplace_back(start, end);
    std::sort(coverage.begin(), coverage.end());
    std::vector<std::pair<uint32_t, uint32_t>> merged;
    for (const auto& range : coverage) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    coverage.swap(merged);
    return (end - start) - known;
}

}  // namespace

AssetDownloads::AssetDownloads(AssetDownloadsHost& host) : m_host(host)
{
}

AssetDownloads::~AssetDownloads()
{
    // m_live holds every download created and not yet freed, whether in flight, in the processing
    // list or neither.
    for (AssetDownload* download : m_live)
        delete download;
}

void AssetDownloads::SetAssetPort(os::CompletionPort* port, uint32_t threadCount)
{
    m_port = port;
    // At least 1, so ProcessAssetDownloads always looks at one entry per pass.
    m_threadCount = std::max<uint32_t>(1, threadCount);
}

void AssetDownloads::RunAssetProcessor(os::CompletionPort& port, os::Handle wake)
{
    for (;;) {
        const os::CompletionPacket packet = port.Get();
        // A packet with no overlapped pointer ends this processor thread's loop.
        if (packet.overlapped == nullptr)
            return;
        auto* download = static_cast<AssetDownload*>(packet.overlapped);
        // Only a download handed over in Recompressing is worked on; the wake event lets the run's
        // thread notice its new state.
        if (download->GetState() == AssetDownloadState::Recompressing) {
            RecompressAssetJob(*download);
            if (wake != os::kNullHandle)
                os::SetEvent(wake);
        }
    }
}

void AssetDownloads::RecompressAssetJob(AssetDownload& d)
{
    // Runs on a processor thread and touches only this download; its state is set last, through
    // the atomic, so the run's thread sees the new buffer, size and digest once it reads
    // Recompressed.
    const Record& row = *d.row;
    GetLogger()->Log(LogLevelInfo, 0, 0, "Compressing direct downloaded {0}-byte asset {1}", d.buffered,
                     DigestToHex(row.GetSha1()));
    const uint8_t src = row.GetPakCompression();
    const uint8_t dst = row.GetStoreCompression();
    std::unique_ptr<uint8_t[]> decoded;
    const uint8_t* plain = d.buffer.get();
    uint32_t plainSize = d.buffered;
    bool ok = true;
    // A nonzero PAK code means the buffer holds encoded bytes, decoded first into a buffer of the
    // asset's full size; max(1, ...) keeps the allocation nonzero for an empty asset.
    if (src != 0) {
        plainSize = row.GetFullSize();
        decoded.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(1, plainSize)]);
        if (!decoded) {
            GetLogger()->Log(LogLevelError, 3210, 0,
                             "Error decompressing direct downloaded asset {0}. Couldn't allocate {1}-byte buffer.",
                             DigestToHex(row.GetSha1()), plainSize);
            ok = false;
        } else {
            ok = AssetCodec::DecompressAsset(src, d.buffer.get(), d.buffered, decoded.get(), plainSize, row.GetSha1());
            plain = decoded.get();
        }
    }
    std::unique_ptr<uint8_t[]> result;
    uint32_t resultSize = 0;
    uint8_t digest[20] = {};
    if (ok && dst != 0) {
        const uint64_t capacity = AssetCodec::EncodeCapacity(plainSize);
        // Checked against UINT32_MAX because CompressAsset takes a 32-bit capacity.
        result.reset(capacity <= UINT32_MAX ? new (std::nothrow) uint8_t[capacity] : nullptr);
        if (!result) {
            GetLogger()->Log(LogLevelError, 3211, 0,
                             "Error decompressing direct downloaded asset {0}. Couldn't allocate {1}-byte buffer.",
                             DigestToHex(row.GetSha1()), capacity);
            ok = false;
        } else {
            ok = AssetCodec::CompressAsset(dst, plain, plainSize, result.get(), static_cast<uint32_t>(capacity),
                                           resultSize, digest, row.GetSha1());
        }
    } else if (ok) {
        // With no store encoding the plain bytes are already the store form: the decoded buffer if
        // decoding ran, otherwise the received buffer itself, which leaves d.buffer here and is
        // moved back below.
        StreamingSha1::Digest(plain, plainSize, digest);
        resultSize = plainSize;
        result = decoded ? std::move(decoded) : std::move(d.buffer);
    }
    // On failure the buffer, size and digest stay as they were; only the state says Aborted.
    if (ok) {
        d.buffer = std::move(result);
        d.buffered = resultSize;
        std::memcpy(d.sha1, digest, sizeof digest);
    }
    d.SetState(ok ? AssetDownloadState::Recompressed : AssetDownloadState::Aborted);
}

AssetDownload* AssetDownloads::CreateAssetDownload(AssetState& asset, const Record& row, uint32_t start,
                                                   uint32_t length, int32_t priority)
{
    std::unique_ptr<uint8_t[]> buffer;
    // Only downloads whose forms differ get a buffer; the others write each arrival straight into
    // the store. max(1, ...) keeps a zero-length allocation from happening.
    if (FormsDiffer(row)) {
        buffer.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(1, length)]);
        if (!buffer) {
            GetLogger()->Log(LogLevelError, 3201, static_cast<int32_t>(length),
                             "Error creating asset download. Couldn't allocate {0}-byte buffer.", length);
            return nullptr;
        }
    }
    auto* download = new AssetDownload;
    download->row = &row;
    download->asset = &asset;
    download->buffer = std::move(buffer);
    download->start = start;
    download->length = length;
    download->priority = priority;
    m_live.insert(download);
    return download;
}

bool AssetDownloads::IssueAssetDownload(AssetDownload& d)
{
    StreamingDownloader* downloader = m_host.GetDownloader();
    const std::string url = m_host.GetRangeUrl(d.row->GetPakIndex());
    // Nothing is changed before this check, so a refused issue leaves the download as it was.
    if (downloader == nullptr || url.empty())
        return false;
    // Every per-attempt field is reset so a retry counts, covers and hashes from zero.
    d.url = url;
    d.SetState(AssetDownloadState::Queued);
    d.buffered = 0;
    d.received = 0;
    d.coverage.clear();
    d.hashBroken = false;
    d.hashedUpTo = 0;
    // A whole asset is hashed as it arrives; a stream chunk is checked once the asset is whole.
    d.hashing = d.streamId == 0 && !d.asset->streamed && d.start == 0;
    if (d.hashing) {
        d.hashing = d.hash.Start();
        d.hashBroken = !d.hashing;
    }
    // The server range is absolute in the PAK: the entry's offset plus this download's start.
    d.requestId = downloader->DownloadDirect(url.c_str(), static_cast<uint64_t>(d.row->GetOffset()) + d.start, d.length,
                                             d.priority, d.retryCount > 0);
    // Only downloads of assets that are not streamed are found by asset id; a later one for the
    // same id replaces the earlier entry.
    m_byRequest[d.requestId] = &d;
    if (!d.asset->streamed)
        m_byAsset[d.row->GetAssetId()] = &d;
    // Callers that reissue or withdraw subtract these amounts first, so each attempt counts its
    // length once.
    m_bytesRequested += d.length;
    m_meter.AddToTotal(d.length);
    StreamingStatistics& statistics = m_host.GetStatistics();
    statistics.maxAssetDownloadCount =
        std::max<uint32_t>(statistics.maxAssetDownloadCount, static_cast<uint32_t>(m_byRequest.size()));
    m_host.UpdateThrottle();
    return true;
}

void AssetDownloads::Unregister(AssetDownload& d)
{
    // The asset entry is removed only while it still points at this download, not at a newer one
    // for the same asset.
    m_byRequest.erase(d.requestId);
    auto found = m_byAsset.find(d.row->GetAssetId());
    if (found != m_byAsset.end() && found->second == &d)
        m_byAsset.erase(found);
}

void AssetDownloads::ForgetAssetDownload(AssetDownload& d)
{
    Unregister(d);
    // The request leaves the downloader before its id is cleared; data that still arrives with
    // that id finds no entry in m_byRequest and is dropped by OnAssetData.
    if (StreamingDownloader* downloader = m_host.GetDownloader(); downloader != nullptr && d.requestId != 0)
        downloader->RemoveRequest(d.requestId, false);
    d.requestId = 0;
    m_host.UpdateThrottle();
}

void AssetDownloads::FreeAssetDownload(AssetDownload* d)
{
    if (d == nullptr)
        return;
    m_live.erase(d);
    delete d;
}

void AssetDownloads::Feed(AssetDownload& d, uint32_t position, const uint8_t* data, uint32_t size)
{
    // Only a hashing download whose digest is still in order takes bytes.
    if (!d.hashing || d.hashBroken)
        return;
    // rel is where this arrival starts within the range; hashedUpTo is how far the digest has run.
    const uint32_t rel = position - d.start;
    if (rel > d.hashedUpTo) {
        // A hole: the digest cannot run on; the bytes are hashed once all are in.
        d.hashBroken = true;
        return;
    }
    const uint32_t end = rel + size;
    if (end <= d.hashedUpTo)
        return;
    // Bytes already hashed are skipped. Example: hashedUpTo 100 and an arrival at rel 60 of 60
    // bytes: skip 40, hash 20, and hashedUpTo becomes 120.
    const uint32_t skip = d.hashedUpTo - rel;
    d.hash.Update(data + skip, size - skip);
    d.hashedUpTo = end;
}

bool AssetDownloads::OnAssetData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size)
{
    auto found = m_byRequest.find(requestId);
    // Data for a request that was forgotten or never registered is dropped without failing the
    // run.
    if (found == m_byRequest.end())
        return true;
    AssetDownload& d = *found->second;
    const Record& row = *d.row;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint64_t rangeStart = static_cast<uint64_t>(row.GetOffset()) + d.start;
    // offset is absolute in the PAK file, like the range start it is compared with.
    if (offset < rangeStart) {
        // Bytes before the range (a server that answered another range): not ours.
        const uint64_t before = rangeStart - offset;
        if (before >= size)
            return true;
        bytes += before;
        size -= static_cast<uint32_t>(before);
        offset = rangeStart;
    }
    const uint64_t position64 = offset - row.GetOffset();
    const uint64_t limit = static_cast<uint64_t>(d.start) + d.length;
    // Anything past start + length is cut. Example: start 0, length 1000 and 200 bytes at position
    // 900: excess is 100, so 100 bytes are kept.
    if (position64 + size > limit) {
        const uint64_t excess = position64 + size - limit;
        GetLogger()->Log(
            LogLevelWarning, 0, 0,
            "Truncating {0}-byte download for asset {1}. The server has sent {2} more bytes than expected.", d.length,
            DigestToHex(row.GetSha1()), excess);
        size = excess >= size ? 0 : static_cast<uint32_t>(size - excess);
    }
    if (size == 0 || bytes == nullptr)
        return true;
    const auto position = static_cast<uint32_t>(position64);
    Feed(d, position, bytes, size);
    // received grows only by bytes not seen before, so a retried transfer that resends part of the
    // range is not counted twice.
    const uint32_t fresh = Cover(d.coverage, position - d.start, position - d.start + size);
    d.received += fresh;
    if (!FormsDiffer(row)) {
        // Matching forms go straight into the store; a failed write ends the whole run through the
        // host.
        if (!WriteAssetChunk(d, position, bytes, size, 3140)) {
            m_host.Terminate(false, 207);
            return false;
        }
    } else {
        // Buffered bytes land at their offset within the range, and buffered keeps the highest end
        // seen so far.
        std::memcpy(d.buffer.get() + (position - d.start), bytes, size);
        d.buffered = std::max(d.buffered, position - d.start + size);
    }
    if (d.streamId != 0)
        OnStreamBytes(d.streamId, position, size);
    // The totals and statistics grow by the new bytes only, like received.
    m_bytesReceived += fresh;
    m_meter.AddBytes(fresh);
    m_host.GetStatistics().downloadedAssetSize += fresh;
    m_host.SendStatus(false);
    return true;
}

bool AssetDownloads::WriteAssetChunk(AssetDownload& d, uint32_t position, const uint8_t* data, uint32_t size,
                                     int32_t code)
{
    AssetState& asset = *d.asset;
    int error = 0;
    bool written = false;
    // The sum is taken in 64 bits so it cannot wrap; a write past the entry's size, or with no
    // entry, is refused with ENOSPC.
    if (asset.storeFile != nullptr && asset.storeEntry != nullptr &&
        static_cast<uint64_t>(position) + size <= asset.storeEntry->GetSize()) {
        written = asset.storeFile->WriteAt(static_cast<uint64_t>(asset.storeEntry->GetDataOffset()) + position, data,
                                           size, &error);
    } else {
        // No place of this size in the store (released meanwhile): nothing is written past it.
        error = ENOSPC;
    }
    if (!written) {
        // code is the caller's log code, so each caller's failures are told apart in the log.
        GetLogger()->Log(LogLevelError, code, error,
                         "Couldn't issue async write for asset {0}. WriteFile returned {1}.",
                         DigestToHex(d.row->GetSha1()), error);
        return false;
    }
    // The write is done when it returns: a stream's range is in place now, and the game client
    // hears of it before the chunk's transfer ends.
    if (d.streamId != 0)
        MergeReceivedRanges(asset, d.row->GetAssetId(), position, size);
    return true;
}

void AssetDownloads::OnStreamBytes(uint32_t streamId, uint32_t position, uint32_t size)
{
    m_host.GetStatistics().streamedAssetSize += size;
    auto found = m_streams.find(streamId);
    if (found == m_streams.end())
        return;
    StreamRequest& request = *found->second;
    // currentOffset only moves forward; once it reaches the end of the chunk in flight,
    // ContinueStream asks for the next chunk.
    request.currentOffset = std::max(request.currentOffset, position + size);
    if (request.currentOffset >= request.chunkEnd)
        ContinueStream(request, *request.row);
}

void AssetDownloads::OnAssetDownloaded(uint32_t requestId)
{
    auto found = m_byRequest.find(requestId);
    if (found == m_byRequest.end())
        return;
    AssetDownload& d = *found->second;
    // Forgetting it takes it out of both request maps, so from here it is reached only through
    // m_processing.
    d.SetState(AssetDownloadState::Downloaded);
    ForgetAssetDownload(d);
    m_processing.push_back(&d);
    StreamingStatistics& statistics = m_host.GetStatistics();
    statistics.downloadedAssetCount += 1;
    // The speed is a running mean of the meter's rate, sampled only while at least
    // kSpeedSampleInFlight requests remain in flight. Example: a mean of 10 over two samples and a
    // rate of 14 on the third give (2*10 + 14) / 3, about 11.3.
    if (m_byRequest.size() >= kSpeedSampleInFlight) {
        m_speedSamples += 1;
        statistics.assetDownloadSpeed = static_cast<float>(
            ((m_speedSamples - 1) * static_cast<double>(statistics.assetDownloadSpeed) + m_meter.GetAverageRate()) /
            m_speedSamples);
    }
}

bool AssetDownloads::ProcessAssetDownloads()
{
    bool ok = true;
    uint32_t looked = 0;
    // At most m_threadCount entries are looked at per call, whatever their state; later entries
    // wait for the next call.
    for (auto it = m_processing.begin(); it != m_processing.end() && looked < m_threadCount; ++looked) {
        AssetDownload* d = *it;
        bool remove = false;
        if (!AdvanceAssetDownload(*d, remove))
            ok = false;
        // Removed entries are freed only when Finished or Failed; a removed entry in another
        // state, such as a retried download back in Queued, lives on in the request maps.
        if (remove) {
            it = m_processing.erase(it);
            const AssetDownloadState state = d->GetState();
            if (state == AssetDownloadState::Finished || state == AssetDownloadState::Failed)
                FreeAssetDownload(d);
        } else {
            ++it;
        }
    }
    // When the meter reports a stall while requests are in flight, a zero-byte sample is added and
    // the host sends progress and status.
    if (!m_byRequest.empty() && m_meter.HasStalled(1)) {
        m_meter.AddBytes(0);
        m_host.SendProgressAndStatus(false);
    }
    return ok;
}

bool AssetDownloads::HasReadyWork() const
{
    for (const AssetDownload* d : m_processing) {
        const AssetDownloadState state = d->GetState();
        // Recompressing waits on a processor thread and Queued on a transfer; any other state can
        // be stepped by ProcessAssetDownloads.
        if (state != AssetDownloadState::Recompressing && state != AssetDownloadState::Queued)
            return true;
    }
    return false;
}

bool AssetDownloads::AdvanceAssetDownload(AssetDownload& d, bool& remove)
{
    bool ok = true;
    switch (d.GetState()) {
    // Each case may move the state on; Aborted, set by a failed conversion job, becomes Failed
    // below.
    case AssetDownloadState::Downloaded: ok = CheckAssetDownload(d, remove); break;
    case AssetDownloadState::Recompressed: ok = InsertAssetDownload(d); break;
    case AssetDownloadState::Writing: ok = CheckAssetWrites(d, remove); break;
    case AssetDownloadState::Aborted: ok = false; break;
    default: break;
    }
    if (!ok)
        d.SetState(AssetDownloadState::Failed);
    const AssetDownloadState state = d.GetState();
    if (state == AssetDownloadState::Finished || state == AssetDownloadState::Failed)
        remove = true;
    return ok;
}

bool AssetDownloads::CheckAssetDownload(AssetDownload& d, bool& remove)
{
    // Only downloads that serve no stream, of an asset that is not streamed, are verified here;
    // the others go to the write check and the whole-asset check in FinishStreamedAsset.
    if (d.streamId == 0 && !d.asset->streamed)
        return VerifyAssetDownload(d, remove);
    d.SetState(AssetDownloadState::Writing);
    if (d.received < d.length) {
        // The chunk ended short: its stream goes back to the chunk's start and asks again for
        // what is not in the store yet.
        GetLogger()->Log(LogLevelWarning, 0, 0, "Stream {0} for asset {1} received {2} of {3} bytes at offset {4}.",
                         d.streamId, DigestToHex(d.row->GetSha1()), d.received, d.length, d.start);
        auto found = m_streams.find(d.streamId);
        if (found != m_streams.end() && found->second->asset == d.asset) {
            StreamRequest& request = *found->second;
            // The stream is rewound to at most this chunk's start; ContinueStream then skips
            // whatever is already in receivedRanges.
            request.currentOffset = std::min(request.currentOffset, d.start);
            ContinueStream(request, *request.row);
        }
    }
    return CheckAssetWrites(d, remove);
}

bool AssetDownloads::ComputeDigest(AssetDownload& d, uint8_t digest[20])
{
    // Three routes: the running digest when it covered the whole range in order; otherwise, once
    // every byte has been received, a fresh digest over the buffer or over the store region.
    if (d.hashing && !d.hashBroken && d.hashedUpTo == d.length)
        return d.hash.Finish(digest);
    if (d.received < d.length)
        return false;
    if (FormsDiffer(*d.row)) {
        StreamingSha1::Digest(d.buffer.get(), d.length, digest);
        return true;
    }
    return HashStoreRegion(*d.asset, d.length, digest);
}

bool AssetDownloads::HashStoreRegion(const AssetState& asset, uint32_t length, uint8_t digest[20]) const
{
    // Fails when the asset has no place in the store or its entry is smaller than the bytes to
    // hash.
    if (asset.storeFile == nullptr || asset.storeEntry == nullptr || asset.storeEntry->GetSize() < length)
        return false;
    return DigestStoreRegion(*asset.storeFile, asset.storeEntry->GetDataOffset(), length, digest);
}

bool AssetDownloads::VerifyAssetDownload(AssetDownload& d, bool& remove)
{
    const Record& row = *d.row;
    GetLogger()->Log(LogLevelInfo, 0, 0, "Verifying hash for asset {0}", DigestToHex(row.GetSha1()));
    uint8_t digest[20] = {};
    const bool computed = ComputeDigest(d, digest);
    // On a match, a buffered download goes to conversion, inline when there is no port, and an
    // unbuffered one, already in the store, goes to its write check.
    if (computed && DigestEquals(digest, row.GetSha1())) {
        if (d.buffer) {
            d.SetState(AssetDownloadState::Recompressing);
            if (m_port == nullptr) {
                RecompressAssetJob(d);
                return true;
            }
            // The download itself travels as the packet's overlapped pointer, which
            // RunAssetProcessor casts back.
            if (!m_port->Post(os::CompletionPacket{0, 0, &d})) {
                GetLogger()->Log(LogLevelError, 3203, 0,
                                 "Error compressing downloaded asset {0}. PostQueuedCompletionStatus returned {1}.",
                                 DigestToHex(row.GetSha1()), 0);
                return false;
            }
            return true;
        }
        d.SetState(AssetDownloadState::Writing);
        return CheckAssetWrites(d, remove);
    }
    StreamingStatistics& statistics = m_host.GetStatistics();
    statistics.corruptAssetDownloadCount += 1;
    // A mismatch always takes the download off the processing list: it either fails here or is
    // sent again.
    remove = true;
    if (d.retryCount >= kMaxRetries) {
        GetLogger()->Log(LogLevelError, 3202, static_cast<int32_t>(row.GetFilenameHash()),
                         "Error verifying downloaded asset {0}. The computed hash {1} doesn't match the expected hash "
                         "of {0} and the download has been retried too many times.",
                         DigestToHex(row.GetSha1()), DigestToHex(digest));
        statistics.errorUrl = d.url;
        return false;
    }
    GetLogger()->Log(LogLevelWarning, 0, 0,
                     "Error verifying downloaded asset {0}. The computed hash {1} doesn't match the expected hash {0}. "
                     "Retrying download.",
                     DigestToHex(row.GetSha1()), DigestToHex(digest));
    d.retryCount += 1;
    // The failed attempt's totals are taken back before IssueAssetDownload adds the length again.
    m_bytesRequested -= d.length;
    m_meter.AddToTotal(0 - static_cast<uint64_t>(d.length));
    m_bytesReceived -= d.received;
    statistics.downloadedAssetSize -= d.received;
    // When there is nothing to reissue with, true is returned so the run does not fail; the Failed
    // download is freed by ProcessAssetDownloads.
    if (!IssueAssetDownload(d)) {
        // Nothing to fetch it with any more (the run is ending): it leaves with the list.
        d.SetState(AssetDownloadState::Failed);
        return true;
    }
    return true;
}

bool AssetDownloads::InsertAssetDownload(AssetDownload& d)
{
    AssetState& asset = *d.asset;
    const Record& row = *d.row;
    // Another download may have stored the asset already; this one then finishes without writing.
    if (asset.IsStored()) {
        d.SetState(AssetDownloadState::Finished);
        GetLogger()->Log(LogLevelDebug, 0, 0,
                         "Skipped inserting direct downloaded asset {0} because it's already been inserted.",
                         DigestToHex(row.GetSha1()));
        return true;
    }
    // The store reserves a place of the converted size under the converted digest before anything
    // is written.
    if (!m_host.GetStore().PlaceAsset(asset, row, d.buffered, d.sha1))
        return false;
    d.SetState(AssetDownloadState::Writing);
    GetLogger()->Log(
        LogLevelInfo, 0, 0, "Inserting direct downloaded asset {0} into WAD file {1} at offset {2} with hash {3}.",
        DigestToHex(row.GetSha1()), asset.storeFile->path, asset.storeEntry->GetDataOffset(), DigestToHex(d.sha1));
    // The write takes over the buffer; WriteAt runs synchronously, and the write is kept as
    // completed so CheckAssetWrites treats it like any other.
    auto write = std::make_unique<AssetWrite>();
    write->length = d.buffered;
    write->offset = 0;
    write->fileOffset = asset.storeEntry->GetDataOffset();
    write->buffer = std::move(d.buffer);
    int error = 0;
    if (!asset.storeFile->WriteAt(write->fileOffset, write->buffer.get(), write->length, &error)) {
        GetLogger()->Log(LogLevelError, 3204, error,
                         "Couldn't issue async write for asset {0}. WriteFile returned {1}.",
                         DigestToHex(row.GetSha1()), error);
        return false;
    }
    write->completed = true;
    d.pendingWrites.push_back(std::move(write));
    return true;
}

bool AssetDownloads::CheckAssetWrites(AssetDownload& d, bool& remove)
{
    // Any write not completed fails the download; clearing the list frees the buffers the writes
    // own.
    for (const auto& write : d.pendingWrites) {
        if (!write->completed) {
            GetLogger()->Log(LogLevelError, 3205, write->error,
                             "Error writing asset {0}. GetOverlappedResult returned {1} with {2} bytes written.",
                             DigestToHex(d.row->GetSha1()), write->error, 0);
            return false;
        }
    }
    d.pendingWrites.clear();
    AssetState& asset = *d.asset;
    // A non-streamed asset is complete once its writes are; a streamed one waits until its
    // received ranges cover it.
    if (!asset.streamed) {
        d.SetState(AssetDownloadState::Finished);
        GetLogger()->Log(LogLevelInfo, 0, 0, "Finished processing direct downloaded asset {0}",
                         DigestToHex(d.row->GetSha1()));
        MarkAssetComplete(asset);
        return true;
    }
    return FinishStreamedAsset(d, remove);
}

bool AssetDownloads::FinishStreamedAsset(AssetDownload& d, bool& remove)
{
    AssetState& asset = *d.asset;
    d.SetState(AssetDownloadState::Finished);
    // Nothing more happens while the entry is missing or already complete, or until the ranges are
    // exactly one range from 0 to the entry's size.
    if (asset.storeEntry == nullptr || asset.storeEntry->IsComplete())
        return true;
    const uint32_t size = asset.storeEntry->GetSize();
    if (asset.receivedRanges.size() != 1 || asset.receivedRanges[0].first != 0 ||
        asset.receivedRanges[0].second != size)
        return true;
    // The whole asset is in place: it is checked against its manifest digest before the store
    // entry says it is complete.
    uint8_t digest[20] = {};
    const Record& row = *d.row;
    // Compared with the digest held by the store entry.
    if (HashStoreRegion(asset, size, digest) && DigestEquals(digest, asset.storeEntry->GetSha1())) {
        GetLogger()->Log(LogLevelInfo, 0, 0, "Finished processing streamed asset {0}", DigestToHex(row.GetSha1()));
        MarkAssetComplete(asset);
        return true;
    }
    StreamingStatistics& statistics = m_host.GetStatistics();
    statistics.corruptAssetDownloadCount += 1;
    if (d.retryCount >= kMaxRetries) {
        GetLogger()->Log(LogLevelError, 3202, static_cast<int32_t>(row.GetFilenameHash()),
                         "Error verifying downloaded asset {0}. The computed hash {1} doesn't match the expected hash "
                         "of {0} and the download has been retried too many times.",
                         DigestToHex(row.GetSha1()), DigestToHex(digest));
        statistics.errorUrl = d.url;
        d.SetState(AssetDownloadState::Failed);
        return false;
    }
    GetLogger()->Log(LogLevelWarning, 0, 0,
                     "Error verifying streamed asset {0}. The computed hash {1} doesn't match the expected hash {0}. "
                     "Retrying download.",
                     DigestToHex(row.GetSha1()), DigestToHex(digest));
    // The region is given up and the asset fetched again whole into a new one; its stream id
    // stays, so the game client hears of the new ranges.
    m_host.GetStore().ReleaseAssetEntry(*asset.storeFile, *asset.storeEntry);
    asset.ClearStorePlace();
    // The new place holds the stored size under the manifest digest, and a new whole-asset
    // download fills it.
    if (!m_host.GetStore().PlaceAsset(asset, row, row.GetStoredSize(), row.GetSha1())) {
        d.SetState(AssetDownloadState::Failed);
        return false;
    }
    // The replacement starts at offset 0 with one more retry counted; if it cannot be issued it is
    // freed, while this download still ends Finished.
    AssetDownload* again = CreateAssetDownload(asset, row, 0, row.GetStoredSize(), d.priority);
    if (again == nullptr)
        return false;
    again->streamId = d.streamId;
    again->retryCount = d.retryCount + 1;
    if (!IssueAssetDownload(*again))
        FreeAssetDownload(again);
    (void)remove;
    return true;
}

void AssetDownloads::MergeReceivedRanges(AssetState& asset, uint64_t assetId, uint32_t offset, uint32_t length)
{
    zel::vector<AssetState::Range>& ranges = asset.receivedRanges;
    // receivedRanges holds (offset, length) pairs, unlike coverage's (start, end). Example:
    // (0,100) and then (100,50) merge into (0,150), because a range starting at the previous end
    // joins it.
    ranges.push_back(AssetState::Range(offset, length));
    std::sort(ranges.begin(), ranges.end(),
              [](const AssetState::Range& a, const AssetState::Range& b) { return a.first < b.first; });
    zel::vector<AssetState::Range> merged;
    for (const AssetState::Range& range : ranges) {
        if (!merged.empty()) {
            AssetState::Range& last = merged[merged.size() - 1];
            const uint64_t lastEnd = static_cast<uint64_t>(last.first) + last.second;
            if (range.first >= last.first && range.first <= lastEnd) {
                const uint64_t end = std::max<uint64_t>(lastEnd, static_cast<uint64_t>(range.first) + range.second);
                last.second = static_cast<uint32_t>(end - last.first);
                continue;
            }
        }
        merged.push_back(range);
    }
    ranges.clear();
    // Every merged range is sent to the game client again, not only the new one.
    for (const AssetState::Range& range : merged) {
        ranges.push_back(range);
        const GameClientRecord record =
            GameClientMessages::Write(AssetDataReadyMessage{assetId, range.first, range.second});
        m_host.SendToGameClient(record.bytes, record.size);
    }
}

void AssetDownloads::MarkAssetComplete(AssetState& asset)
{
    if (asset.storeEntry == nullptr)
        return;
    const uint32_t size = asset.storeEntry->GetSize();
    // Publishing the full size and collapsing the ranges to (0, size) marks the whole asset as
    // written.
    asset.storeEntry->PublishBytesWritten(size);
    asset.receivedRanges.clear();
    asset.receivedRanges.push_back(AssetState::Range(0, size));
}

StreamRequest* AssetDownloads::AddStream(const StreamRequest& request)
{
    auto stored = std::make_unique<StreamRequest>(request);
    StreamRequest* result = stored.get();
    m_streams[request.streamId] = std::move(stored);
    // ContinueStream may erase the stream and free the stored copy, so result is not used
    // afterwards and the map is searched again.
    ContinueStream(*result, *result->row);
    // ContinueStream may have removed a stream that had nothing left to fetch.
    auto found = m_streams.find(request.streamId);
    return found != m_streams.end() ? found->second.get() : nullptr;
}

StreamRequest* AssetDownloads::FindStream(AssetState& asset, uint32_t startOffset)
{
    for (auto& [id, request] : m_streams) {
        if (request->asset == &asset && request->startOffset == startOffset)
            return request.get();
    }
    return nullptr;
}

std::vector<uint32_t> AssetDownloads::GetStreamIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& [id, request] : m_streams)
        ids.push_back(id);
    return ids;
}

void AssetDownloads::ContinueStream(StreamRequest& request, const Record& row)
{
    uint32_t chunk = request.chunkSize != 0 ? request.chunkSize : kDefaultStreamChunk;
    uint32_t current = request.currentOffset;
    // Skips ranges already received and shortens the chunk to stop where the next one begins; the
    // walk relies on MergeReceivedRanges keeping them sorted. Example: ranges (0,100) and
    // (300,50), current 0 and chunk 1000: current moves to 100, then the chunk shrinks to 200.
    for (const AssetState::Range& range : request.asset->receivedRanges) {
        const uint64_t end = static_cast<uint64_t>(range.first) + range.second;
        if (current >= range.first && current < end) {
            current = static_cast<uint32_t>(end);
        } else if (range.first > current && range.first < static_cast<uint64_t>(current) + chunk) {
            chunk = range.first - current;
        }
    }
    request.currentOffset = current;
    const uint32_t stored = row.GetStoredSize();
    if (current < stored) {
        // The chunk never runs past the stored size.
        chunk = std::min(chunk, stored - current);
        request.chunkEnd = current + chunk;
        GetLogger()->Log(LogLevelDebug, 0, 0, "Continuing stream {0} for asset {1} at offset {2}-{3}.",
                         request.streamId, DigestToHex(row.GetSha1()), current, request.chunkEnd);
        AssetDownload* d = CreateAssetDownload(*request.asset, row, current, chunk, request.priority);
        if (d != nullptr) {
            d->streamId = request.streamId;
            if (IssueAssetDownload(*d))
                return;
            FreeAssetDownload(d);
        }
        // Nothing could be asked for: the stream ends; the game client may ask again.
        RemoveStream(request.streamId);
        return;
    }
    GetLogger()->Log(LogLevelDebug, 0, 0, "Stopping completed stream {0} for asset {1}.", request.streamId,
                     DigestToHex(row.GetSha1()));
    // RemoveStream destroys the request, so callers must not touch it after this returns.
    RemoveStream(request.streamId);
}

bool AssetDownloads::RemoveStream(uint32_t streamId)
{
    // Erasing the unique_ptr frees the request.
    return m_streams.erase(streamId) != 0;
}

bool AssetDownloads::CancelStreamsForAsset(uint64_t assetId)
{
    // Ids are gathered first because erasing while walking the map would invalidate the loop.
    std::vector<uint32_t> ids;
    for (const auto& [id, request] : m_streams) {
        if (request->row != nullptr && request->row->GetAssetId() == assetId)
            ids.push_back(id);
    }
    bool removed = false;
    for (uint32_t id : ids)
        removed = RemoveStream(id) || removed;
    return removed;
}

AssetDownload* AssetDownloads::FindAssetDownload(uint64_t assetId) const
{
    auto found = m_byAsset.find(assetId);
    return found != m_byAsset.end() ? found->second : nullptr;
}

std::vector<AssetState*> AssetDownloads::GetRequestedAssets() const
{
    std::vector<AssetState*> assets;
    for (const auto& [id, download] : m_byAsset)
        assets.push_back(download->asset);
    return assets;
}

bool AssetDownloads::HasPlainDownloads() const
{
    // True when any request in flight serves no stream.
    for (const auto& [id, download] : m_byRequest) {
        if (download->streamId == 0)
            return true;
    }
    return false;
}

bool AssetDownloads::Reprioritise(AssetDownload& d, int32_t priority)
{
    StreamingDownloader* downloader = m_host.GetDownloader();
    // Works only while the downloader can take the request back out of its queue; otherwise
    // nothing changes.
    if (downloader == nullptr || !downloader->Unqueue(d.requestId))
        return false;
    ForgetAssetDownload(d);
    m_bytesRequested -= d.length;
    m_meter.AddToTotal(0 - static_cast<uint64_t>(d.length));
    d.priority = priority;
    // A failed reissue frees the download, so after a false return from here the caller's
    // reference is gone.
    if (!IssueAssetDownload(d)) {
        FreeAssetDownload(&d);
        return false;
    }
    return true;
}

bool AssetDownloads::WithdrawAssetDownload(uint64_t assetId)
{
    AssetDownload* d = FindAssetDownload(assetId);
    if (d == nullptr)
        return false;
    AssetState& asset = *d->asset;
    // downloadRequests counts requesters; every withdrawal but the last only lowers the count.
    if (asset.downloadRequests > 1) {
        asset.downloadRequests -= 1;
        return false;
    }
    StreamingDownloader* downloader = m_host.GetDownloader();
    // If the downloader cannot take the request back, the download and the count both stay.
    if (downloader != nullptr && downloader->Unqueue(d->requestId)) {
        asset.downloadRequests = 0;
        m_bytesRequested -= d->length;
        m_meter.AddToTotal(0 - static_cast<uint64_t>(d->length));
        ForgetAssetDownload(*d);
        FreeAssetDownload(d);
        GetLogger()->Log(LogLevelInfo, 0, 0, "Cancelled download for asset {0}.", AssetIdToHex(assetId));
        return true;
    }
    GetLogger()->Log(LogLevelInfo, 0, 0, "Couldn't cancel download for asset {0}.", AssetIdToHex(assetId));
    return false;
}

bool AssetDownloads::WithdrawAllAssetDownloads(AssetState& asset)
{
    // The asset id comes from the primary record, or else the first other record.
    const AssetManifest::AssetEntry* row = asset.primaryRecord;
    if (row == nullptr && !asset.otherRecords.empty())
        row = asset.otherRecords[0];
    if (row == nullptr)
        return false;
    bool withdrawn = false;
    // The count is read once before the loop because each call lowers it.
    const int32_t requesters = asset.downloadRequests;
    for (int32_t i = 0; i < requesters; ++i)
        withdrawn = WithdrawAssetDownload(row->GetAssetId()) || withdrawn;
    return withdrawn;
}

void AssetDownloads::CancelAll()
{
    std::vector<AssetDownload*> inFlight;
    // The in-flight downloads are copied first because ForgetAssetDownload erases from
    // m_byRequest.
    for (const auto& [id, download] : m_byRequest)
        inFlight.push_back(download);
    for (AssetDownload* d : inFlight) {
        ForgetAssetDownload(*d);
        FreeAssetDownload(d);
    }
    m_streams.clear();
    // Conversion jobs finish on their threads; the rest of the list goes at once.
    for (;;) {
        // Polls every 10 ms until no entry is Recompressing, since a processor thread may still be
        // using its buffer.
        bool busy = false;
        for (AssetDownload* d : m_processing)
            busy = busy || d->GetState() == AssetDownloadState::Recompressing;
        if (!busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (AssetDownload* d : m_processing)
        FreeAssetDownload(d);
    m_processing.clear();
}

}  // namespace ZEL
