/*
 * Fetches whole PAK files through the NetSession peer client and hands byte ranges, plus
 * everything it cannot take, to an embedded StreamingDownloaderHttp that reports back through this
 * object to the owner's callbacks. Initialize runs in order: the terms prompt over the UI, the
 * client install, the client start and the HTTP downloader, then a scan of the download folder for
 * a cache of finished PAKs. Poll runs a status pass at most once per kStatusPassMilliseconds: it
 * checks the active downloads, starts waiting ones up to m_maxActive, trims the cache and hands
 * the owner progress counts and then outcomes. After that it polls the HTTP downloader. Request
 * lookups try this object's own table first and fall back to the HTTP downloader's. Stop purges
 * the cache, stops the HTTP downloader and shuts the client down.
 */
#include "cinder/cinderui/streaming/download/StreamingDownloaderNetSession.h"

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/AssetManifest.h"
#include "cinder/cinderui/streaming/download/NetSessionOwnerCallbacks.h"
#include "cinder/cinderui/streaming/download/StreamingPaths.h"
#include "cinder/util/FileOperations.h"
#include "ipc/MessageWriter.h"
#include "log/Logger.h"
#include "text/StringUtils.h"

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace ZEL {

namespace {

// Passed as is to both ak_install and ak_initialize.
constexpr const char* kProductToken = "JPCF_s8";
// Stored under kTermsKey once the terms are accepted, and passed to ak_install. A stored value
// equal to it means they were accepted on an earlier run.
constexpr const char* kTermsToken = "LOMU_PFPD_b2";
constexpr const char* kTermsKey = "Patcher/AcceptedNetSessionEULA";
// The cache limit in bytes; kDefaultCacheLimit applies when the key is missing or is not a number.
constexpr const char* kCacheSizeKey = "Patcher/DownloadCacheSize";
// Read for the embedded HTTP downloader, with true when the key is absent.
constexpr const char* kVerifyKey = "Patcher/VerifySslPeer";
constexpr uint64_t kDefaultCacheLimit = 2000000000;
// Passed as the log code when a download runs out of retries.
constexpr int32_t kCodeRetriedTooOften = 3403;
// The phase the launcher shows as "Installing Akamai NetSession Interface".
constexpr uint32_t kPhaseInstallingNetSession = 8;

// Forwards to the logger with 0 as its third argument; placeholders in format are "{0}", "{1}",
// and so on.
template <class... Ts>
void Log(int32_t level, int32_t code, const char* format, const Ts&... args)
{
    GetLogger()->Log(level, code, 0, format, args...);
}

// Writes a 20-byte digest as 40 uppercase hex digits, high nibble first: a byte 0x3A becomes "3A".
std::string HexUpper(const uint8_t* digest)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 20; ++i) {
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 15]);
    }
    return text;
}

// Goes through unsigned char because std::tolower is undefined for negative char values other than
// EOF.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The raw tick count of the file clock, or 0 when the time cannot be read. It is only compared
// with other values from here, so its unit does not matter.
int64_t LastWriteTime(const std::string& path)
{
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    return ec ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
}

// Any size not above 0 becomes 0, so cache totals never take a negative size.
uint64_t FileSize(const char* path)
{
    const int64_t size = GetFileSize(path);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

}  // namespace

// The first entry in this order is evicted first. Full files come before diff files (urls
// containing "patch_"), then older writes before newer, then the url decides. insert_unique sees a
// duplicate only when all three keys match.
bool StreamingDownloaderNetSession::EvictionOrder::operator()(const CacheEntry& a, const CacheEntry& b) const
{
    if (a.diff != b.diff)
        return !a.diff;
    if (a.lastWriteTime != b.lastWriteTime)
        return a.lastWriteTime < b.lastWriteTime;
    return std::strcmp(a.url.c_str(), b.url.c_str()) < 0;
}

// The default clocks: steady milliseconds for status passes and stalls, and wall-clock seconds for
// cookie expiry.
StreamingDownloaderNetSession::StreamingDownloaderNetSession()
    : m_ticks([] {
          return static_cast<uint64_t>(
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count());
      }),
      m_calendar([] {
          return static_cast<int64_t>(
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count());
      })
{
    m_lastStatusPass = m_ticks();
}

StreamingDownloaderNetSession::~StreamingDownloaderNetSession()
{
    Stop();
}

// Restarts the pass interval on the new tick source. Without that, an older m_lastStatusPass from
// the old source could make the unsigned difference in Poll wrap and force an immediate pass.
void StreamingDownloaderNetSession::SetClock(TickSource ticks, CalendarSource calendar)
{
    m_ticks = std::move(ticks);
    m_calendar = std::move(calendar);
    m_lastStatusPass = m_ticks();
}

// ----------------------------------------------------------------------------------------------
// Set-up
// ----------------------------------------------------------------------------------------------

