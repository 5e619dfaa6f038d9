#pragma once
// The streaming run of the "-patch" worker: loads the asset manifest, selects the PAK files the
// local asset store still needs (core first), fetches them through a streaming downloader and
// brings them into the store through the PAK pipeline (hash, verify, extract and re-encode,
// insert) on two pools of processor threads, while it answers the launcher's commands and the
// game client's requests. The launcher also builds one, only to ask SetDepotConfig whether a
// streaming depot still needs downloads.
//
// Threads: the thread that calls Initialize and Run runs the start-up, the run loop, every
// downloader callback and Finalize, and is the only writer of the game channel. The PAK
// processor threads run the pipeline's jobs; the asset processor threads the direct route's.
// Log lines reach the launcher from every thread through the RemoteLogger, so every send on
// the launcher channel holds one lock.
//
// Source files: StreamingManager.cpp (records, start-up, run loop, termination, statistics,
// finalisation), StreamingManagerPipeline.cpp (the PAK pipeline and throttling),
// StreamingManagerCommands.cpp (the launcher's commands), StreamingManagerDirect.cpp (the game
// client's requests and the direct route).
#include <QSettings>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cinder/cinderui/streaming/AssetMap.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/AssetStoreHost.h"
#include "cinder/cinderui/streaming/PakFileReader.h"
#include "cinder/cinderui/streaming/PakSelectionHost.h"
#include "cinder/cinderui/streaming/PakState.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "cinder/cinderui/streaming/download/NetSessionOwnerCallbacks.h"
#include "cinder/cinderui/streaming/download/StreamingDownloader.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderCallbacks.h"
#include "cinder/cinderui/streaming/manager/AssetDownloads.h"
#include "cinder/cinderui/streaming/manager/AssetDownloadsHost.h"
#include "cinder/cinderui/streaming/manager/ExtractionWork.h"
#include "cinder/cinderui/streaming/manager/GameClientRequests.h"
#include "cinder/cinderui/streaming/manager/GameClientRequestsHost.h"
#include "cinder/cinderui/streaming/manager/OlderDataImportHost.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/types/PatchResultInfo.h"
#include "log/Logger.h"
#include "os/CompletionPort.h"
#include "os/Handle.h"
#include "os/OwnedHandle.h"
#include "timing/Stopwatch.h"
#include "timing/TransferRateMeter.h"
#include "zelstl/unordered_container.h"

