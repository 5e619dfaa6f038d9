/*
 * Drives one streaming run of the worker and serves as host to its asset map, its store and its
 * game-client link. Initialize connects the launcher link and installs the remote logger, then
 * resolves paths, loads settings, starts the PAK and asset thread pools and opens the store. Run
 * starts the game-client channel, manifest, downloader and download preparation, then repeats
 * non-blocking passes over the pipeline, the game client and the launcher until the terminate flag
 * is set. It sleeps on wake events only after a pass in which nothing moved. Finalize drains PAK
 * jobs before stopping the threads, then closes the launcher link last.
 */
#include "cinder/cinderui/streaming/manager/StreamingManager.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <thread>

#include "cinder/cinderui/protocol/WorkerMessages.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/LanguageCode.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderNetSession.h"
#include "cinder/cinderui/streaming/manager/RemoteLogger.h"
#include "cinder/net/SettingsPaths.h"
#include "cinder/util/FileOperations.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Event.h"
#include "os/FileSystem.h"
#include "os/Process.h"
#include "os/ProcessAccess.h"
#include "os/SystemInfo.h"
#include "os/Wait.h"
#include "text/FormatText.h"
#include "text/StringUtils.h"

namespace ZEL {

namespace {

// Seconds since the epoch; startTime and endTime are both taken from this, so totalTime is in
// whole seconds.
int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The full path of a path (relative ones against the current folder), without "." and ".."
// parts; the path need not exist.
std::string FullPath(const std::string& path)
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
    if (error)
        return path;
    // For example, "/data/game/./x/../" becomes "/data/game/" after normalising and "/data/game"
    // after the loop; a lone "/" is kept because of the size check.
    std::string text = full.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

zel::wstring ToZelWide(const std::string& text)
{
    return zel::wstring(ToWide(text).c_str());
}

// Zero values are left out, so the list holds only the statistics that have a value. Floating
// values and integers are given different format patterns.
template <class T>
void AddValue(StreamingManager::StatisticsList& list, const char* key, T value)
{
    if (value == 0)
        return;
    char text[64];
    if constexpr (std::is_floating_point_v<T>)
        FormatText(text, sizeof text, "{0:F3}", static_cast<double>(value));
    else
        FormatText(text, sizeof text, "{0}", value);
    list.emplace_back(key, text);
}

}  // namespace

// The link is shared with the remote logger, which stays the process logger after the manager is
// destroyed; the shared pointer keeps the link alive for it, and the closed flag makes it drop its
// lines.
StreamingManager::StreamingManager() : m_assetMap(*this), m_store(*this), m_uiLink(std::make_shared<UiLink>())
{
}

StreamingManager::~StreamingManager()
{
    // Finalize returns at once if it has already run, so an explicit call before destruction is
    // harmless.
    Finalize();
}

// ---- Start-up ---------------------------------------------------------------------------

bool StreamingManager::Initialize(const PatchDepotConfig& depot, const std::string& versionName,
                                  const std::string& remoteVersionFolder, const zel::vector<zel::string>& resolveHosts,
                                  SharedMemoryChannel* uiChannel)
{
    // The channel is kept here for waiting on its receive event, and in the link under its lock
    // because other threads may already be logging through it.
    m_uiChannel = uiChannel;
    {
        std::lock_guard<std::mutex> hold(m_uiLink->lock);
        m_uiLink->channel = uiChannel;
    }
    // Before the first line: until now the process logger is the worker's default one, whose
    // lines go to standard error instead of the launcher's log.
    InstallRemoteLogger();
    GetLogger()->Log(LogLevelInfo, 0, 0, "Initializing streaming manager.");
    m_depot = depot;
    m_versionName = versionName;
    m_remoteVersionFolder = remoteVersionFolder;
    m_resolveHosts = resolveHosts;
    // Statistics start over on each Initialize; LoadSettings then fills in the start time and
    // languages.
    m_statistics = StreamingStatistics();
    // The wake event is created once and kept across later Initialize calls.
    if (!m_wakeEvent)
        m_wakeEvent.reset(os::CreateEvent());
    // The order matters: StartWorkerThreads sizes its pools from the thread counts LoadSettings
    // computes. Threads already started when a later step fails stay running until Finalize joins
    // them.
    if (!ResolvePaths() || !LoadSettings() || !StartWorkerThreads())
        return false;
    // The store creates its files but not the folder they live in.
    if (!m_assetFolder.empty())
        CreateDirectories(m_assetFolder);
    m_store.SetFolder(m_assetFolder);
    m_store.SetInvalidation(m_depot.AssetInvalidation);
    const bool opened = m_store.OpenStore(false);
    // The worker's classic step sends its own lines next: these go before them.
    m_uiLink->SendWaiting();
    return opened;
}

bool StreamingManager::ResolvePaths()
{
    // An empty field leaves the earlier value. For example, LocalDir "game" under the current
    // folder "/home/u" gives "/home/u/game", and AssetDir "assets" then gives
    // "/home/u/game/assets". The asset path is joined but not normalised.
    if (!m_depot.LocalDir.empty())
        m_localFolder = FullPath(m_depot.LocalDir.c_str());
    if (!m_depot.AssetDir.empty())
        m_assetFolder = m_localFolder + "/" + m_depot.AssetDir.c_str();
    if (!m_depot.DownloadDir.empty())
        m_downloadFolder = FullPath(m_depot.DownloadDir.c_str());
    return true;
}

void StreamingManager::InstallRemoteLogger()
{
    // The logger gets the shared link, not the manager, so it never reaches into the manager
    // itself.
    SetLogger(new RemoteLogger(m_uiLink));
}

uint32_t StreamingManager::PakThreadCount(uint32_t processors, int32_t setting)
{
    // A positive setting is used as it is, with no cap. Otherwise the count is one thread fewer
    // than the processors, kept within 1..31: 8 processors give 7, 1 gives 0 and then 1, and 64
    // give 31.
    if (setting > 0)
        return static_cast<uint32_t>(setting);
    const uint32_t fromProcessors = processors > 1 ? processors - 1 : 0;
    return std::max<uint32_t>(1, std::min<uint32_t>(31, fromProcessors));
}

uint32_t StreamingManager::AssetThreadCount(uint32_t processors, int32_t setting)
{
    if (setting > 0)
        return static_cast<uint32_t>(setting);
    // Half the processors, kept within 1..32: 8 give 4, 1 gives 0 and then 1, and 100 give 32.
    return std::max<uint32_t>(1, std::min<uint32_t>(32, processors / 2));
}

bool StreamingManager::LoadSettings()
{
    // The settings objects are created anew on each call, so a second Initialize or SetDepotConfig
    // reads the files again.
    m_patcherSettings = std::make_unique<QSettings>(PatcherConfigPath(), QSettings::IniFormat);
    m_gameSettings = std::make_unique<QSettings>(GameConfigPath(), QSettings::IniFormat);
    QSettings& patcher = *m_patcherSettings;
    // When the key is missing, the current mode is kept.
    m_streamingMode = patcher.value(QStringLiteral("Patcher/StreamingMode"), m_streamingMode).toInt();
    const int32_t pakSetting = patcher.value(QStringLiteral("Patcher/PakProcessorThreads"), 0).toInt();
    const int32_t assetSetting = patcher.value(QStringLiteral("Patcher/AssetProcessorThreads"), 0).toInt();
    // A nonzero processor override takes the place of the system count here and in the statistics.
    const uint32_t processors = m_processorOverride != 0 ? m_processorOverride : os::GetProcessorCount();
    m_pakThreadCount = PakThreadCount(processors, pakSetting);
    m_assetThreadCount = AssetThreadCount(processors, assetSetting);
    // The active job limit starts at one job per PAK thread.
    m_activePakJobLimit = m_pakThreadCount;

    std::string language = m_depot.AssetLanguage.c_str();
    // The depot's language wins; only without it does the patcher setting apply, with "English"
    // when that is missing too.
    if (language.empty())
        language =
            patcher.value(QStringLiteral("Patcher/Language"), QStringLiteral("English")).toString().toStdString();
    m_language = ToLanguageCode(language);
    m_audioLanguage = ToLanguageCode(
        m_gameSettings->value(QStringLiteral("Audio/AudioLanguage"), QString()).toString().toStdString());
    const bool allowP2p = patcher.value(QStringLiteral("Patcher/AllowP2P"), 1).toInt() != 0;

    m_statistics.processorCount = processors;
    m_statistics.language = m_language;
    m_statistics.audioLanguage = m_audioLanguage;
    // Without the setting P2P counts as allowed, so the value is 0.
    m_statistics.p2pDisabled = allowP2p ? 0 : 1;
    m_statistics.startTime = Now();
    m_assetMap.SetLanguages(m_language, m_audioLanguage);
    m_assetMap.SetExpansionLimit(m_depot.LimitExpansion, m_depot.ExpansionPercent);
    return true;
}

bool StreamingManager::StartWorkerThreads()
{
    Logger* log = GetLogger();
    // Each pool's completion port is created before its threads, which take their work from it.
    // The extraction work shares the PAK port, with a queue depth of twice the PAK thread count.
    m_pakPort = std::make_unique<os::CompletionPort>(m_pakThreadCount);
    m_extraction = std::make_unique<ExtractionWork>(*m_pakPort, kConversionKey, 2 * m_pakThreadCount, kDecoderBudget);
    for (uint32_t i = 0; i < m_pakThreadCount; ++i) {
        try {
            // std::thread throws std::system_error when no thread can be created. The two pools
            // log different codes, 3101 for PAK threads and 3103 for asset threads.
            m_pakThreads.emplace_back(&StreamingManager::PakProcessorThread, this);
        } catch (const std::system_error& error) {
            log->Log(LogLevelError, 3101, error.code().value(),
                     "Error creating background threads. CreateThread returned {0}.", error.code().value());
            return false;
        }
    }
    m_assetPort = std::make_unique<os::CompletionPort>(m_assetThreadCount);
    m_directRoute.SetAssetPort(m_assetPort.get(), m_assetThreadCount);
    for (uint32_t i = 0; i < m_assetThreadCount; ++i) {
        try {
            m_assetThreads.emplace_back(&StreamingManager::AssetProcessorThread, this);
        } catch (const std::system_error& error) {
            log->Log(LogLevelError, 3103, error.code().value(),
                     "Error creating background threads. CreateThread returned {0}.", error.code().value());
            return false;
        }
    }
    return true;
}

void StreamingManager::StopWorkerThreads()
{
    // One empty packet is posted per thread, then each thread is joined. The asset pool is stopped
    // before the PAK pool, and a pool without a port has no threads to join.
    if (m_assetPort) {
        for (size_t i = 0; i < m_assetThreads.size(); ++i)
            m_assetPort->Post(os::CompletionPacket{});
    }
    for (std::thread& thread : m_assetThreads)
        thread.join();
    m_assetThreads.clear();
    if (m_pakPort) {
        for (size_t i = 0; i < m_pakThreads.size(); ++i)
            m_pakPort->Post(os::CompletionPacket{});
    }
    for (std::thread& thread : m_pakThreads)
        thread.join();
    m_pakThreads.clear();
}

bool StreamingManager::Start(bool recovery, bool elevated)
{
    m_recovery = recovery;
    m_elevated = elevated;
    GetLogger()->Log(LogLevelInfo, 0, 0, "Initializing streaming.");
    // The steps run in this order and the first failure ends the start; PrepareDownloads needs the
    // manifest that InitializeManifest loads.
    if (!CreateGameClientChannel())
        return false;
    if (!m_assetMap.InitializeManifest(m_localFolder + "/" + m_depot.AssetManifestName.c_str()))
        return false;
    if (!CreateDownloader())
        return false;
    return m_assetMap.PrepareDownloads(m_store, recovery);
}

bool StreamingManager::CreateGameClientChannel()
{
    // The channel announces itself (AnnounceGameChannel), now and after every disconnection.
    return m_gameClient.CreateGameClientChannel();
}

void StreamingManager::SetProcessPermissions()
{
    Logger* log = GetLogger();
    log->Log(LogLevelInfo, 0, 0, "Setting permissions on process object.");
    // The game client takes the channel's handles out of this process through /proc, which the
    // system allows to processes of the same user while this one stays dumpable. Nothing is
    // opened to other users.
    const int error = os::AllowSameUserHandleAccess();
    if (error != 0)
        log->Log(LogLevelWarning, 0, error, "Error setting permissions on our process object. {0} returned {1}.",
                 "prctl", error);
}

bool StreamingManager::CreateDownloader()
{
    Logger* log = GetLogger();
    enum Choice { kNone, kLocal, kHttp, kNetSession, kFail };
    Choice choice = kFail;
    const int32_t type = m_depot.PatchType;
    // Any other patch type keeps kFail. In mode 0 an HTTP depot gets HTTP, and a P2P-capable depot
    // gets HTTP when AllowP2P is 0. With P2P allowed, a NetSession depot gets NetSession and a
    // GridLoad depot gets none. Mode 3 chooses by type only, ignoring AllowP2P.
    if (type == kPatchTypeHttpStreaming || type == kPatchTypeNetSessionStreaming ||
        type == kPatchTypeGridLoadStreaming) {
        switch (m_streamingMode) {
        case 0:
            if (type == kPatchTypeHttpStreaming)
                choice = kHttp;
            else if (m_patcherSettings->value(QStringLiteral("Patcher/AllowP2P"), 1).toInt() == 0)
                choice = kHttp;
            else
                choice = type == kPatchTypeNetSessionStreaming ? kNetSession : kNone;
            break;
        case 1: choice = kLocal; break;
        case 2: choice = kHttp; break;
        case 3:
            choice = type == kPatchTypeHttpStreaming         ? kHttp
                     : type == kPatchTypeNetSessionStreaming ? kNetSession
                                                             : kNone;
            break;
        default: choice = kNone; break;
        }
    }
    if (choice == kFail || choice == kNone) {
        // A run cannot go on without a downloader: say so instead of running on nothing.
        log->Log(LogLevelError, 0, 0, "No streaming downloader for patch type {0} in streaming mode {1}.", type,
                 m_streamingMode);
        return false;
    }

    std::string localDirectory = m_downloadFolder + "/" + m_versionName + "/";
    std::string remote = m_depot.RemoteUrl.c_str();
    // The remote always ends in '/' before the version folder is added, so "R" becomes "R/<version
    // folder>/".
    if (remote.empty() || remote.back() != '/')
        remote += '/';
    std::string remoteBase = remote + m_remoteVersionFolder + "/";
    const bool verifySsl = m_patcherSettings->value(QStringLiteral("Patcher/VerifySslPeer"), true).toBool();

    if (choice == kNetSession) {
        auto netSession = std::make_unique<StreamingDownloaderNetSession>();
        // A plain pointer into the downloader object. It is cleared when initialisation fails, and
        // in Finalize before the downloader is destroyed.
        m_netSessionPrompt = netSession.get();
        if (netSession->Initialize(m_patcherSettings.get(), remoteBase.c_str(), ToZelWide(localDirectory),
                                   m_resolveHosts, m_depot.HttpsSupport, this, this)) {
            m_downloader = std::move(netSession);
            m_statistics.downloader = kDownloaderP2p;
        } else {
            m_netSessionPrompt = nullptr;
            // A NetSession downloader that fails to initialise falls back to HTTP on the same
            // remote base.
            choice = kHttp;
        }
    }
    if (choice == kLocal || choice == kHttp) {
        std::string base = remoteBase;
        if (choice == kLocal) {
            // A local run reads the depot straight from the local folder, with backslashes turned
            // into slashes and no HTTPS.
            base = "file://" + m_localFolder + "/";
            std::replace(base.begin(), base.end(), '\\', '/');
        }
        auto http = std::make_unique<StreamingDownloaderHttp>();
        http->SetVerifySsl(verifySsl);
        if (!http->Initialize(base.c_str(), ToZelWide(localDirectory), m_resolveHosts, choice == kLocal,
                              choice == kLocal ? false : m_depot.HttpsSupport, this))
            return false;
        m_downloader = std::move(http);
        m_statistics.downloader = choice == kLocal ? kDownloaderLocal : kDownloaderHttp;
    }
    // Limits and the cookie set before the downloader existed are applied here.
    m_downloader->SetWakeEvent(m_wakeEvent.get());
    m_downloader->SetDownloadLimit(m_downloadLimit);
    m_downloader->SetUploadLimit(m_uploadLimit);
    m_downloader->SetCookie(m_cookie.c_str());
    return true;
}

// ---- Limits -----------------------------------------------------------------------------

void StreamingManager::SetDownloadLimit(int32_t kibPerSecond)
{
    // The limit is stored so that a downloader created later receives it in CreateDownloader.
    m_downloadLimit = kibPerSecond;
    if (m_downloader) {
        m_downloader->SetDownloadLimit(kibPerSecond);
        m_downloader->SetDirectDownloadLimit(kibPerSecond);
    }
}

void StreamingManager::SetUploadLimit(int32_t kibPerSecond)
{
    m_uploadLimit = kibPerSecond;
    if (m_downloader)
        m_downloader->SetUploadLimit(kibPerSecond);
}

void StreamingManager::SetCookie(const char* cookie)
{
    // A null cookie is stored as an empty one.
    m_cookie = cookie != nullptr ? cookie : "";
    if (m_downloader)
        m_downloader->SetCookie(m_cookie.c_str());
}

// ---- The run ----------------------------------------------------------------------------

void StreamingManager::PrepareWait()
{
    // The events are reset before the pass, not before the wait, so a signal that arrives during
    // the pass stays set and the next wait returns at once.
    if (m_wakeEvent)
        os::ResetEvent(m_wakeEvent.get());
    if (m_uiChannel != nullptr && m_uiChannel->GetReceiveEvent() != os::kNullHandle)
        os::ResetEvent(m_uiChannel->GetReceiveEvent());
    m_gameClient.PrepareWait();
}

void StreamingManager::WaitForWork(float seconds)
{
    os::Handle handles[3];
    size_t count = 0;
    for (os::Handle handle :
         {m_wakeEvent.get(), m_uiChannel != nullptr ? m_uiChannel->GetReceiveEvent() : os::kNullHandle,
          m_gameClient.GetWaitEvent()}) {
        // Missing handles are skipped, so the wait covers only the sources that exist.
        if (handle != os::kNullHandle)
            handles[count++] = handle;
    }
    if (count == 0) {
        // With nothing to wait on the thread sleeps instead; a non-finite timeout, which could not
        // end a sleep, is replaced by kIdleWaitSeconds.
        std::this_thread::sleep_for(std::chrono::duration<float>(std::isfinite(seconds) ? seconds : kIdleWaitSeconds));
        return;
    }
    os::WaitForAny(handles, count, seconds);
}

bool StreamingManager::Run(bool recovery, bool elevated)
{
    const bool started = Start(recovery, elevated);
    // A failed start still ends with a finished message to the game client.
    if (!started)
        Terminate(false, kResultWorkerFailed);
    // A run cancelled during its start ends with the start's result.
    if (started && !m_cancelled) {
        StartDownloads();
        while (!m_terminate) {
            // Each pass looks at everything without waiting; the loop sleeps only after a pass
            // in which nothing moved, and then until something wakes it.
            PrepareWait();
            m_pipelineBusy = false;
            // A failure in any of the three polls ends the run as a worker failure; later polls in
            // the same pass are skipped.
            if (!RunPipelineStep() || !PollGameClient(0.0f) || !PollUi(0.0f)) {
                Terminate(false, kResultWorkerFailed);
                break;
            }
            // The information lines of this pass, the game client's answers having gone first.
            m_uiLink->SendWaiting();
            if (!m_pipelineBusy && !m_terminate)
                WaitForWork(m_idleWaitSeconds);
        }
    }
    // The finished message is sent first, then the lines logged up to and during it are flushed.
    const bool result = started && m_success;
    SendStreamingFinished(result);
    m_uiLink->SendWaiting();
    return result;
}

void StreamingManager::Terminate(bool success, int32_t resultCode)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Terminating streaming {0} (result {1}).",
                     success ? "successfully" : "with error", resultCode);
    // The flag is always set, but only the first unsuccessful call keeps its result. For example,
    // Terminate(false, 101) followed by Terminate(false, kResultWorkerFailed) leaves code 101. A
    // successful call sets the code only while nothing has failed yet.
    m_terminate = true;
    if (m_success) {
        m_success = success;
        m_resultCode = resultCode;
    }
}

