#pragma once
// The peer-to-peer streaming downloader: whole PAK files through the NetSession client, byte
// ranges (and every id below 1000000) through an embedded HTTP streaming downloader.
//
// Before the first download the player must accept the client's licence terms (the launcher
// asks, worker message 11); the client is installed when needed and initialised. A status pass
// every half second asks the client about each running download, starts waiting ones (at most
// AkamaiMaxDownloads at once), retries failed and stalled ones (10 times, then the downloader
// fails with 208), and spreads the rate caps over the running downloads. Finished non-core PAK
// files stay in the client as a cache of bounded size ("Patcher/DownloadCacheSize") until the
// downloader stops. Everything runs on the owner's thread.
#include "cinder/cinderui/streaming/download/StreamingDownloader.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderCallbacks.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/PatchingDirector.h"
#include "netsession/NetSessionApi.h"
#include "zelstl/rbtree.h"
#include "zelstl/string.h"
#include "zelstl/unordered_container.h"
#include "zelstl/vector.h"

#include <cstdint>
#include <functional>
#include <memory>

class QSettings;

namespace ZEL {

class NetSessionOwnerCallbacks;

class StreamingDownloaderNetSession : public StreamingDownloader, public StreamingDownloaderCallbacks {
public:
    static constexpr uint32_t kFirstRequestId = 1000000;
    static constexpr int32_t kCorePriority = 250;
    static constexpr int32_t kMaxRetries = 10;
    static constexpr uint64_t kStallMilliseconds = 180000;
    static constexpr uint64_t kStatusPassMilliseconds = 500;

    struct Download {
        uint32_t id = 0;
        zel::heap_string url;
        zel::heap_string localPath;  // UTF-8
        uint64_t size = 0;
        uint64_t attemptProgress = 0;   // unique bytes of the current attempt, as last seen
        uint64_t reportedProgress = 0;  // bytes reported to the callbacks over all attempts
        uint64_t lastProgressTick = 0;  // milliseconds
        int32_t priority = 0;
        int32_t retries = 0;
        bool reset = false;     // every start asks the client to begin from zero
        bool zeroRate = false;  // its rate share is 0: no stall check
    };

    struct CacheEntry {
        zel::heap_string url;
        zel::heap_string localPath;
        uint64_t size = 0;
        int64_t lastWriteTime = 0;  // file time, nanoseconds
        bool diff = false;          // the URL holds "patch_"
    };
    // Which cached file goes first: files that are no patch first, then the oldest, then by URL.
    struct EvictionOrder {
        bool operator()(const CacheEntry& a, const CacheEntry& b) const;
    };

    struct Statistics {
        uint32_t resetDownloads = 0;
        uint32_t stalledDownloads = 0;
        uint32_t failedDownloads = 0;
        uint64_t failedVerificationBytes = 0;
        uint64_t peerReceivedBytes = 0;
        uint64_t totalReceivedBytes = 0;
        float uploadRatioMean = 0;
        uint32_t uploadRatioCount = 0;
        uint32_t clientVersion = 0;
        float shareRateMean = 0;
        uint32_t shareRateCount = 0;
        bool uploadsPaused = false;
    };

    // Milliseconds of a monotonic clock, and seconds since 1970; tests give their own.
    using TickSource = std::function<uint64_t()>;
    using CalendarSource = std::function<int64_t()>;

    StreamingDownloaderNetSession();
    ~StreamingDownloaderNetSession() override;
    StreamingDownloaderNetSession(const StreamingDownloaderNetSession&) = delete;
    StreamingDownloaderNetSession& operator=(const StreamingDownloaderNetSession&) = delete;

    // Before Initialize.
    void SetClock(TickSource ticks, CalendarSource calendar);

    // Asks for the terms when they were not accepted before, installs and initialises the client,
    // starts the embedded HTTP downloader and takes the PAK files of an earlier run into the
    // cache. False (everything stopped again) when the terms were declined or the client could
    // not be set up: the owner then downloads over HTTP instead.
    [[nodiscard]] bool Initialize(QSettings* patcherSettings, const char* baseAddress, const zel::wstring& localFolder,
                                  const zel::vector<zel::string>& resolveHosts, bool httpsAllowed,
                                  StreamingDownloaderCallbacks* callbacks, NetSessionOwnerCallbacks* owner);

