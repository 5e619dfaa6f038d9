#pragma once
// What a streaming run knows of one PAK file of the asset manifest, and where the PAK is in the
// pipeline that downloads, verifies, extracts and inserts it.
//
// The job state and work done are shared with the processor threads: they change only through
// the atomic accessors below. Everything else changes on the run's thread, or in a job while
// the state names that job.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/ExtractedAsset.h"
#include "cinder/cinderui/streaming/PakJobState.h"
#include "cinder/cinderui/streaming/StreamingSha1.h"

namespace ZEL {

struct PakState {
    const AssetManifest::PakEntry* entry = nullptr;
    uint16_t index = 0;
    std::string name;  // the PAK's path on the server, from the manifest
    // Cleared when the expansion budget leaves the PAK out: none of its rows enter the asset map.
    uint8_t shouldDownload = 1;

    // The pipeline's fields.
    uint32_t jobState = kPakIdle;  // PakJobState; use GetJobState/SetJobState
    uint32_t requestId = 0;        // downloader request, 0 = none
    std::string url;               // path and query asked of the downloader
    std::string localPath;         // UTF-8 path of the downloaded file
    uint32_t retryCount = 0;
    uint64_t resumeOffset = 0;  // where a resumed download's first data started
    int32_t priority = 0;       // 250 core, 200 non-core, 0 installed
    std::vector<ExtractedAsset> assets;
    StreamingSha1 sha1;
    uint8_t hashingOnTheFly = 0;
    // The offset the next byte of an on-the-fly digest must come from: data that arrives
    // anywhere else (a retry sending bytes again) ends hashing on the fly.
    uint64_t nextHashOffset = 0;
    // The end of the furthest byte received: progress counts each byte of the file once.
    uint64_t highWater = 0;
    uint8_t dataSeen = 0;  // the current download delivered data
    // Hashing ahead: while the PAK still downloads, a job on a PAK processor thread hashes what
    // the downloader has written for good, so that little is left to hash once the file is
    // complete. hashedTo is how far the digest got. While a job runs (use IsHashingAhead and
    // SetHashingAhead) it alone touches the digest and hashedTo. hashAheadVoid: the file's bytes
    // became uncertain (a retry wrote some again), only a hash of the complete file counts.
    uint64_t hashedTo = 0;
    uint64_t hashAheadTarget = 0;
    uint32_t hashingAhead = 0;
    uint8_t hashAheadVoid = 0;
    uint64_t workTotal = 0;
    uint64_t workDone = 0;  // use AddWorkDone/GetWorkDone

    // The size of the file the server sends: the compressed size when compressed.
    uint32_t GetFileSize() const { return entry->GetFileSize(); }

    PakJobState GetJobState() const
    {
        return static_cast<PakJobState>(
            std::atomic_ref<uint32_t>(const_cast<uint32_t&>(jobState)).load(std::memory_order_acquire));
    }
    void SetJobState(PakJobState state) { std::atomic_ref<uint32_t>(jobState).store(state, std::memory_order_release); }
    bool IsHashingAhead() const
    {
        return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(hashingAhead)).load(std::memory_order_acquire) != 0;
    }
    void SetHashingAhead(bool running)
    {
        std::atomic_ref<uint32_t>(hashingAhead).store(running ? 1 : 0, std::memory_order_release);
    }
    void AddWorkDone(uint64_t bytes)
    {
        std::atomic_ref<uint64_t>(workDone).fetch_add(bytes, std::memory_order_relaxed);
    }
    uint64_t GetWorkDone() const
    {
        return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(workDone)).load(std::memory_order_relaxed);
    }
};

}  // namespace ZEL