bool StreamingManager::CheckDiskSpace(uint64_t required)
{
    // Nothing required passes without asking the file system.
    if (required == 0)
        return true;
    const uint64_t available = os::FreeDiskSpace(m_localFolder.empty() ? "." : m_localFolder.c_str());
    // UINT64_MAX from the query counts as enough space. Otherwise the free space must be strictly
    // greater than the requirement: 100 required with 100 free reports low disk space and ends the
    // run with kResultDiskSpace.
    if (available == UINT64_MAX || available > required)
        return true;
    SendLowDiskSpace(required, available);
    Terminate(false, PatchingDirector::kResultDiskSpace);
    return false;
}

bool StreamingManager::HasSelectedPaks() const
{
    return !m_assetMap.GetCorePaks().empty() || !m_assetMap.GetNonCorePaks().empty();
}

// ---- Statistics -------------------------------------------------------------------------

StreamingManager::StatisticsList StreamingManager::ListStatistics(const StreamingStatistics& s)
{
    // Zero statistics are left out, errorurl only appears when set, and downloader only appears
    // for kinds 1..3 (local, http, p2p).
    StatisticsList list;
    AddValue(list, "progresstime", s.progressTime);
    AddValue(list, "totaltime", s.totalTime);
    AddValue(list, "wadfilecount", s.wadFileCount);
    AddValue(list, "wadfilegapcount", s.wadFileGapCount);
    AddValue(list, "totalwadfilesize", s.totalWadFileSize);
    AddValue(list, "usedwadfilesize", s.usedWadFileSize);
    AddValue(list, "invalidwadfilecount", s.invalidWadFileCount);
    AddValue(list, "corruptwadfilecount", s.corruptWadFileCount);
    AddValue(list, "partialassetcount", s.partialAssetCount);
    AddValue(list, "outdatedassetcount", s.outdatedAssetCount);
    AddValue(list, "corruptassetcount", s.corruptAssetCount);
    AddValue(list, "invalidatedassetcount", s.invalidatedAssetCount);
    AddValue(list, "importedassetcount", s.importedAssetCount);
    AddValue(list, "importfailedassetcount", s.importFailedAssetCount);
    AddValue(list, "totalimportsize", s.totalImportSize);
    AddValue(list, "assetimportspeed", s.assetImportSpeed);
    AddValue(list, "verifiedassetcount", s.verifiedAssetCount);
    AddValue(list, "totalrecoverysize", s.totalRecoverySize);
    AddValue(list, "assetrecoveryspeed", s.assetRecoverySpeed);
    AddValue(list, "selectedpakcount", s.selectedPakCount);
    AddValue(list, "selectedpaksize", s.selectedPakSize);
    AddValue(list, "totalcoresize", s.totalCoreSize);
    AddValue(list, "totalnoncoresize", s.totalNonCoreSize);
    AddValue(list, "downloadedpakcount", s.downloadedPakCount);
    AddValue(list, "downloadedpaksize", s.downloadedPakSize);
    AddValue(list, "downloadeddiffpakcount", s.downloadedDiffPakCount);
    AddValue(list, "downloadeddiffpaksize", s.downloadedDiffPakSize);
    AddValue(list, "resumedpakdownloadcount", s.resumedPakDownloadCount);
    AddValue(list, "corruptpakcount", s.corruptPakCount);
    AddValue(list, "insertedpakassetcount", s.insertedPakAssetCount);
    AddValue(list, "insertedpakassetsize", s.insertedPakAssetSize);
    AddValue(list, "skippedpakassetcount", s.skippedPakAssetCount);
    AddValue(list, "skippedpakassetsize", s.skippedPakAssetSize);
    AddValue(list, "pakdownloadspeed", s.pakDownloadSpeed);
    AddValue(list, "downloadedassetcount", s.downloadedAssetCount);
    AddValue(list, "downloadedassetsize", s.downloadedAssetSize);
    AddValue(list, "maxassetdownloadcount", s.maxAssetDownloadCount);
    AddValue(list, "corruptassetdownloadcount", s.corruptAssetDownloadCount);
    AddValue(list, "streamedassetcount", s.streamedAssetCount);
    AddValue(list, "streamedassetsize", s.streamedAssetSize);
    AddValue(list, "maxassetstreamcount", s.maxAssetStreamCount);
    AddValue(list, "assetdownloadspeed", s.assetDownloadSpeed);
    AddValue(list, "processorcount", s.processorCount);
    AddValue(list, "language", s.language);
    AddValue(list, "p2pdisabled", s.p2pDisabled);
    AddValue(list, "audiolanguage", s.audioLanguage);
    AddValue(list, "clientconnectioncount", s.clientConnectionCount);
    AddValue(list, "clientdisconnectioncount", s.clientDisconnectionCount);
    if (!s.errorUrl.empty())
        list.emplace_back("errorurl", s.errorUrl);
    static const char* const kinds[] = {nullptr, "local", "http", "p2p"};
    if (s.downloader >= 1 && s.downloader <= 3)
        list.emplace_back("downloader", kinds[s.downloader]);
    return list;
}