    // The launcher's answer to the terms (commands 7 and 8); an acceptance is stored at once.
    void SetEulaAnswer(bool accepted);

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
    int32_t GetResultCode() override;
    void GetStatistics(PatchResultInfo::ValueMap& values) override;
    // Reaches the embedded HTTP downloader (ranges and fallback); the peer downloads are looked
    // at in the status passes, which the owner's loop runs at its own pace.
    void SetWakeEvent(os::Handle event) override;

    // The callbacks of the embedded HTTP downloader: passed on unchanged.
    void OnBytesReceived(uint64_t bytes, uint64_t unused) override;
    bool OnData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size) override;
    void OnRequestComplete(uint32_t requestId) override;
    void OnRequestFailed(uint32_t requestId, int32_t code) override;

    // The client's cookie text for a cookie: "<cookie>; Path=/; Max-Age=<seconds>", the seconds
    // until the cookie's "expires=" time (seconds since 1970), 0 when it has none or it passed.
    static zel::heap_string ClientCookie(const char* cookie, int64_t now);

private:
    struct Waiting {
        uint32_t id = 0;
        int32_t priority = 0;
    };
    struct WaitingOrder {
        bool operator()(const Waiting& a, const Waiting& b) const
        {
            return a.priority != b.priority ? a.priority > b.priority : a.id < b.id;
        }
    };
    struct Progress {
        uint32_t id = 0;
        uint64_t bytes = 0;
    };

    bool InstallClient();
    bool InitializeClient(const zel::vector<zel::string>& resolveHosts, bool httpsAllowed);
    bool ScanCache();
    static int32_t InstallProgress(int32_t percent, ak_install_options* options);
    int32_t OnInstallProgress(int32_t percent);

    bool UpdateDownloads();
    bool StartDownload(Download& download);
    bool CheckDownload(Download& download);
    bool RetryDownload(Download& download);
    bool Stalled(Download& download, uint64_t now);
    void CancelDownload(Download& download);
    void CacheOrDelete(Download& download);
    void DeleteThroughClient(const zel::heap_string& url, const zel::heap_string& localPath, const char* done,
                             const char* failed);
    void EvictCache();
    void PurgeCache();
    void AddFileStatistics(Statistics& block, const char* url);
    void AddClientStatistics();
    void SetRateLimit(int32_t attribute, int32_t limit, bool download);
    void AddWaiting(const Download& download);
    bool RemoveWaiting(uint32_t id);
    void RemoveActive(uint32_t id);
    void AddCompletion(uint32_t id, bool success, int32_t code);
    const char* LastClientError() const;

    QSettings* m_settings = nullptr;
    PatchDepotConfig m_depot;
    zel::heap_string m_baseAddress;
    zel::heap_string m_clientCookie;
    zel::wstring m_localFolder;
    zel::heap_string m_localFolderUtf8;
    NetSessionOwnerCallbacks* m_owner = nullptr;
    StreamingDownloaderCallbacks* m_callbacks = nullptr;
    std::unique_ptr<StreamingDownloaderHttp> m_http;
    ak_handle m_client = nullptr;
    zel::unordered_map<uint32_t, Download> m_downloads;
    zel::set<Waiting, WaitingOrder> m_waiting;
    zel::vector<uint32_t> m_active;
    uint64_t m_lastStatusPass = 0;
    zel::set<CacheEntry, EvictionOrder> m_cache;
    uint64_t m_cacheTotal = 0;
    uint64_t m_cacheLimit = 0;
    zel::vector<Progress> m_progress;
    zel::vector<StreamingDownloaderHttp::Completion> m_completions;
    int32_t m_maxActive = 1;
    int32_t m_plainStartsLeft = 4;
    int32_t m_downloadLimit = -1;
    int32_t m_uploadLimit = -1;
    uint32_t m_nextRequestId = kFirstRequestId;
    std::unique_ptr<Statistics> m_statistics;
    bool m_termsAnswered = false;
    bool m_installPhaseAnnounced = false;
    int32_t m_resultCode = PatchingDirector::kResultPatched;
    TickSource m_ticks;
    CalendarSource m_calendar;
};

}  // namespace ZEL