bool StreamingDownloaderNetSession::Initialize(QSettings* patcherSettings, const char* baseAddress,
                                               const zel::wstring& localFolder,
                                               const zel::vector<zel::string>& resolveHosts, bool httpsAllowed,
                                               StreamingDownloaderCallbacks* callbacks, NetSessionOwnerCallbacks* owner)
{
    m_owner = owner;
    m_callbacks = callbacks;
    m_settings = patcherSettings;
    // owner is dereferenced here and used throughout, so it must not be null.
    m_depot = owner->GetDepotConfig();
    // The client fetches over HTTPS from the first attempt when the depot offers it, as the
    // HTTP downloader does.
    m_baseAddress = baseAddress;
    if (httpsAllowed && std::strncmp(baseAddress, "http://", 7) == 0) {
        m_baseAddress = "https://";
        m_baseAddress.append(baseAddress + 7);
    }
    m_localFolder = localFolder;
    // The client calls and std::filesystem use this UTF-8 copy of the folder.
    m_localFolderUtf8 = ToUtf8(localFolder.c_str()).c_str();
    m_nextRequestId = kFirstRequestId;
    m_termsAnswered = false;
    m_installPhaseAnnounced = false;
    // A depot that allows no download at all would never start one.
    m_maxActive = std::max(1, m_depot.AkamaiMaxDownloads);
    // The first four downloads below kCorePriority start without the target-speed and HTTP-delay
    // flags (see StartDownload).
    m_plainStartsLeft = 4;
    // -1 means no cap; SetDownloadLimit and SetUploadLimit replace these.
    m_downloadLimit = -1;
    m_uploadLimit = -1;
    m_cacheTotal = 0;
    bool valid = false;
    // A stored 0 is valid, which makes every cached file go at the first eviction.
    const qulonglong limit = m_settings->value(kCacheSizeKey).toULongLong(&valid);
    m_cacheLimit = valid ? limit : kDefaultCacheLimit;
    // Recreated because Stop resets it, and GetStatistics reports nothing while it is null.
    m_statistics = std::make_unique<Statistics>();
    m_resultCode = PatchingDirector::kResultPatched;
    m_lastStatusPass = m_ticks();
    // Created before the cache scan lists the folder and before downloads write into it.
    CreateDirectories(m_localFolderUtf8.c_str());

    // Each step needs the one before: the client must be installed before ak_initialize. A failure
    // at any step runs Stop, which also stops the HTTP downloader if it was created. ScanCache
    // itself always returns true.
    const bool ready = InstallClient() && InitializeClient(resolveHosts, httpsAllowed) && ScanCache();
    if (!ready)
        Stop();
    return ready;
}

// Called while InstallClient waits in PollUi. Only acceptance is persisted; a refusal just ends
// the wait, and InstallClient then finds no token stored.
void StreamingDownloaderNetSession::SetEulaAnswer(bool accepted)
{
    if (accepted) {
        m_settings->setValue(kTermsKey, kTermsToken);
        m_settings->sync();
    }
    m_termsAnswered = true;
}

bool StreamingDownloaderNetSession::InstallClient()
{
    Log(LogLevelInfo, 0, "Installing NetSession interface...");
    // Terms accepted on an earlier run skip the prompt entirely.
    if (m_settings->value(kTermsKey).toString() == kTermsToken) {
        m_termsAnswered = true;
    } else {
        Log(LogLevelInfo, 0, "Displaying NetSession interface EULA {0}...", kTermsToken);
        MessageWriter prompt(16);
        prompt.AppendU32(kMessagePeerToPeerPrompt);
        m_owner->SendToUi(prompt.GetData(), prompt.GetSize());
        // The answer arrives as a launcher command handled inside PollUi. A cancelled run stops
        // waiting too.
        bool polled = true;
        // The wait ends when PollUi returns false, when an answer arrives or when the run is
        // cancelled.
        while (polled && !m_termsAnswered && !m_owner->IsCancelled())
            polled = m_owner->PollUi(1.0f);
        // Checking the stored token rather than m_termsAnswered means a cancel or a failed PollUi
        // also counts as a refusal.
        if (m_settings->value(kTermsKey).toString() != kTermsToken) {
            Log(LogLevelWarning, 0,
                "NetSession interface EULA {0} was declined. Falling back to regular HTTP downloads.", kTermsToken);
            return false;
        }
    }

    ak_install_options options;
    options.progress = &StreamingDownloaderNetSession::InstallProgress;
    options.context = this;
    // The installer calls InstallProgress with this object as its context.
    const int32_t result = ak_install(kProductToken, 0, kTermsToken, &options);
    if (result != AK_OK) {
        Log(LogLevelError, 0, "Error installing Akamai NetSession downloader. ak_install returned: {0}",
            LastClientError());
        return false;
    }
    // Sent even when the installer never reached 15%, so the UI's bar always ends full.
    m_owner->SendProgress(100, 100);
    return true;
}

// Static trampoline for the C callback: the context holds the StreamingDownloaderNetSession that
// started the install.
int32_t StreamingDownloaderNetSession::InstallProgress(int32_t percent, ak_install_options* options)
{
    return static_cast<StreamingDownloaderNetSession*>(options->context)->OnInstallProgress(percent);
}

int32_t StreamingDownloaderNetSession::OnInstallProgress(int32_t percent)
{
    // The phase message goes out once, when the installer reports exactly 15%. Earlier percentages
    // are not shown, and none at all are shown if 15 is skipped.
    if (!m_installPhaseAnnounced && percent == 15) {
        MessageWriter phase(16);
        phase.AppendU32(kMessagePhase);
        phase.AppendU32(kPhaseInstallingNetSession);
        m_owner->SendToUi(phase.GetData(), phase.GetSize());
        m_installPhaseAnnounced = true;
    }
    if (m_installPhaseAnnounced) {
        Log(LogLevelInfo, 0, "NetSession install progress: {0}%%", percent);
        m_owner->SendProgress(static_cast<uint64_t>(percent), 100);
    }
    // AK_INSTALL_STOP asks the installer to stop once the run is cancelled.
    return m_owner->IsCancelled() ? AK_INSTALL_STOP : 0;
}