namespace ZEL {

class MessageWriter;
class SharedMemoryChannel;
class StreamingDownloaderNetSession;

class StreamingManager : public StreamingDownloaderCallbacks,
                         public AssetStoreHost,
                         public PakSelectionHost,
                         public NetSessionOwnerCallbacks,
                         public AssetDownloadsHost,
                         public GameClientRequestsHost,
                         public OlderDataImportHost {
public:
    class RemoteLogger;

    // Downloader kinds ("downloader" of the statistics).
    enum DownloaderKind : uint32_t {
        kDownloaderNone = 0,
        kDownloaderLocal = 1,
        kDownloaderHttp = 2,
        kDownloaderP2p = 3
    };
    // Phases sent to the launcher.
    static constexpr uint32_t kPhaseStreaming = 10;
    static constexpr uint32_t kPhaseNonCore = 11;
    // Both directions of the game channel.
    static constexpr uint32_t kGameChannelSize = 65536;
    // A launcher command or game client message is received into a buffer of this size.
    static constexpr uint32_t kMessageBufferSize = 4096;
    // The longest the run's thread sleeps when nothing wakes it: the launcher's channel, a
    // stalled rate meter and the NetSession downloader's status passes are looked at least this
    // often. Everything else wakes it at once (a record on either channel, data or an outcome
    // from the downloader, the end of a processor thread's job).
    static constexpr float kIdleWaitSeconds = 0.015f;
    static constexpr double kStatusSeconds = 0.25;
    // Progress from data arriving reaches the launcher at most this often (a progress bar needs
    // no more; a message per received piece would cost the run more than the hashing).
    static constexpr double kProgressSeconds = 0.1;
    // A downloaded PAK is fetched at most this many times in all.
    static constexpr uint32_t kPakRetries = 3;
    static constexpr uint32_t kPakReadPiece = 65536;
    // The pieces in which the system copies an asset from its PAK file into the store. Every
    // call takes the store file's lock: small pieces make the PAK threads' insertions contend for
    // it, large ones keep the run's own writes for a game client waiting behind a copy.
    static constexpr uint32_t kInsertCopyPiece = 256u << 10;
    // A PAK's directory entries.
    static constexpr uint32_t kPakHeaderSize = 16;
    static constexpr uint32_t kPakEntrySize = 60;
    // The memory compressed PAKs being decoded at once may take: one PAK with the largest
    // dictionary our PAK encoder writes (16 MiB), or two with small ones, each counted at least
    // kDecoderFloor for the converted assets it gathers until they are inserted. A decoder gives
    // its bytes several times faster than the threads encode them, so one or two feed every
    // thread's conversions: more would buy memory, not speed. A decoder alone may exceed it.
    static constexpr uint64_t kDecoderBudget = 16u << 20;
    static constexpr uint64_t kDecoderFloor = 8u << 20;
    // The key of the packets that hand a queued conversion to a PAK thread without a job.
    static constexpr uintptr_t kConversionKey = 1;
    // The key of the packets that hand a PAK still downloading to a PAK thread to hash what its
    // file holds so far, and how much new data makes such a job worth its while.
    static constexpr uintptr_t kHashAheadKey = 2;
    static constexpr uint64_t kHashAheadBytes = 4u << 20;

    // The result statistics as (key, value) in report order, zero values left out.
    using StatisticsList = std::vector<std::pair<std::string, std::string>>;
    static StatisticsList ListStatistics(const StreamingStatistics& statistics);

    StreamingManager();
    ~StreamingManager() override;
    StreamingManager(const StreamingManager&) = delete;
    StreamingManager& operator=(const StreamingManager&) = delete;

    // ---- Worker side -------------------------------------------------------------------
    // The remote logger (before the first line: every line of the run reaches the launcher), then
    // paths, the settings, both processor pools and the writable store.
    [[nodiscard]] bool Initialize(const PatchDepotConfig& depot, const std::string& versionName,
                                  const std::string& remoteVersionFolder, const zel::vector<zel::string>& resolveHosts,
                                  SharedMemoryChannel* uiChannel);
    void SetDownloadLimit(int32_t kibPerSecond);
    void SetUploadLimit(int32_t kibPerSecond);
    void SetCookie(const char* cookie);
    // Start-up, then the run loop until every required PAK is in the store, the launcher
    // cancels or something fails. The run's success (a cancel counts as success).
    bool Run(bool recovery, bool elevated);
    bool IsCancelled() const override { return m_cancelled; }
    int32_t GetResultCode() const { return m_resultCode; }
    bool HasSelectedPaks() const;
    // The result's key/value map: the statistics, then the downloader's own keys.
    void GetStatistics(PatchResultInfo::ValueMap& values);
    // The statistics with the store's totals, the PAK count and the times filled in.
    StreamingStatistics SnapshotStatistics() const;
    // Ends the run; the first failure fixes the result code, later calls only log.
    void Terminate(bool success, int32_t resultCode) override;
    // True when the local folder's volume has more than `required` bytes free (0 always
    // passes, and so does a volume that cannot be asked); otherwise message 3, result 101.
    bool CheckDiskSpace(uint64_t required) override;

    // ---- Launcher side -----------------------------------------------------------------
    // Whether the depot still needs downloads: true unless its store holds every needed asset
    // (also true when something could not be read). Starts no thread and installs no logger.
    bool SetDepotConfig(const PatchDepotConfig& depot);

    // ---- Shared --------------------------------------------------------------------------
    // One worker message to the launcher, under the send lock; true without a launcher channel.
    bool SendToUi(const uint8_t* bytes, uint32_t length) override;
    // One message to the game client; false without a game channel or client, or without room.
    bool SendToGameClient(const uint8_t* bytes, uint32_t length) override;
    const AssetManifest* GetAssetManifest() override { return m_assetMap.GetManifest(); }
    const PatchDepotConfig& GetDepotConfig() override { return m_depot; }

    // The thread counts for a processor count and the two settings (0 = from the processors).
    static uint32_t PakThreadCount(uint32_t processors, int32_t setting);
    static uint32_t AssetThreadCount(uint32_t processors, int32_t setting);
    // Uses this processor count instead of the machine's (before Initialize).
    void SetProcessorCount(uint32_t processors) { m_processorOverride = processors; }
    // Another bound for the run's sleep (before Run); +infinity sleeps until something wakes it,
    // which shows that no answer waits for the bound.
    void SetIdleWaitLimit(float seconds) { m_idleWaitSeconds = seconds; }

    // Read access for the tests and the import.
    AssetMap& GetAssetMap() { return m_assetMap; }
    AssetStore& GetStore() override { return m_store; }
    const StreamingStatistics& GetRunStatistics() const { return m_statistics; }
    uint32_t GetPakThreadCount() const { return m_pakThreadCount; }
    uint32_t GetAssetThreadCount() const { return m_assetThreadCount; }
    uint32_t GetActivePakJobLimit() const override { return m_activePakJobLimit; }
    StreamingDownloader* GetDownloader() override { return m_downloader.get(); }
    const std::string& GetAssetFolder() const { return m_assetFolder; }
    const std::string& GetDownloadFolder() const { return m_downloadFolder; }
    bool IsThrottleActive() const { return m_throttleActive; }
    // The PAK bytes hashed while their files still downloaded.
    uint64_t GetBytesHashedAhead() const { return m_bytesHashedAhead.load(std::memory_order_relaxed); }
    int32_t GetThrottleDown() const { return m_throttleDown; }
    int32_t GetThrottleUp() const { return m_throttleUp; }

    // ---- AssetStoreHost, PakSelectionHost, NetSessionOwnerCallbacks ----------------------
    bool IsStopping() const override { return !m_success || m_terminate; }
    AssetState* FindAssetState(uint64_t assetId) override { return m_assetMap.Find(assetId); }
    StreamingStatistics& GetStatistics() override { return m_statistics; }
    void SendPhase(uint32_t phase) override;
    void SendProgress(const ProgressInfo& progress) override;
    void PollUi() override { PollUi(0.0f); }
    void PauseDownloads() override;
    void ResumeDownloads() override;
    void IssuePakDownload(PakState& pak, uint8_t priority) override;
    void ResetPakProgress(uint64_t total) override;
    void SendProgressAndStatus(bool forced) override;
    void SendNonCorePhase() override;
    uint32_t GetCorePaksDone() const override { return m_corePaksDone; }
    int32_t GetAnalyzePatch() override;
    void SendProgress(uint64_t done, uint64_t total) override;
    bool PollUi(float seconds) override;
    bool IsCancelled() override { return m_cancelled; }

    // ---- StreamingDownloaderCallbacks (the pipeline's, and the direct route's) -----------
    void OnBytesReceived(uint64_t bytes, uint64_t unused) override;
    bool OnData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size) override;
    void OnRequestComplete(uint32_t requestId) override;
    void OnRequestFailed(uint32_t requestId, int32_t code) override;

