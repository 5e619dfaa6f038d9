#pragma once
// The HTTP(S) streaming downloader: whole files into the download folder and byte ranges in
// memory, from an HTTP(S) server or from a local folder named by a "file://" base address.
//
// Two background threads each own one HttpDownloader and one priority list: the normal queue
// (whole files, 4 transfers at once) and the direct queue (ranges, 8 at once), so a long file
// never holds up the small ranges a waiting game client needs. What the threads receive is
// copied once into queues under one lock and handed to the callbacks only in Poll.
#include "cinder/cinderui/streaming/download/ChunkArena.h"
#include "cinder/cinderui/streaming/download/StreamingDownloader.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderCallbacks.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/net/Downloader.h"
#include "zelstl/string.h"
#include "zelstl/unordered_container.h"
#include "zelstl/vector.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace ZEL {

class HttpDownloader;

class StreamingDownloaderHttp : public StreamingDownloader, public Downloader::Callback {
public:
    class DynamicDownloadList;
    struct Queue;

    struct Request {
        Queue* queue = nullptr;  // the queue that carries it
        uint32_t id = 0;
        zel::heap_string url;
        zel::wstring localPath;  // empty for a range
        uint64_t length = 0;     // a whole file's expected size, or the range's length
        uint64_t offset = 0;     // 0 for a whole file
        bool cancel = false;     // the callbacks refused its data
        // A whole file: the end of the furthest byte received, so that bytes a retry sends again
        // are not counted twice; how much of the file is written for good (a piece is in the file
        // once the next one arrives, the file is whole once the request succeeded); whether a
        // retry sent bytes again, which makes what was written before uncertain.
        uint64_t received = 0;
        uint64_t written = 0;
        bool receivedAny = false;
        bool rewritten = false;
        // A range: the Poll (its count, see m_polls) before which bytes of it wait that do not
        // reach its end yet; 0 when none do.
        uint64_t partialBefore = 0;
    };

    // A range's bytes, or a whole file's count of new bytes: a file's bytes go to its local file
    // only, so its owner hears how many arrived (data null) and reads the file once it is
    // complete (the hash and the extraction of a PAK need it there anyway).
    struct DataChunk {
        uint32_t requestId = 0;
        uint8_t* data = nullptr;  // a range's copy in the chunk arena, free again once delivered
        // Position in the remote file: 64 bits, so ranges of files past 4 GiB keep their place.
        uint64_t offset = 0;
        uint32_t size = 0;
    };

    struct Completion {
        uint32_t requestId = 0;
        bool success = true;
        int32_t code = 0;  // the transfer's result code on failure
    };

    enum PendingKind : uint32_t { kPendingRate = 1, kPendingCookie = 2 };
    struct PendingSetting {
        uint32_t kind = 0;
        int32_t rate = -1;  // KiB per second, -1 = no cap
        zel::heap_string cookie;
    };

    StreamingDownloaderHttp();
    ~StreamingDownloaderHttp() override;
    StreamingDownloaderHttp(const StreamingDownloaderHttp&) = delete;
    StreamingDownloaderHttp& operator=(const StreamingDownloaderHttp&) = delete;

    // Peer and host verification of TLS servers for both transfer queues; on unless switched
    // off here (the caller follows "Patcher/VerifySslPeer"). Takes effect at Initialize.
    void SetVerifySsl(bool verify) { m_verifySsl = verify; }

    // baseAddress ends in "/" ("http://host/v1/", "file:///games/depot/"); downloadFolder ends
    // in a separator. With httpsAllowed an "http://" base is fetched as "https://". Starts both
    // threads; false when one could not be started (everything is stopped again then).
    [[nodiscard]] bool Initialize(const char* baseAddress, const zel::wstring& downloadFolder,
                                  const zel::vector<zel::string>& resolveHosts, bool localSource, bool httpsAllowed,
                                  StreamingDownloaderCallbacks* callbacks);