bool StreamingDownloaderNetSession::InitializeClient(const zel::vector<zel::string>& resolveHosts, bool httpsAllowed)
{
    if (ak_initialize(kProductToken, &m_client, 0) != AK_OK) {
        // A null client makes Poll fall back to the HTTP downloader alone and makes Stop skip the
        // client.
        m_client = nullptr;
        Log(LogLevelError, 0, "Error initializing Akamai NetSession downloader. ak_initialize returned: {0}",
            LastClientError());
        return false;
    }
    m_http = std::make_unique<StreamingDownloaderHttp>();
    // Set before Initialize, where the HTTP downloader applies it.
    m_http->SetVerifySsl(m_settings->value(kVerifyKey, true).toBool());
    zel::heap_string base(m_baseAddress);
    // This object is the HTTP downloader's callbacks, so its range data and outcomes pass through
    // OnData, OnRequestComplete and OnRequestFailed below. The base is already rewritten to https
    // when allowed.
    return m_http->Initialize(base.c_str(), m_localFolder, resolveHosts, false, httpsAllowed, this);
}

// Counts PAKs that finished on earlier runs toward the cache limit, so that they can be evicted
// like files released in this run.
bool StreamingDownloaderNetSession::ScanCache()
{
    const AssetManifest* manifest = m_owner->GetAssetManifest();
    if (!manifest)
        return true;
    std::map<std::string, const AssetManifest::PakEntry*> paks;
    for (const AssetManifest::PakEntry* pak : manifest->GetPakEntries()) {
        const std::string name = manifest->GetPakName(*pak);
        // Keyed by the lowercased last component of the name; a name without '/' gives rfind npos,
        // and npos + 1 is 0, which keeps the whole name.
        paks[Lower(name.substr(name.rfind('/') + 1))] = pak;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_localFolderUtf8.c_str(), ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        const std::string fileName = entry.path().filename().string();
        const std::string name = Lower(fileName);
        // Skips non-PAK files, partial ".part" files and "_core_" files, which are never cached.
        if (name.find(".pak") == std::string::npos || name.find(".part") != std::string::npos ||
            name.find("_core_") != std::string::npos)
            continue;
        auto found = paks.find(name);
        // A downloaded compressed file carries an extra extension: "data01.pak.zlib" is looked up
        // as "data01.pak".
        if (found == paks.end() && name.rfind('.') != std::string::npos)
            found = paks.find(name.substr(0, name.rfind('.')));  // a compressed download's name
        if (found == paks.end())
            continue;
        const AssetManifest::PakEntry& pak = *found->second;
        // Compression values 0, 1 and 2 pick these suffixes; any other value adds none.
        static const char* const kSuffix[] = {"", ".zlib", ".lzma2"};
        RequestPath parts;
        parts.path =
            std::string(manifest->GetPakName(pak)) + (pak.GetCompression() < 3 ? kSuffix[pak.GetCompression()] : "");
        parts.query = "sha1=" + HexUpper(pak.GetFileSha1());
        CacheEntry cached;
        cached.url = BuildRequestUrl(m_baseAddress.c_str(), parts);
        cached.localPath = m_localFolderUtf8;
        cached.localPath.append(fileName.c_str());
        cached.size = FileSize(cached.localPath.c_str());
        cached.lastWriteTime = LastWriteTime(cached.localPath.c_str());
        cached.diff = std::strstr(cached.url.c_str(), "patch_") != nullptr;
        // A duplicate entry adds its size to the total only once.
        if (m_cache.insert_unique(cached).second)
            m_cacheTotal += cached.size;
    }
    // A folder that already holds more than the limit is trimmed at once.
    EvictCache();
    return true;
}

// ----------------------------------------------------------------------------------------------
// Requests
// ----------------------------------------------------------------------------------------------

uint32_t StreamingDownloaderNetSession::DownloadPak(const char* path, uint64_t size, int32_t priority, bool retry)
{
    const RequestPath parts = SplitRequestPath(path);
    Download download;
    // An id is used up even for a rejected request, so every call returns a distinct id.
    download.id = m_nextRequestId++;
    download.url = BuildRequestUrl(m_baseAddress.c_str(), parts);
    download.size = size;
    download.priority = priority;
    download.reset = retry;
    if (!IsPlainFileName(parts.fileName)) {
        // A name that is not one plain component would leave the download folder.
        m_downloads[download.id] = download;
        AddCompletion(download.id, false, AK_STATUS_NONE);
        return download.id;
    }
    download.localPath = m_localFolderUtf8;
    download.localPath.append(parts.fileName.c_str());
    m_downloads[download.id] = download;
    // Only queued here; the next status pass with room starts it.
    AddWaiting(download);

    // The file at this path is about to be rewritten. Dropping its cache entry keeps eviction from
    // deleting it mid-download and stops its size from being counted twice. Only the first match
    // is removed.
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->size == size && it->localPath == download.localPath) {
            Log(LogLevelInfo, 0, "Removed {0} from download cache since it's going to be redownloaded.",
                parts.fileName.c_str());
            m_cacheTotal -= it->size;
            m_cache.erase(it);
            break;
        }
    }
    return download.id;
}