StreamingStatistics StreamingManager::SnapshotStatistics() const
{
    // The stored statistics are copied, then the store fills its own fields and the meter-based
    // and time fields are worked out at this moment.
    StreamingStatistics s = m_statistics;
    m_store.FillStatistics(s);
    s.selectedPakCount = static_cast<uint32_t>(m_assetMap.GetCorePaks().size() + m_assetMap.GetNonCorePaks().size());
    s.pakDownloadSpeed = static_cast<float>(m_pakMeter.GetAverageRate());
    s.progressTime = m_pakMeter.GetLastProgressTime();
    s.endTime = Now();
    // The run time in seconds since LoadSettings set startTime.
    s.totalTime = s.endTime - s.startTime;
    return s;
}

void StreamingManager::GetStatistics(PatchResultInfo::ValueMap& values)
{
    for (const auto& item : ListStatistics(SnapshotStatistics()))
        values[zel::string(item.first.c_str())] = zel::string(item.second.c_str());
    // The downloader's own values are added after the manager's keys.
    if (m_downloader)
        m_downloader->GetStatistics(values);
}

// ---- Launcher side ----------------------------------------------------------------------

bool StreamingManager::SetDepotConfig(const PatchDepotConfig& depot)
{
    // Answers the launcher's question whether a download is needed. If a manifest is already
    // loaded, the answer comes from it without reloading anything.
    m_depot = depot;
    m_statistics = StreamingStatistics();
    if (m_assetMap.GetManifest() != nullptr)
        return m_assetMap.AnyNeedsDownload();
    // Any failing step answers true, so a depot that cannot be checked is treated as needing a
    // download.
    if (!ResolvePaths() || !LoadSettings())
        return true;
    m_store.SetFolder(m_assetFolder);
    // The store is opened and invalidated without asset invalidation before the download need is
    // counted.
    m_store.SetInvalidation(false);
    if (!m_store.OpenStore(true))
        return true;
    if (!m_assetMap.InitializeManifest(m_localFolder + "/" + m_depot.AssetManifestName.c_str()))
        return true;
    if (!m_store.InvalidateStore(true))
        return true;
    return m_assetMap.AnyNeedsDownload();
}