    uint32_t DownloadPak(const char* path, uint64_t size, int32_t priority, bool retry) override;
    uint32_t DownloadDirect(const char* path, uint64_t offset, uint64_t length, int32_t priority, bool retry) override;
    void Pause() override;
    void Resume() override;
    bool Unqueue(uint32_t requestId) override;
    void SetDownloadLimit(int32_t kibPerSecond) override;
    void SetDirectDownloadLimit(int32_t kibPerSecond) override;
    void SetUploadLimit(int32_t kibPerSecond) override;
    void SetCookie(const char* cookie) override;
    zel::heap_string GetRequestUrl(uint32_t requestId) override;
    zel::wstring GetRequestPath(uint32_t requestId) override;
    void RemoveRequest(uint32_t requestId, bool deleteFile) override;
    bool Poll() override;
    void Stop() override;
    int32_t GetResultCode() override { return m_resultCode; }
    void GetStatistics(PatchResultInfo::ValueMap& values) override;
    void SetWakeEvent(os::Handle event) override;
    bool GetFileWritten(uint32_t requestId, uint64_t& bytes) override;

    // The cap a rate setting gives the transfers (KiB per second, 0 = none): -1 lifts the cap,
    // any other rate is raised to at least 4 (compared unsigned, so other negative values pass
    // as they are and mean no cap to the transfers).
    static int32_t CapForRate(int32_t kibPerSecond);

    // Downloader::Callback, called on a queue's thread by its HttpDownloader.
    void OnLog(const char* text) override;
    void OnError(const char* text) override;
    void OnProgress(ProgressInfo& info) override;
    bool OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count) override;
    void OnRequestSucceeded(const DownloadListEntry& entry) override;
    void OnRequestFailed(const DownloadListEntry& entry) override;

private:
    bool Start();
    uint32_t QueueRequest(Queue& queue, const char* path, uint64_t offset, uint64_t length, int32_t priority);
    void ThreadMain(Queue& queue);
    void ApplyPendingSettings(Queue& queue);
    void AddPendingSetting(Queue& queue, const PendingSetting& setting);
    void AddCompletion(uint32_t requestId, bool success, int32_t code);
    // Under the lock: sets the wake event when nothing waited for Poll before.
    void WakeOwner();
    // Under the lock: a whole file's new bytes as a count, added to the count queued last for it
    // when that one is still waiting.
    void AddFileProgress(Request& request, uint64_t offset, size_t count);

    zel::heap_string m_baseAddress;
    zel::wstring m_downloadFolder;
    zel::vector<zel::string> m_resolveHosts;
    StreamingDownloaderCallbacks* m_callbacks = nullptr;
    zel::unordered_map<uint32_t, Request> m_requests;
    std::unique_ptr<Queue> m_normal;
    std::unique_ptr<Queue> m_direct;
    zel::vector<DataChunk> m_data;
    // The bytes of m_data: the transfer threads fill one arena while Poll delivers from the other.
    ChunkArena m_arenas[2];
    uint32_t m_fillArena = 0;
    zel::vector<Completion> m_completions;
    uint32_t m_nextRequestId = 1;
    int32_t m_resultCode = PatchingDirector::kResultPatched;
    bool m_localSource = false;
    bool m_httpsAllowed = false;
    bool m_verifySsl = true;
    bool m_globalInit = false;
    // The owner's wake event, and whether it was set since the last Poll took the queues (under
    // the lock): one set per batch, not one per piece received. Outcomes wake the owner at once
    // (a game client waits for them). A range's bytes wake it once the transfer thread has taken
    // what one receive brought (libcurl hands it over in pieces of 16 KiB; waking the owner for
    // the first would have it take the range in two passes, the second after a wake-up of its
    // own), and the bytes that reach a range's end wake it with the completion that follows them
    // in the same pass. A whole file's data only once this many bytes wait, so that a fast
    // transfer costs the owner a pass per piece of that size rather than per piece received (its
    // last bytes come with its completion).
    static constexpr uint64_t kWholeFileWakeBytes = 256u << 10;
    os::Handle m_wakeEvent = os::kNullHandle;
    bool m_wakeSet = false;
    uint64_t m_wholeFileBytesWaiting = 0;
    // Polls so far, and the ranges whose bytes wait without reaching their end (read by the
    // transfer threads at the end of each pass without the lock).
    uint64_t m_polls = 0;
    std::atomic<uint32_t> m_partialRangesWaiting{0};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopRequested{false};
    // Guards the request table, both result queues, the pending settings and the id counter.
    // Recursive: the operations the callbacks call take it too. Poll does not hold it while the
    // callbacks run.
    std::recursive_mutex m_lock;
};

}  // namespace ZEL