uint32_t StreamingDownloaderNetSession::DownloadDirect(const char* path, uint64_t offset, uint64_t length,
                                                       int32_t priority, bool retry)
{
    // Ranges never use the peer client, so their ids come from the HTTP downloader.
    return m_http->DownloadDirect(path, offset, length, priority, retry);
}

void StreamingDownloaderNetSession::Pause()
{
    if (m_http)
        m_http->Pause();
}

void StreamingDownloaderNetSession::Resume()
{
    if (m_http)
        m_http->Resume();
}

// For this object's own downloads, only a still-waiting one can be taken back. An active one
// stays, and false is returned.
bool StreamingDownloaderNetSession::Unqueue(uint32_t requestId)
{
    if (m_downloads.contains(requestId))
        return RemoveWaiting(requestId);
    return m_http && m_http->Unqueue(requestId);
}

void StreamingDownloaderNetSession::SetDownloadLimit(int32_t kibPerSecond)
{
    m_downloadLimit = kibPerSecond;
    // Splits the cap among running downloads now; later starts get their share in StartDownload.
    // The HTTP downloader's whole-file queue gets the same cap.
    SetRateLimit(AK_ATTRIBUTE_MAX_DOWNLOAD_RATE, kibPerSecond, true);
    if (m_http)
        m_http->SetDownloadLimit(kibPerSecond);
}

void StreamingDownloaderNetSession::SetDirectDownloadLimit(int32_t kibPerSecond)
{
    if (m_http)
        m_http->SetDirectDownloadLimit(kibPerSecond);
}

void StreamingDownloaderNetSession::SetUploadLimit(int32_t kibPerSecond)
{
    m_uploadLimit = kibPerSecond;
    SetRateLimit(AK_ATTRIBUTE_MAX_UPLOAD_RATE, kibPerSecond, false);
}

// Sets an equal share of limit (KiB per second) on each active download in units of 1000. With
// 1000 and 3 active, each gets 333 and the value 333000. -1 sends 0 and logs "unlimited". A share
// that rounds to 0, such as 2 among 3, sends 1000.
void StreamingDownloaderNetSession::SetRateLimit(int32_t attribute, int32_t limit, bool download)
{
    if (m_active.empty())
        return;
    const int64_t share = limit == -1 ? int64_t(-1) : int64_t(static_cast<uint32_t>(limit) / m_active.size());
    const int64_t value = share == -1 ? 0 : share == 0 ? 1000 : share * 1000;
    const std::string shown = share == -1 ? std::string("unlimited") : std::to_string(share);
    for (uint32_t id : m_active) {
        auto it = m_downloads.find(id);
        if (it == m_downloads.end())
            continue;
        Download& d = it->second;
        if (ak_setFileAttributeInt(m_client, 0, d.url.c_str(), attribute, value, 0) != AK_OK) {
            if (download)
                Log(LogLevelWarning, 0,
                    "Couldn't set download speed to {0} KB/s for {1}. ak_setFileAttributeInt returned: {2}",
                    shown.c_str(), d.url.c_str(), LastClientError());
            else
                Log(LogLevelWarning, 0,
                    "Couldn't set upload speed to {0} KB/s for {1}. ak_setFileAttributeInt returned: {2}",
                    shown.c_str(), d.url.c_str(), LastClientError());
            continue;
        }
        if (!download) {
            Log(LogLevelInfo, 0, "Set upload speed to {0} KB/s for {1}", shown.c_str(), d.url.c_str());
            continue;
        }
        Log(LogLevelInfo, 0, "Set download speed to {0} KB/s for {1}", shown.c_str(), d.url.c_str());
        // A download held to the minimum rate is exempt from stall detection in Stalled.
        d.zeroRate = share == 0;
        // Restarts the stall clock so that slow progress before the new rate does not count
        // against it.
        d.lastProgressTick = m_ticks();
    }
}

// Turns "expires=" followed by a decimal second count into a Max-Age relative to now, clamped at
// 0. "k=v; expires=1000" at now 400 gives "k=v; expires=1000; Path=/; Max-Age=600". Without
// "expires=", Max-Age is 0.
zel::heap_string StreamingDownloaderNetSession::ClientCookie(const char* cookie, int64_t now)
{
    int32_t maxAge = 0;
    if (const char* expires = std::strstr(cookie, "expires=")) {
        const long long at = std::strtoll(expires + 8, nullptr, 10);
        maxAge = std::max<int32_t>(0, static_cast<int32_t>(at - now));
    }
    zel::heap_string text(cookie);
    text.append("; Path=/; Max-Age=");
    text.append(std::to_string(maxAge).c_str());
    return text;
}

void StreamingDownloaderNetSession::SetCookie(const char* cookie)
{
    // Used by downloads started after this; running ones keep the cookie they started with. The
    // HTTP downloader gets the cookie unchanged.
    m_clientCookie = ClientCookie(cookie, m_calendar());
    if (m_http)
        m_http->SetCookie(cookie);
}