// ---- Messages ---------------------------------------------------------------------------

bool StreamingManager::SendToUi(const uint8_t* bytes, uint32_t length)
{
    return m_uiLink->Send(bytes, length);
}

bool StreamingManager::SendToGameClient(const uint8_t* bytes, uint32_t length)
{
    return m_gameClient.SendToGameClient(bytes, length);
}

void StreamingManager::SendPhase(uint32_t phase)
{
    MessageWriter writer(kMessageBufferSize);
    WritePhaseMessage(static_cast<int32_t>(phase), writer);
    SendToUi(writer.GetData(), writer.GetSize());
}

void StreamingManager::SendProgress(const ProgressInfo& progress)
{
    MessageWriter writer(kMessageBufferSize);
    WriteProgressMessage(progress, writer);
    SendToUi(writer.GetData(), writer.GetSize());
}

void StreamingManager::SendProgress(uint64_t done, uint64_t total)
{
    ProgressInfo info{};
    // Nothing to do counts as done.
    info.percent = total == 0 ? 100.0 : static_cast<double>(done) * 100.0 / static_cast<double>(total);
    info.averageRate = m_pakMeter.GetAverageRate();
    info.currentRate = m_pakMeter.GetCurrentRate();
    info.secondsRemaining = m_pakMeter.GetSecondsRemaining();
    info.bytesDone = done;
    info.bytesTotal = total;
    SendProgress(info);
}

