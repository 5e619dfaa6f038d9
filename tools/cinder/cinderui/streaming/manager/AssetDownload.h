#pragma once
// One direct download: a byte range of one asset fetched from its uncompressed PAK file on the
// server for the game client, either a whole asset it asked for or one chunk of a stream, and
// the writes that put its bytes into the local store. Created and freed by AssetDownloads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/StreamingSha1.h"

namespace ZEL {

struct AssetState;

enum class AssetDownloadState : uint32_t {
    Queued = 1,
    Downloaded = 2,
    Recompressing = 3,  // a job on the asset processor threads
    Recompressed = 4,
    Writing = 5,
    Finished = 6,
    Aborted = 7,  // the recompression job failed
    Failed = 8,
};

// One write into the store: `length` bytes at `offset` within the asset.
struct AssetWrite {
    uint64_t fileOffset = 0;
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    uint32_t offset = 0;
    bool completed = false;
    int error = 0;  // errno of a failed write
};

struct AssetDownload {
    const AssetManifest::AssetEntry* row = nullptr;
    AssetState* asset = nullptr;
    uint32_t streamId = 0;  // 0: serves no stream
    std::atomic<uint32_t> state{static_cast<uint32_t>(AssetDownloadState::Queued)};
    uint32_t requestId = 0;
    std::string url;
    uint32_t retryCount = 0;
    int32_t priority = 0;
    uint32_t start = 0;   // within the asset
    uint32_t length = 0;  // bytes asked for
    // Present when the asset's form in the store differs from its form in the PAK: the bytes
    // are collected here (by their offset) and converted off the run's thread.
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t buffered = 0;  // bytes in the buffer; after conversion the converted size
    uint32_t received = 0;  // bytes of the range received, counted by offset (no byte twice)
    uint8_t sha1[20] = {};  // of the bytes in store form, once known
    std::vector<std::unique_ptr<AssetWrite>> pendingWrites;
    // The digest runs while bytes arrive in order from the start of the asset; bytes that come
    // out of order (a transfer retried by the downloader) stop it, and the bytes are then
    // hashed from the buffer or the store once all are in.
    StreamingSha1 hash;
    bool hashing = false;
    bool hashBroken = false;
    uint32_t hashedUpTo = 0;
    // Bytes received so far, by offset within the range, as sorted disjoint (start, end) pairs.
    std::vector<std::pair<uint32_t, uint32_t>> coverage;

    AssetDownloadState GetState() const { return static_cast<AssetDownloadState>(state.load()); }
    void SetState(AssetDownloadState value) { state.store(static_cast<uint32_t>(value)); }
};

// One stream of the game client: chunk after chunk of one asset from its start offset on.
struct StreamRequest {
    uint32_t streamId = 0;
    AssetState* asset = nullptr;
    const AssetManifest::AssetEntry* row = nullptr;
    uint32_t startOffset = 0;
    uint32_t currentOffset = 0;
    uint32_t chunkEnd = 0;  // end of the chunk in flight
    uint32_t chunkSize = 0;
    int32_t priority = 0;
};

}  // namespace ZEL