zel::heap_string StreamingDownloaderNetSession::GetRequestUrl(uint32_t requestId)
{
    auto it = m_downloads.find(requestId);
    if (it != m_downloads.end())
        return it->second.url;
    return m_http ? m_http->GetRequestUrl(requestId) : zel::heap_string();
}

zel::wstring StreamingDownloaderNetSession::GetRequestPath(uint32_t requestId)
{
    auto it = m_downloads.find(requestId);
    if (it != m_downloads.end())
        return zel::wstring(ToWide(it->second.localPath.c_str()).c_str());
    return m_http ? m_http->GetRequestPath(requestId) : zel::wstring();
}

// With deleteFile the file is not removed at once. A core download is deleted through the client;
// any other becomes a cache entry. Without deleteFile the file stays and is no longer tracked.
void StreamingDownloaderNetSession::RemoveRequest(uint32_t requestId, bool deleteFile)
{
    auto it = m_downloads.find(requestId);
    if (it == m_downloads.end()) {
        if (m_http)
            m_http->RemoveRequest(requestId, deleteFile);
        return;
    }
    CancelDownload(it->second);
    if (deleteFile)
        CacheOrDelete(it->second);
    m_downloads.erase(it);
}

int32_t StreamingDownloaderNetSession::GetResultCode()
{
    // A NetSession failure set in Poll takes precedence over the HTTP downloader's result.
    if (m_resultCode != PatchingDirector::kResultPatched || !m_http)
        return m_resultCode;
    return m_http->GetResultCode();
}

// ----------------------------------------------------------------------------------------------
// The status pass
// ----------------------------------------------------------------------------------------------

void StreamingDownloaderNetSession::SetWakeEvent(os::Handle event)
{
    // Only the HTTP downloader sets this event. NetSession progress and outcomes surface in the
    // status pass that Poll runs on the clock.
    if (m_http)
        m_http->SetWakeEvent(event);
}

bool StreamingDownloaderNetSession::Poll()
{
    // Without a client (after a failed Initialize or a Stop), only the HTTP downloader runs, and
    // Poll reports false once a NetSession failure has been recorded.
    if (!m_client)
        return m_resultCode == PatchingDirector::kResultPatched && m_http && m_http->Poll();
    const uint64_t now = m_ticks();
    // Unsigned milliseconds since the last pass. A client implies m_http exists, since a failed
    // HTTP Initialize leads to Stop, which clears m_client.
    if (now - m_lastStatusPass >= kStatusPassMilliseconds) {
        const bool passed = UpdateDownloads();
        m_lastStatusPass = now;
        // A failed pass records kResultNetSessionFailed and skips the HTTP poll for this call.
        if (!passed) {
            m_resultCode = kResultNetSessionFailed;
            return false;
        }
    }
    return m_http->Poll();
}

bool StreamingDownloaderNetSession::UpdateDownloads()
{
    bool ok = true;
    // A copy, because checks and retries remove ids from m_active while the loop runs.
    const zel::vector<uint32_t> active(m_active);
    for (uint32_t id : active) {
        auto it = m_downloads.find(id);
        if (it != m_downloads.end() && !CheckDownload(it->second)) {
            ok = false;
            break;
        }
    }
    // A download cap of 0 starts nothing new, though running downloads keep going.
    if (ok && m_downloadLimit != 0) {
        // A download that cannot start waits for the next pass, not for this loop.
        zel::vector<Waiting> later;
        while (m_active.size() < static_cast<uint32_t>(m_maxActive) && !m_waiting.empty()) {
            const Waiting next = *m_waiting.begin();
            m_waiting.erase(m_waiting.begin());
            auto it = m_downloads.find(next.id);
            if (it != m_downloads.end() && !StartDownload(it->second))
                later.push_back(next);
        }
        for (const Waiting& w : later)
            m_waiting.insert_unique(w);
    }
    // Eviction and client statistics run only after a pass with no failure.
    if (ok) {
        EvictCache();
        AddClientStatistics();
    }

    // Progress goes out as counts with null data, like the HTTP downloader's whole-file counts,
    // and before the completions so that the last bytes arrive first.
    zel::vector<Progress> progress;
    progress.swap(m_progress);
    for (const Progress& p : progress) {
        // Counts beyond one call's size go in pieces.
        for (uint64_t left = p.bytes; left > 0;) {
            // Counts are split into 32-bit pieces: 5368709120 bytes are sent as 4294967295 and
            // then 1073741825.
            const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, 0xFFFFFFFFu));
            left -= piece;
            // A refusal cancels the download and drops the rest of its count.
            if (!m_callbacks->OnData(p.id, 0, nullptr, piece)) {
                auto it = m_downloads.find(p.id);
                if (it != m_downloads.end())
                    CancelDownload(it->second);
                break;
            }
        }
    }
    zel::vector<StreamingDownloaderHttp::Completion> completions;
    completions.swap(m_completions);
    for (const auto& c : completions) {
        if (c.success)
            m_callbacks->OnRequestComplete(c.requestId);
        else
            m_callbacks->OnRequestFailed(c.requestId, c.code);
    }
    return ok;
}

