#pragma once
// What a streaming downloader reports to its owner. Every operation is called on the thread
// that calls StreamingDownloader::Poll, never on a transfer thread.
#include <cstdint>

namespace ZEL {

class StreamingDownloaderCallbacks {
public:
    // The code of OnRequestFailed for a transfer that ended because the downloader was told to
    // stop (libcurl's "aborted by callback"); the requests still queued then end with it too.
    static constexpr int32_t kTransferCancelled = 42;

    // A byte count of whole-file progress; no downloader of ours calls it (progress of a peer
    // download arrives through OnData without data). The second value is not read.
    virtual void OnBytesReceived(uint64_t bytes, uint64_t unused) = 0;
    // Bytes of a request at their offset in the remote file (for a range: the range start plus
    // the bytes delivered before). data is null when only the count of new bytes is known (the
    // file is then read from the request's local path once it completes). False aborts the
    // request.
    virtual bool OnData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size) = 0;
    // The request finished; reported once, after all of its data.
    virtual void OnRequestComplete(uint32_t requestId) = 0;
    // The request failed for good; code is the transfer library's result code for HTTP
    // transfers, the peer client's status for peer downloads.
    virtual void OnRequestFailed(uint32_t requestId, int32_t code) = 0;

protected:
    ~StreamingDownloaderCallbacks() = default;
};

}  // namespace ZEL