    // ---- The PAK pipeline (StreamingManagerPipeline.cpp) ---------------------------------
    // The request path of a whole PAK: name, suffix of its compression, and "?sha1=" with the
    // file's digest unless the run fetches from a local folder or the depot is grid-load.
    std::string PakUrl(const PakState& pak) const;
    // The request path of byte ranges of a PAK (the uncompressed file), with the same rule.
    std::string PakRangeUrl(const PakState& pak) const;
    void StartDownloads();
    bool RunPipelineStep();
    bool ProcessPaks();
    // One step of a PAK in the processing list; `remove` when it is Finished or Failed.
    bool AdvancePak(PakState& pak, bool& remove);
    void ResetPak(PakState& pak);
    bool AllPaksDone() const;
    // Re-evaluates the PAK transfer throttle after a pause, throttle or direct-download change.
    void UpdateThrottle() override;
    void ThrottlePakTransfers(int32_t down, int32_t up);
    void StopThrottle();

    // ---- Launcher commands (StreamingManagerCommands.cpp) --------------------------------
    bool DispatchUiMessage(const uint8_t* bytes, uint32_t length);

    // ---- Game client and direct route (StreamingManagerDirect.cpp) -----------------------
    // The game client's requests (GameClientRequests) and the direct downloads and streams that
    // serve them (AssetDownloads), which work through the host interfaces below.
    bool PollGameClient(float seconds);
    // Moves the direct route's jobs on; true while none failed.
    bool ProcessAssetDownloads();
    bool OnAssetData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size);
    void OnAssetDownloaded(uint32_t requestId);
    // Forgets every download request of the asset (a PAK brings it now).
    void WithdrawAllAssetDownloads(AssetState& asset);
    // Stops every stream of the asset (a PAK brings it whole now).
    void CancelStreamsForAsset(uint64_t assetId);
    // Ends every direct download and stream still registered (Finalize).
    void CancelAllAssetDownloads();
    // True while a direct download that serves no stream is registered.
    bool HasPlainDirectDownloads() const;
    // Direct downloads in flight (the throttle holds PAK transfers from 3 on).
    virtual uint32_t GetDirectDownloadCount() const { return static_cast<uint32_t>(m_directRoute.GetInFlightCount()); }
    // Sends message 8 to the game client: 0 success, 1 failure, 2 cancelled.
    void SendStreamingFinished(bool result);
    static void AssetProcessorThread(StreamingManager* manager);
    AssetDownloads& GetDirectRoute() { return m_directRoute; }
    GameClientRequests& GetGameClient() { return m_gameClient; }

    // ---- AssetDownloadsHost and GameClientRequestsHost (StreamingManagerDirect.cpp) -------
    std::string GetRangeUrl(uint16_t pakIndex) override;
    void SendStatus(bool forced) override;
    const AssetManifest* GetManifest() override { return m_assetMap.GetManifest(); }
    void AnnounceGameChannel(uint32_t processId, uint32_t mappingHandle) override;

    // ---- Import of older data (StreamingManagerImport.cpp) --------------------------------
    // Installed manifests with their PAKs, then the PAKs of a classic depot, into the store;
    // after Initialize and before Run.
    bool ImportOlderData();
    bool InitializeManifest(const std::string& path) override;
    void ReleaseManifest() override;
    bool CheckStore() override;
    std::vector<PakState*> GetPaks() override;
    void PrepareImportPak(PakState& pak, const std::string& localPath) override;
    uint32_t GetPakStage(const PakState& pak) override;
    void GetPakWork(const PakState& pak, uint64_t& done, uint64_t& total) override;

