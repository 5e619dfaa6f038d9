#pragma once
// Abstract downloader: fetches download lists into local files and reports through a
// callback interface.
#include "cinder/net/DownloadList.h"
#include "cinder/net/DownloadListEntry.h"
#include "cinder/types/ProgressInfo.h"

#include <cstddef>
#include <cstdint>

namespace ZEL {

class Downloader {
public:
    // What a downloader reports. All operations are called on the thread running the download.
    class Callback {
    public:
        Callback() = default;
        // One information line, one error line.
        virtual void OnLog(const char* text) = 0;
        virtual void OnError(const char* text) = 0;
        // Progress; the receiver may set info.cancel to stop the run.
        virtual void OnProgress(ProgressInfo& info) = 0;
        // Data of a transfer before it is written to the entry's local file (when it has one);
        // offset is the entry's 64-bit file position before the data. False stops the transfer.
        virtual bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) = 0;
        // The entry finished, or its local file was already complete.
        virtual void OnRequestSucceeded(const DownloadListEntry& entry) = 0;
        // The entry failed for good.
        virtual void OnRequestFailed(const DownloadListEntry& entry) = 0;

    protected:
        ~Callback() = default;
    };

    virtual ~Downloader() = default;

    // Turns each entry's relative path into baseUrl + "/" + the percent-encoded path (with
    // "?" + query unless the base is a file:// URL) and its subfolder into the local path
    // localFolder[/subfolder]/file name. Always true.
    virtual bool BuildRequestPaths(DownloadListEntries& entries, const char* baseUrl, const char* localFolder);
    virtual bool Download(DownloadList& list) = 0;
    virtual bool DownloadEntry(const DownloadListEntry& entry) = 0;
    virtual bool DownloadEntries(const DownloadListEntries& entries) = 0;
    virtual void SetResumeEnabled(bool enabled) = 0;
    virtual bool HasResumed() = 0;
    virtual int32_t GetResultCode() = 0;
    virtual bool IsNotFound() = 0;
    virtual int32_t GetElapsedSeconds() = 0;
    virtual uint64_t GetBytesReceived() = 0;
    virtual float GetAverageSpeed() = 0;
    virtual float GetAverageConnectTime() = 0;
    virtual uint64_t GetLastProgressTime() = 0;
    virtual int32_t GetHttpStatus() = 0;
    virtual int32_t GetTransferError() = 0;
    virtual zel::heap_string GetErrorText() = 0;
    virtual zel::heap_string GetErrorUrl() = 0;
    virtual zel::heap_string GetHostIp() = 0;
    virtual void SetExpectedTotal(uint64_t bytes) = 0;
    virtual void SetMaxDownloadSpeed(int32_t kibPerSecond) = 0;
    virtual void SetCookie(const char* cookie) = 0;
    virtual void SetAuxString1(const char* text) = 0;
    virtual void SetAuxString2(const char* text) = 0;
};

// Outcome codes of a downloader (GetResultCode).
enum DownloadOutcome : int32_t {
    kDownloadNoFailure = 100,
    kDownloadHostNotResolved = 101,
    kDownloadConnectFailed = 102,
    kDownloadFailed = 103,
    kDownloadNotFound = 104,
    kDownloadForbidden = 105,
    kDownloadBadRange = 106,
    kDownloadReceiveError = 107,
    kDownloadTimedOut = 108,
};

// Percent-encodes the characters of a relative server path that have a meaning in a URL;
// a backslash becomes "/".
zel::heap_string PercentEncodePath(const char* path);

}  // namespace ZEL