// Chooses start flags: core downloads are fetched from the origin only, the first four others
// start plainly, and later ones use the depot's target speed and HTTP delay.
bool StreamingDownloaderNetSession::StartDownload(Download& d)
{
    ak_download_options options;
    if (d.priority >= kCorePriority) {
        options.flags = AK_DOWNLOAD_ORIGINONLY;
    } else if (m_plainStartsLeft > 0) {
        // Used up even when the start then fails.
        --m_plainStartsLeft;
    } else {
        options.flags = AK_DOWNLOAD_TARGETSPEED | AK_DOWNLOAD_DELAYHTTP;
        options.targetSpeed = static_cast<uint32_t>(m_depot.AkamaiTargetSpeed);
        options.delayHttp = static_cast<uint32_t>(m_depot.AkamaiDelayHTTP);
    }
    if (d.reset) {
        // A retry asks the client to discard what it had and not to delay HTTP.
        options.flags = (options.flags | AK_DOWNLOAD_RESETDOWNLOAD) & ~uint32_t(AK_DOWNLOAD_DELAYHTTP);
        options.delayHttp = 0;
        ++m_statistics->resetDownloads;
    }
    options.path = d.localPath.c_str();
    options.cookie = m_clientCookie.empty() ? nullptr : m_clientCookie.c_str();
    // This download is out of the waiting queue already: it counts among the ones sharing.
    const uint32_t sharing =
        std::min<uint32_t>(static_cast<uint32_t>(m_maxActive), m_active.size() + m_waiting.size() + 1);
    if (m_downloadLimit != -1)
        options.maxDownloadRate = m_downloadLimit == 0 ? 1000 : static_cast<uint32_t>(m_downloadLimit) * 1000 / sharing;
    if (m_uploadLimit != -1)
        options.maxUploadRate = m_uploadLimit == 0 ? 1000 : static_cast<uint32_t>(m_uploadLimit) * 1000 / sharing;
    // Stall detection measures this attempt only, from now.
    d.attemptProgress = 0;
    d.lastProgressTick = m_ticks();
    if (ak_downloadFile(m_client, 0, d.url.c_str(), &options) != AK_OK) {
        Log(LogLevelWarning, 0, "Couldn't start download for {0}. ak_downloadFile returned: {1}", d.url.c_str(),
            LastClientError());
        // The caller queues it again for a later pass.
        return false;
    }
    Log(LogLevelInfo, 0, "Started NetSession download for {0} with flags {1:X8}", d.url.c_str(), options.flags);
    m_active.push_back(d.id);
    return true;
}

bool StreamingDownloaderNetSession::CheckDownload(Download& d)
{
    ak_file_attributes* a = nullptr;
    // A failed query is not a failure: the download is checked again next pass.
    if (ak_getFileAttributes(m_client, 0, d.url.c_str(), &a, 0) != AK_OK) {
        Log(LogLevelWarning, 0, "Couldn't get attributes for {0}. ak_getFileAttributes returned: {1}", d.url.c_str(),
            LastClientError());
        return true;
    }
    const uint64_t now = m_ticks();
    bool result = true;
    // The client asked for a restart: it restarts at once with the reset flag, or waits for the
    // next pass if the start fails.
    if (a->resetRequested) {
        RemoveActive(d.id);
        d.reset = true;
        if (!StartDownload(d))
            AddWaiting(d);
    } else if (a->status == AK_STATUS_DOWNLOADING) {
        // reportedProgress is never lowered across retries, so bytes fetched again after a reset
        // are not reported twice. With 300 reported and 500 unique, 200 is pushed.
        if (a->uniqueBytesReceived > d.reportedProgress) {
            m_progress.push_back({d.id, a->uniqueBytesReceived - d.reportedProgress});
            d.reportedProgress = a->uniqueBytesReceived;
        }
        // Per attempt only: this is what Stalled measures.
        if (a->uniqueBytesReceived > d.attemptProgress) {
            d.attemptProgress = a->uniqueBytesReceived;
            d.lastProgressTick = now;
        }
        result = !Stalled(d, now) || RetryDownload(d);
    } else if (a->status == AK_STATUS_COMPLETE) {
        // Tops the owner's count up to the expected size: size 1000 with 900 reported pushes 100.
        if (d.size > d.reportedProgress) {
            m_progress.push_back({d.id, d.size - d.reportedProgress});
            d.reportedProgress = d.size;
        }
        // The entry stays in m_downloads until RemoveRequest, so its url and path remain
        // available.
        AddCompletion(d.id, true, 0);
        RemoveActive(d.id);
    } else if (a->status == AK_STATUS_NONE || a->status == AK_STATUS_NO_DISK_SPACE ||
               a->status == AK_STATUS_NOT_FOUND || a->status == AK_STATUS_FORBIDDEN) {
        RemoveActive(d.id);
        Log(LogLevelWarning, 0,
            "Couldn't download {0}. NetSession returned status {1}, error code {2}, sub-error code {3} and error "
            "string {4}. Download will be retried.",
            d.url.c_str(), a->status, a->errorCode, a->subErrorCode, a->errorText ? a->errorText : "");
        ++m_statistics->failedDownloads;
        // Retries exhausted: the request fails, and the false result makes Poll record
        // kResultNetSessionFailed.
        if (!RetryDownload(d)) {
            AddCompletion(d.id, false, a->status);
            result = false;
        }
    } else {
        // Searching, waiting, paused, disconnected or moving: not a failure by itself, but a
        // download that stays there as long as a stalled one is retried like one.
        result = !Stalled(d, now) || RetryDownload(d);
    }
    // Released on every branch once the query has succeeded.
    ak_releaseFileAttributes(a);
    return result;
}