protected:
    // ---- Start-up and end (StreamingManager.cpp) ------------------------------------------
    bool ResolvePaths();
    void InstallRemoteLogger();
    bool LoadSettings();
    bool StartWorkerThreads();
    void StopWorkerThreads();
    bool Start(bool recovery, bool elevated);
    bool CreateGameClientChannel();
    void SetProcessPermissions();
    bool CreateDownloader();
    void Finalize();
    // The run loop's sleep: PrepareWait clears the events before a pass looks at everything;
    // WaitForWork then sleeps until one of them is set again, or the bound passes.
    void PrepareWait();
    void WaitForWork(float seconds);

    void SendStreamingStarted();
    void SendChannelCreated(uint32_t processId, uint32_t mappingHandle);
    void SendPakDownloadsComplete();
    void SendPakDownloadsThrottled(bool forced);
    void SendPakDownloadsUnthrottled();
    void SendLowDiskSpace(uint64_t required, uint64_t available);
    // Message 4 for the PAK bytes, and for the PAK jobs handed to processing.
    void SendPakProgress();
    void SendJobProgress();
    GameClientStatus MakeGameClientStatus() const;

    // ---- The PAK pipeline's steps and jobs (StreamingManagerPipeline.cpp) -----------------
    bool OnPakData(PakState& pak, uint64_t offset, const void* data, uint32_t size);
    void OnPakDownloaded(uint32_t requestId, PakState& pak);
    // Hands what a downloading PAK's file holds for good to a PAK thread when enough is new.
    void HashAhead(PakState& pak);
    void HashAheadJob(PakState& pak);
    bool StartPakHash(PakState& pak, bool& remove);
    bool VerifyPak(PakState& pak, bool& remove);
    bool StartPakExtraction(PakState& pak);
    bool StartPakInsertion(PakState& pak);
    bool FinishPakInsertion(PakState& pak);
    void OnPakFinished(PakState& pak);
    bool PostPakJob(PakState& pak, PakJobState state, int32_t code, const char* action);
    void HashPakJob(PakState& pak);
    void ExtractPakJob(PakState& pak);
    bool ExtractAsset(PakState& pak, PakFileReader& reader, AssetState& asset, const AssetManifest::AssetEntry& record,
                      uint32_t size, ExtractionWork::Group& group);
    // Brings an asset's bytes as read from the PAK into the form the store keeps (decoded from
    // `source`, encoded into `target`), with their digest; on any thread.
    bool ConvertAsset(PakState& pak, ExtractedAsset& extracted, uint8_t source, uint8_t target,
                      std::vector<uint8_t>& input);
    void InsertPakJob(PakState& pak);
    bool InsertAssetFromMemory(PakState& pak, const ExtractedAsset& asset);
    bool CopyAssetFromPak(PakState& pak, os::Handle file, const ExtractedAsset& asset);
    static void PakProcessorThread(StreamingManager* manager);
    bool IsCorePak(const PakState& pak) const;
    bool IsTerminating() const { return m_terminate.load(std::memory_order_acquire); }

    // 1. - 3. The manifest, the asset map and the PAK list (with the core and non-core lists).
    AssetMap m_assetMap;
    // 4. The store files and their free space.
    AssetStore m_store;
    // 5. Import and recovery progress (the import's own; the store keeps the recovery's).
    uint64_t m_importBytesDone = 0;
    TransferRateMeter m_importMeter;
    // 6. Pipeline maps and queues.
    zel::unordered_map<uint32_t, PakState*> m_pakDownloads;  // request id -> PAK
    std::vector<PakState*> m_pakProcessing;                  // in download order
    // 8. Processor threads.
    std::unique_ptr<os::CompletionPort> m_pakPort;
    std::vector<std::thread> m_pakThreads;
    uint32_t m_pakThreadCount = 0;
    // Changed on the run's thread, read by the jobs (a throttled run converts on one thread).
    std::atomic<uint32_t> m_activePakJobLimit{0};
    // The extraction's conversions shared by the PAK threads (after the port it posts to).
    std::unique_ptr<ExtractionWork> m_extraction;
    std::unique_ptr<os::CompletionPort> m_assetPort;
    std::vector<std::thread> m_assetThreads;
    uint32_t m_assetThreadCount = 0;
    uint32_t m_processorOverride = 0;
    // 9. Finished PAKs.
    uint32_t m_corePaksDone = 0;
    uint32_t m_nonCorePaksDone = 0;
    uint32_t m_paksHandedToProcessing = 0;
    std::atomic<uint64_t> m_bytesHashedAhead{0};
    // 10. PAK transfer progress.
    uint64_t m_pakBytesDone = 0;
    TransferRateMeter m_pakMeter;
    // 11. Direct downloads and streams (their maps, queue, byte counts and rate meter).
    AssetDownloads m_directRoute{*this};
    // 12. Paces SendStatus, and the launcher's progress from arriving data.
    Stopwatch m_statusStopwatch;
    Stopwatch m_progressStopwatch;
    // Something moved in this pass (data, an outcome, a step, a record): the next pass follows
    // without a sleep.
    bool m_pipelineBusy = false;
    // Set by the downloader, the processor threads' jobs and Wake: the run's thread has work.
    os::OwnedHandle m_wakeEvent;
    float m_idleWaitSeconds = kIdleWaitSeconds;
    // 13. Settings.
    std::unique_ptr<QSettings> m_patcherSettings;
    std::unique_ptr<QSettings> m_gameSettings;
    // 14., 15. The depot and the paths (UTF-8).
    PatchDepotConfig m_depot;
    std::string m_assetFolder;
    std::string m_downloadFolder;
    std::string m_localFolder;
    std::string m_versionName;
    std::string m_remoteVersionFolder;
    zel::vector<zel::string> m_resolveHosts;
    // 16. Settings read at start.
    int32_t m_streamingMode = 0;
    uint8_t m_language = 0;
    uint8_t m_audioLanguage = 0;
    // 17., 18. Channels and the downloader. The send lock is shared with the RemoteLogger,
    // which may outlive the manager (it is the process's logger until replaced).
    struct UiLink;
    std::shared_ptr<UiLink> m_uiLink;
    SharedMemoryChannel* m_uiChannel = nullptr;
    // The game channel and the game client's requests.
    GameClientRequests m_gameClient{*this, m_directRoute};
    std::unique_ptr<StreamingDownloader> m_downloader;
    // The NetSession downloader while it is being set up (it asks for the terms then) and while
    // it is the downloader: the launcher's answer goes to it.
    StreamingDownloaderNetSession* m_netSessionPrompt = nullptr;
    // 19. The user's limits and the cookie.
    int32_t m_downloadLimit = -1;
    int32_t m_uploadLimit = -1;
    std::string m_cookie;
    // 20. Statistics.
    StreamingStatistics m_statistics;
    // 21. The PAK transfer throttle.
    int32_t m_throttleDown = -1;
    int32_t m_throttleUp = -1;
    bool m_throttleActive = false;
    // 22. Flags and the result.
    bool m_throttled = false;
    bool m_paused = false;
    bool m_recovery = false;
    bool m_elevated = false;
    std::atomic<bool> m_success{true};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_terminate{false};
    int32_t m_resultCode = PatchingDirector::kResultPatched;
    bool m_finalized = false;
};

}  // namespace ZEL