void StreamingManager::SendPakProgress()
{
    SendProgress(m_pakBytesDone, m_pakMeter.GetTotal());
}

void StreamingManager::SendJobProgress()
{
    const uint64_t waiting = m_pakProcessing.size();
    const uint64_t handed = m_paksHandedToProcessing;
    // Jobs handed to processing minus those still in it. For example, 10 handed with 3 waiting
    // gives 7 of 10; more waiting than handed gives 0.
    SendProgress(handed > waiting ? handed - waiting : 0, handed);
}

void StreamingManager::SendStreamingStarted()
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "Streaming started.");
    SendPhase(kPhaseStreaming);
}

void StreamingManager::SendNonCorePhase()
{
    SendPhase(kPhaseNonCore);
}

void StreamingManager::SendChannelCreated(uint32_t processId, uint32_t mappingHandle)
{
    // Three 32-bit values (type, process id, mapping handle) make 12 bytes, within the 16
    // reserved.
    MessageWriter writer(16);
    writer.AppendU32(kMessageChannelCreated);
    writer.AppendU32(processId);
    writer.AppendU32(mappingHandle);
    SendToUi(writer.GetData(), writer.GetSize());
}

void StreamingManager::SendPakDownloadsComplete()
{
    MessageWriter writer(8);
    WriteTypeOnly(kMessagePakDownloadsComplete, writer);
    SendToUi(writer.GetData(), writer.GetSize());
}