bool StreamingDownloaderNetSession::Stalled(Download& d, uint64_t now)
{
    // Stalled means no new unique bytes for longer than kStallMilliseconds; downloads at the
    // minimum rate are exempt.
    if (d.zeroRate || now - d.lastProgressTick <= kStallMilliseconds)
        return false;
    Log(LogLevelWarning, 0, "File {0} stalled. Download will be retried.", d.url.c_str());
    ++m_statistics->stalledDownloads;
    return true;
}

bool StreamingDownloaderNetSession::RetryDownload(Download& d)
{
    // Checked before cancelling so that an exhausted download is still stopped in the client.
    const bool allowed = d.retries < kMaxRetries;
    CancelDownload(d);
    if (!allowed) {
        Log(LogLevelError, kCodeRetriedTooOften, "Error downloading {0}. The download has been retried too many times.",
            d.url.c_str());
        return false;
    }
    // The next start discards the earlier attempt; it begins at the next pass with room.
    d.reset = true;
    ++d.retries;
    AddWaiting(d);
    return true;
}

// Pauses rather than deletes in the client, so the file stays. Removing an id that is in neither
// list changes nothing.
void StreamingDownloaderNetSession::CancelDownload(Download& d)
{
    if (m_client)
        ak_pauseFile(m_client, 0, d.url.c_str(), 0);
    RemoveWaiting(d.id);
    RemoveActive(d.id);
}

// ----------------------------------------------------------------------------------------------
// The cache
// ----------------------------------------------------------------------------------------------

void StreamingDownloaderNetSession::CacheOrDelete(Download& d)
{
    // Core files are deleted at once and never cached.
    if (d.priority >= kCorePriority) {
        DeleteThroughClient(d.url, d.localPath, "Deleted PAK file {0} via NetSession.",
                            "Couldn't delete PAK file {0}. ak_deleteFile returned: {1}");
        return;
    }
    CacheEntry cached;
    cached.url = d.url;
    cached.localPath = d.localPath;
    // Size and time are read now; eviction happens at the next successful status pass.
    cached.size = FileSize(d.localPath.c_str());
    cached.lastWriteTime = LastWriteTime(d.localPath.c_str());
    cached.diff = std::strstr(d.url.c_str(), "patch_") != nullptr;
    if (m_cache.insert_unique(cached).second)
        m_cacheTotal += cached.size;
}

void StreamingDownloaderNetSession::DeleteThroughClient(const zel::heap_string& url, const zel::heap_string& localPath,
                                                        const char* done, const char* failed)
{
    // Both log formats take the local path as {0}; the failure format also takes the client error
    // as {1}.
    if (ak_deleteFile(m_client, 0, url.c_str(), nullptr) == AK_OK)
        Log(LogLevelInfo, 0, done, localPath.c_str());
    else
        Log(LogLevelWarning, 0, failed, localPath.c_str(), LastClientError());
}

// Evicts in EvictionOrder until the total fits: full files before diff files, oldest first.
void StreamingDownloaderNetSession::EvictCache()
{
    while (!m_cache.empty() && m_cacheTotal > m_cacheLimit) {
        // Copied, because the erase on the next line would invalidate a reference into m_cache.
        const CacheEntry first = *m_cache.begin();
        m_cache.erase(m_cache.begin());
        // Its transfer figures are folded into the running statistics before the delete.
        AddFileStatistics(*m_statistics, first.url.c_str());
        DeleteThroughClient(first.url, first.localPath, "Evicted file {0} from download cache.",
                            "Couldn't evict file {0} from download cache. ak_deleteFile returned: {1}");
        // Clamped so that the unsigned total cannot wrap below zero.
        m_cacheTotal -= std::min(m_cacheTotal, first.size);
    }
}

void StreamingDownloaderNetSession::PurgeCache()
{
    Log(LogLevelInfo, 0, "Purging download cache.");
    // A limit of 0 makes EvictCache remove every cached file.
    m_cacheLimit = 0;
    EvictCache();
    const zel::vector<uint32_t> active(m_active);
    // Also deletes the partial files of running downloads; waiting ones and finished, unremoved
    // ones are left alone.
    for (uint32_t id : active) {
        auto it = m_downloads.find(id);
        if (it == m_downloads.end())
            continue;
        CancelDownload(it->second);
        DeleteThroughClient(it->second.url, it->second.localPath, "Deleted PAK file {0} via NetSession.",
                            "Couldn't delete PAK file {0}. ak_deleteFile returned: {1}");
    }
}

void StreamingDownloaderNetSession::Stop()
{
    // The purge needs the client, so it comes before the shutdown.
    if (m_client)
        PurgeCache();
    if (m_http)
        m_http->Stop();
    if (m_client) {
        ak_shutdown(m_client, 0);
        // With m_client null, a second Stop from the destructor skips the client steps.
        m_client = nullptr;
    }
    m_downloads.clear();
    m_waiting.clear();
    m_active.clear();
    m_statistics.reset();
}

// ----------------------------------------------------------------------------------------------
// Statistics
// ----------------------------------------------------------------------------------------------

