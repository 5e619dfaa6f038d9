#pragma once
// Fetches whole PAK files and byte ranges of PAK files by priority in the background and hands
// data and outcomes to its StreamingDownloaderCallbacks only inside Poll, on the owner's thread.
//
// Rules callers rely on: request ids start at 1 (peer downloads at 1000000) and are never reused
// by one downloader; a request that ends is reported once, through OnRequestComplete or
// OnRequestFailed, and its record stays until RemoveRequest; Poll returning false means the
// downloader failed for good and GetResultCode gives the code to end the run with. Callers
// bracket the queueing of a batch with Pause and Resume.
#include "cinder/types/PatchResultInfo.h"
#include "os/Handle.h"
#include "zelstl/string.h"

#include <cstdint>

namespace ZEL {

class StreamingDownloader {
public:
    // A whole file: path relative to the base address (may carry a "?" query), its expected
    // size, the priority (higher first) and whether this is a new attempt after a failure.
    virtual uint32_t DownloadPak(const char* path, uint64_t size, int32_t priority, bool retry) = 0;
    // A byte range of a file, delivered in memory only.
    virtual uint32_t DownloadDirect(const char* path, uint64_t offset, uint64_t length, int32_t priority,
                                    bool retry) = 0;
    // Requests queued while paused start late (at most one wait slice) unless Resume wakes them.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Takes a request that has not started out of its queue; its record stays. False when it
    // was not queued (running, finished or unknown).
    virtual bool Unqueue(uint32_t requestId) = 0;
    // KiB per second, -1 for no cap.
    virtual void SetDownloadLimit(int32_t kibPerSecond) = 0;
    virtual void SetDirectDownloadLimit(int32_t kibPerSecond) = 0;
    virtual void SetUploadLimit(int32_t kibPerSecond) = 0;
    virtual void SetCookie(const char* cookie) = 0;
    // Empty for an unknown id; the path is empty for range requests.
    virtual zel::heap_string GetRequestUrl(uint32_t requestId) = 0;
    virtual zel::wstring GetRequestPath(uint32_t requestId) = 0;
    // Forgets a request (deleting its local file when asked); data still queued for it is
    // dropped, a completion already queued is still delivered.
    virtual void RemoveRequest(uint32_t requestId, bool deleteFile) = 0;
    virtual bool Poll() = 0;
    // Stops every transfer and delivers what was queued last; safe to call more than once.
    virtual void Stop() = 0;
    virtual int32_t GetResultCode() = 0;
    // Adds the downloader's own keys to a run's statistics.
    virtual void GetStatistics(PatchResultInfo::ValueMap& values) = 0;
    // An event (os/Event.h) the downloader sets, from any thread, when data or an outcome starts
    // waiting for Poll, so that its owner can sleep until there is something to deliver instead
    // of polling at an interval. Set before the first request; kNullHandle (the default) for none.
    virtual void SetWakeEvent(os::Handle event) { (void)event; }
    // How many bytes from its start a whole file's local file holds for good while its transfer
    // runs (and all of them once the request completed): the owner may read and hash those
    // bytes before the rest arrives. False when the downloader cannot say, or when the transfer
    // wrote some bytes twice (a retry): the file is then only read once it is complete.
    virtual bool GetFileWritten(uint32_t requestId, uint64_t& bytes)
    {
        (void)requestId;
        bytes = 0;
        return false;
    }
    virtual ~StreamingDownloader() = default;
};

}  // namespace ZEL