void StreamingManager::SendPakDownloadsThrottled(bool forced)
{
    MessageWriter writer(8);
    writer.AppendU32(kMessagePakDownloadsThrottled);
    // One flag byte after the type tells a forced throttle from another.
    writer.AppendU8(forced ? 1 : 0);
    SendToUi(writer.GetData(), writer.GetSize());
}

void StreamingManager::SendPakDownloadsUnthrottled()
{
    MessageWriter writer(8);
    WriteTypeOnly(kMessagePakDownloadsUnthrottled, writer);
    SendToUi(writer.GetData(), writer.GetSize());
}

void StreamingManager::SendLowDiskSpace(uint64_t required, uint64_t available)
{
    MessageWriter writer(32);
    WriteLowDiskSpaceMessage(required, available, writer);
    SendToUi(writer.GetData(), writer.GetSize());
}

GameClientStatus StreamingManager::MakeGameClientStatus() const
{
    GameClientStatus status;
    const size_t coreCount = m_assetMap.GetCorePaks().size();
    const size_t nonCoreCount = m_assetMap.GetNonCorePaks().size();
    // Core PAKs are counted first. While any core PAK is outstanding, the running byte count is
    // core progress and non-core progress is 0. Once all core PAKs are done the core total is
    // reported full and the running count becomes non-core progress, until all are done and both
    // totals are reported.
    const bool coreOutstanding = m_corePaksDone < coreCount;
    const bool nonCoreOutstanding = m_nonCorePaksDone < nonCoreCount;
    status.totalCoreSize = m_statistics.totalCoreSize;
    status.totalNonCoreSize = m_statistics.totalNonCoreSize;
    status.coreBytesDone = coreOutstanding ? m_pakBytesDone : m_statistics.totalCoreSize;
    status.nonCoreBytesDone =
        coreOutstanding ? 0 : (nonCoreOutstanding ? m_pakBytesDone : m_statistics.totalNonCoreSize);
    status.directBytesReceived = m_directRoute.GetBytesReceived();
    status.directBytesRequested = m_directRoute.GetBytesRequested();
    status.pakRate = static_cast<uint32_t>(m_pakMeter.GetAverageRate());
    status.directRate = static_cast<uint32_t>(m_directRoute.GetRateMeter().GetAverageRate());
    return status;
}