void StreamingDownloaderNetSession::AddFileStatistics(Statistics& block, const char* url)
{
    ak_file_attributes* a = nullptr;
    if (!m_client || ak_getFileAttributes(m_client, 0, url, &a, 0) != AK_OK)
        return;
    // Bytes received beyond the unique ones, clamped at 0: 1200 total and 1000 unique add 200.
    block.failedVerificationBytes += a->totalBytesReceived - std::min(a->totalBytesReceived, a->uniqueBytesReceived);
    block.peerReceivedBytes += a->peerBytesReceived;
    block.totalReceivedBytes += a->totalBytesReceived;
    if (a->peerRatio > 0) {
        // Running mean of the positive ratios only: mean 0.5 over 2 plus 0.8 gives (1.0 + 0.8) / 3
        // = 0.6.
        block.uploadRatioMean =
            (block.uploadRatioMean * block.uploadRatioCount + a->peerRatio) / (block.uploadRatioCount + 1);
        ++block.uploadRatioCount;
    }
    ak_releaseFileAttributes(a);
}

void StreamingDownloaderNetSession::AddClientStatistics()
{
    ak_client_attributes* a = nullptr;
    if (ak_getClientAttributes(m_client, 0, &a, 0) != AK_OK)
        return;
    Statistics& s = *m_statistics;
    s.clientVersion = a->version;
    // A shareRate of 750 becomes 0.75. Each successful pass adds one sample to the mean.
    const float share = static_cast<float>(a->shareRate) / 1000.0f;
    s.shareRateMean = (s.shareRateMean * s.shareRateCount + share) / (s.shareRateCount + 1);
    ++s.shareRateCount;
    // Reflects the latest pass only.
    s.uploadsPaused = a->uploadsPausedUntil != 0;
    ak_releaseClientAttributes(a);
}

void StreamingDownloaderNetSession::GetStatistics(PatchResultInfo::ValueMap& values)
{
    if (!m_statistics)
        return;
    // A copy, so that the figures of cached and active files are added on each call without piling
    // up in m_statistics.
    Statistics block = *m_statistics;
    for (const CacheEntry& cached : m_cache)
        AddFileStatistics(block, cached.url.c_str());
    for (uint32_t id : m_active) {
        auto it = m_downloads.find(id);
        if (it != m_downloads.end())
            AddFileStatistics(block, it->second.url.c_str());
    }
    auto put = [&](const char* key, const std::string& text) { values[key] = text.c_str(); };
    // Zero values are omitted from the map.
    auto number = [&](const char* key, uint64_t value) {
        if (value)
            put(key, std::to_string(value));
    };
    auto fraction = [&](const char* key, float value) {
        if (value != 0)
            put(key, FormatTextString("{0:F3}", value));
    };
    number("resetdownloadcount", block.resetDownloads);
    number("stalleddownloadcount", block.stalledDownloads);
    number("faileddownloadcount", block.failedDownloads);
    number("failedverificationbytes", block.failedVerificationBytes);
    number("peerreceivedbytes", block.peerReceivedBytes);
    number("totalreceivedbytes", block.totalReceivedBytes);
    fraction("uploadratio", block.uploadRatioMean);
    number("netsessionversion", block.clientVersion);
    fraction("sharerate", block.shareRateMean);
    if (block.uploadsPaused)
        put("uploadspaused", "1");
}

// ----------------------------------------------------------------------------------------------
// Small helpers and the embedded downloader's callbacks
// ----------------------------------------------------------------------------------------------

void StreamingDownloaderNetSession::AddWaiting(const Download& d)
{
    // A duplicate of a Waiting already queued is ignored.
    m_waiting.insert_unique(Waiting{d.id, d.priority});
}

// Linear search; true only when the id was still waiting.
bool StreamingDownloaderNetSession::RemoveWaiting(uint32_t id)
{
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        if (it->id == id) {
            m_waiting.erase(it);
            return true;
        }
    }
    return false;
}

void StreamingDownloaderNetSession::RemoveActive(uint32_t id)
{
    auto it = std::find(m_active.begin(), m_active.end(), id);
    if (it != m_active.end())
        m_active.erase(it);
}

void StreamingDownloaderNetSession::AddCompletion(uint32_t id, bool success, int32_t code)
{
    StreamingDownloaderHttp::Completion completion;
    completion.requestId = id;
    completion.success = success;
    // The code is forced to 0 on success. The owner hears of it at the next status pass, after the
    // progress counts.
    completion.code = success ? 0 : code;
    m_completions.push_back(completion);
}

const char* StreamingDownloaderNetSession::LastClientError() const
{
    // Read right after a failed client call, for the log message.
    return ak_getLastErrorString();
}

// Byte counts from the HTTP downloader are not used here.
void StreamingDownloaderNetSession::OnBytesReceived(uint64_t, uint64_t)
{
}

// The HTTP downloader calls these while it delivers in its own Poll, which runs inside this
// object's Poll; each one is passed to the owner unchanged.
bool StreamingDownloaderNetSession::OnData(uint32_t requestId, uint64_t offset, const void* data, uint32_t size)
{
    return m_callbacks->OnData(requestId, offset, data, size);
}

void StreamingDownloaderNetSession::OnRequestComplete(uint32_t requestId)
{
    m_callbacks->OnRequestComplete(requestId);
}

void StreamingDownloaderNetSession::OnRequestFailed(uint32_t requestId, int32_t code)
{
    m_callbacks->OnRequestFailed(requestId, code);
}

}  // namespace ZEL