void StreamingManager::SendStatus(bool forced)
{
    // Unforced status goes to the game client at most once every kStatusSeconds; the stopwatch
    // restarts only when a status is sent.
    if (!forced && m_statusStopwatch.GetElapsedSeconds() < kStatusSeconds)
        return;
    m_statusStopwatch.Reset();
    const GameClientRecord record = GameClientMessages::Write(MakeGameClientStatus());
    SendToGameClient(record.bytes, record.size);
}

void StreamingManager::SendProgressAndStatus(bool forced)
{
    // Launcher progress has its own stopwatch, so the two throttles run apart; a forced call sends
    // both.
    if (forced || m_progressStopwatch.GetElapsedSeconds() >= kProgressSeconds) {
        m_progressStopwatch.Reset();
        SendPakProgress();
    }
    SendStatus(forced);
}

void StreamingManager::SendStreamingFinished(bool result)
{
    // A cancelled run reports cancelled whatever its result.
    m_gameClient.SendStreamingFinished(m_cancelled ? kStreamingCancelled
                                                   : (result ? kStreamingSucceeded : kStreamingFailed));
}

// ---- PAK selection host -----------------------------------------------------------------

void StreamingManager::PauseDownloads()
{
    if (m_downloader)
        m_downloader->Pause();
}

void StreamingManager::ResumeDownloads()
{
    if (m_downloader)
        m_downloader->Resume();
}

void StreamingManager::ResetPakProgress(uint64_t total)
{
    // The byte count and the meter restart together, and the new total becomes the meter's total.
    m_pakBytesDone = 0;
    m_pakMeter.Reset(total);
}

int32_t StreamingManager::GetAnalyzePatch()
{
    // Without loaded settings, 0 is returned.
    if (!m_patcherSettings)
        return 0;
    return m_patcherSettings->value(QStringLiteral("Patcher/AnalyzePatch"), 0).toInt();
}

// ---- The end ----------------------------------------------------------------------------

void StreamingManager::Finalize()
{
    // Runs only once, whether it is called explicitly or by the destructor.
    if (m_finalized)
        return;
    m_finalized = true;
    GetLogger()->Log(LogLevelInfo, 0, 0, "Finalizing streaming manager.");
    // Set before the drain so that jobs still on the processor threads end instead of carrying on.
    m_terminate = true;
    if (m_downloader)
        m_downloader->Stop();
    // The downloader is stopped and asset downloads cancelled before the PAK requests are removed,
    // so no transfer restarts a PAK during the teardown.
    CancelAllAssetDownloads();
    // PAK downloads still registered end here; what a transfer left on disk stays for the next
    // run.
    for (auto& item : m_pakDownloads) {
        if (m_downloader)
            m_downloader->RemoveRequest(item.first, false);
        item.second->requestId = 0;
        item.second->SetJobState(kPakIdle);
    }
    m_pakDownloads.clear();
    // Jobs still on the processor threads see the terminate flag and end as Aborted; their
    // PAKs then leave the list.
    while (!m_pakProcessing.empty()) {
        // Reset before ProcessPaks, so a job that ends after the check still signals the following
        // wait. Each round waits at most 0.1 seconds.
        if (m_wakeEvent)
            os::ResetEvent(m_wakeEvent.get());
        ProcessPaks();
        if (m_pakProcessing.empty())
            break;
        // A job that ends wakes this wait.
        if (const os::Handle wake = m_wakeEvent.get(); wake != os::kNullHandle)
            os::WaitForAny(&wake, 1, 0.1f);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Cleared before the downloader it points into is destroyed.
    m_netSessionPrompt = nullptr;
    m_downloader.reset();
    // Threads are stopped only after the drain, because the processing jobs need the PAK threads
    // to reach their end.
    StopWorkerThreads();
    m_store.Close();
    m_gameClient.CloseChannel();
    m_assetMap.ReleaseManifest();
    m_patcherSettings.reset();
    m_gameSettings.reset();
    // The remote logger stays the process's logger; from here on it drops its lines.
    m_uiLink->SendWaiting();
    // Closed after the last flush, so lines logged during the teardown still reach the launcher.
    m_uiLink->closed.store(true, std::memory_order_release);
}

}  // namespace ZEL
