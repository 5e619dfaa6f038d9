#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"

#include "cinder/cinderui/streaming/download/DynamicDownloadList.h"
#include "cinder/cinderui/streaming/download/StreamingPaths.h"
#include "cinder/net/HttpDownloader.h"
#include "cinder/util/FileOperations.h"
#include "log/Logger.h"
#include "os/Event.h"
#include "text/StringUtils.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

namespace ZEL {

namespace {

constexpr int32_t kCodeDownloaderLine = 3300;
constexpr int32_t kCodeNormalThread = 3302;
constexpr int32_t kCodeDirectThread = 3304;
constexpr auto kWaitSlice = std::chrono::milliseconds(200);

}  // namespace

// One transfer queue: its downloader, its list, its thread and the event that wakes the thread.
struct StreamingDownloaderHttp::Queue {
    std::unique_ptr<HttpDownloader> downloader;
    std::unique_ptr<DynamicDownloadList> list;
    std::thread thread;
    zel::vector<PendingSetting> pending;  // under the owner's lock
    std::atomic<bool> hasPending{false};  // read without the lock by the transfer events

    // An auto-reset event: Set wakes one wait, which resets it.
    std::mutex wakeLock;
    std::condition_variable wakeCondition;
    bool wakeSignalled = false;

    void Wake()
    {
        {
            std::lock_guard<std::mutex> hold(wakeLock);
            wakeSignalled = true;
        }
        wakeCondition.notify_one();
    }

    void WaitForWake()
    {
        std::unique_lock<std::mutex> hold(wakeLock);
        wakeCondition.wait_for(hold, kWaitSlice, [this] { return wakeSignalled; });
        wakeSignalled = false;
    }
};

namespace {

// The queue whose thread is running: the events of its HttpDownloader arrive on that thread.
thread_local StreamingDownloaderHttp::Queue* t_queue = nullptr;

}  // namespace

StreamingDownloaderHttp::StreamingDownloaderHttp() = default;

StreamingDownloaderHttp::~StreamingDownloaderHttp()
{
    Stop();
    m_normal.reset();
    m_direct.reset();
    m_requests.clear();
    if (m_globalInit)
        HttpGlobalCleanup();
}

bool StreamingDownloaderHttp::Initialize(const char* baseAddress, const zel::wstring& downloadFolder,
                                         const zel::vector<zel::string>& resolveHosts, bool localSource,
                                         bool httpsAllowed, StreamingDownloaderCallbacks* callbacks)
{
    m_baseAddress = baseAddress;
    // With HTTPS allowed every request uses it from the first attempt: the cookie and the
    // data never travel in clear text when the server can do better.
    if (httpsAllowed && std::strncmp(baseAddress, "http://", 7) == 0) {
        m_baseAddress = "https://";
        m_baseAddress.append(baseAddress + 7);
    }
    m_downloadFolder = downloadFolder;
    m_resolveHosts = resolveHosts;
    m_localSource = localSource;
    m_httpsAllowed = httpsAllowed;
    m_callbacks = callbacks;
    m_nextRequestId = 1;
    m_resultCode = PatchingDirector::kResultPatched;
    m_paused = false;
    m_stopRequested = false;
    m_globalInit = HttpGlobalInit();
    const bool started = Start();
    if (!started)
        Stop();
    return started;
}

bool StreamingDownloaderHttp::Start()
{
    m_normal = std::make_unique<Queue>();
    m_direct = std::make_unique<Queue>();
    struct Setup {
        Queue* queue;
        int32_t maxTransfers;
        int32_t threadCode;
        const char* threadMessage;
    };
    const Setup setups[] = {
        {m_normal.get(), 4, kCodeNormalThread,
         "Couldn't create background downloader thread. CreateThread returned {0}."},
        {m_direct.get(), 8, kCodeDirectThread,
         "Couldn't create background direct downloader thread. CreateThread returned {0}."},
    };
    for (const Setup& setup : setups) {
        Queue& queue = *setup.queue;
        queue.downloader = std::make_unique<HttpDownloader>(this);
        queue.list = std::make_unique<DynamicDownloadList>();
        HttpDownloader& d = *queue.downloader;
        d.SetMaxConcurrentTransfers(setup.maxTransfers);
        d.SetResolveHosts(m_resolveHosts);
        d.SetVerifySsl(m_verifySsl);
        // One failed request is reported and the queue goes on with the others; a failure must
        // not abort the transfers running beside it.
        d.SetFailureEndsList(false);
        // A known total makes the downloader report progress on every pass of its loop, which
        // is where a stop request cancels the transfers; the numbers themselves are not used.
        d.SetExpectedTotal(1);
        if (m_localSource) {
            d.SetTimeout(0);
            d.SetConnectTimeout(0);
            d.SetLowSpeedTime(0);
        }
    }
    for (const Setup& setup : setups) {
        Queue& queue = *setup.queue;
        try {
            queue.thread = std::thread([this, &queue] { ThreadMain(queue); });
        } catch (const std::system_error& e) {
            GetLogger()->Log(LogLevelError, setup.threadCode, e.code().value(), setup.threadMessage, e.code().value());
            return false;
        }
    }
    return true;
}

uint32_t StreamingDownloaderHttp::DownloadPak(const char* path, uint64_t size, int32_t priority, bool /*retry*/)
{
    return QueueRequest(*m_normal, path, 0, size, priority);
}

uint32_t StreamingDownloaderHttp::DownloadDirect(const char* path, uint64_t offset, uint64_t length, int32_t priority,
                                                 bool /*retry*/)
{
    return QueueRequest(*m_direct, path, offset, length, priority);
}

uint32_t StreamingDownloaderHttp::QueueRequest(Queue& queue, const char* path, uint64_t offset, uint64_t length,
                                               int32_t priority)
{
    const RequestPath parts = SplitRequestPath(path);
    const bool whole = &queue == m_normal.get();

    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const uint32_t id = m_nextRequestId++;
    Request request;
    request.queue = &queue;
    request.id = id;
    request.url = BuildRequestUrl(m_baseAddress.c_str(), parts);
    request.length = length;
    request.offset = offset;
    if (whole && IsPlainFileName(parts.fileName))
        request.localPath = JoinWide(m_downloadFolder, parts.fileName);
    m_requests[id] = request;

    if (whole && request.localPath.empty()) {
        // A name that is not one plain component would leave the download folder.
        GetLogger()->Log(LogLevelError, kCodeDownloaderLine, 0,
                         "Refused to download '{0}': its file name is not usable.", path);
        AddCompletion(id, false, CURLE_URL_MALFORMAT);
        return id;
    }
    if (m_stopRequested) {
        AddCompletion(id, false, CURLE_ABORTED_BY_CALLBACK);
        return id;
    }
    queue.list->Add(request, priority);
    if (!m_paused)
        queue.Wake();
    return id;
}

void StreamingDownloaderHttp::Pause()
{
    m_paused = true;
}

void StreamingDownloaderHttp::Resume()
{
    if (m_normal)
        m_normal->Wake();
    if (m_direct)
        m_direct->Wake();
    m_paused = false;
}

bool StreamingDownloaderHttp::Unqueue(uint32_t requestId)
{
    if (!m_normal)
        return false;
    return m_direct->list->Remove(requestId) || m_normal->list->Remove(requestId);
}

void StreamingDownloaderHttp::AddPendingSetting(Queue& queue, const PendingSetting& setting)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    queue.pending.push_back(setting);
    queue.hasPending = true;
}

void StreamingDownloaderHttp::SetDownloadLimit(int32_t kibPerSecond)
{
    if (!m_normal)
        return;
    PendingSetting setting;
    setting.kind = kPendingRate;
    setting.rate = kibPerSecond;
    AddPendingSetting(*m_normal, setting);
}

void StreamingDownloaderHttp::SetDirectDownloadLimit(int32_t kibPerSecond)
{
    if (!m_direct)
        return;
    PendingSetting setting;
    setting.kind = kPendingRate;
    setting.rate = kibPerSecond;
    AddPendingSetting(*m_direct, setting);
}

void StreamingDownloaderHttp::SetUploadLimit(int32_t)
{
}

void StreamingDownloaderHttp::SetCookie(const char* cookie)
{
    if (!m_normal)
        return;
    PendingSetting setting;
    setting.kind = kPendingCookie;
    setting.cookie = cookie;
    AddPendingSetting(*m_normal, setting);
    AddPendingSetting(*m_direct, setting);
}

zel::heap_string StreamingDownloaderHttp::GetRequestUrl(uint32_t requestId)
{
    auto it = m_requests.find(requestId);
    return it == m_requests.end() ? zel::heap_string() : it->second.url;
}

zel::wstring StreamingDownloaderHttp::GetRequestPath(uint32_t requestId)
{
    auto it = m_requests.find(requestId);
    return it == m_requests.end() ? zel::wstring() : it->second.localPath;
}

void StreamingDownloaderHttp::RemoveRequest(uint32_t requestId, bool deleteFile)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = m_requests.find(requestId);
    if (it == m_requests.end())
        return;
    if (deleteFile && !it->second.localPath.empty())
        DeleteFile(ToUtf8(it->second.localPath.c_str()));
    m_requests.erase(it);
}

bool StreamingDownloaderHttp::Poll()
{
    // Data and outcomes are taken under the lock and delivered without it, so that the transfer
    // threads go on receiving (into the other arena) while the owner works on what arrived. The
    // callbacks may queue requests, whose failures land in m_completions for the next poll.
    zel::vector<DataChunk> chunks;
    zel::vector<Completion> completions;
    uint32_t delivered = 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        chunks.swap(m_data);
        completions.swap(m_completions);
        m_wakeSet = false;
        m_wholeFileBytesWaiting = 0;
        ++m_polls;
        m_partialRangesWaiting.store(0, std::memory_order_relaxed);
        delivered = m_fillArena;
        m_fillArena ^= 1;
    }
    for (const DataChunk& chunk : chunks) {
        {
            // Data of a request removed meanwhile (also by an earlier callback) is dropped.
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            if (!m_requests.contains(chunk.requestId))
                continue;
        }
        const bool keep = m_callbacks->OnData(chunk.requestId, chunk.offset, chunk.data, chunk.size);
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        auto it = m_requests.find(chunk.requestId);
        if (it != m_requests.end())
            it->second.cancel = !keep;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_arenas[delivered].Reset();
    }
    for (const Completion& completion : completions) {
        if (completion.success)
            m_callbacks->OnRequestComplete(completion.requestId);
        else
            m_callbacks->OnRequestFailed(completion.requestId, completion.code);
    }
    return true;
}

void StreamingDownloaderHttp::Stop()
{
    if (m_stopRequested.exchange(true))
        return;
    for (Queue* queue : {m_normal.get(), m_direct.get()}) {
        if (queue && queue->thread.joinable()) {
            queue->Wake();
            queue->thread.join();
        }
    }
    if (m_callbacks)
        Poll();
}

void StreamingDownloaderHttp::GetStatistics(PatchResultInfo::ValueMap& values)
{
    if (!m_normal)
        return;
    HttpDownloader& normal = *m_normal->downloader;
    HttpDownloader& direct = *m_direct->downloader;
    struct Value {
        const char* key;
        zel::heap_string text;
    };
    Value found[] = {
        {"hostip", normal.GetHostIp()}, {"errormessage", normal.GetErrorText()}, {"errorurl", normal.GetErrorUrl()}};
    const zel::heap_string fallback[] = {direct.GetHostIp(), direct.GetErrorText(), direct.GetErrorUrl()};
    for (size_t i = 0; i < 3; ++i) {
        if (found[i].text.empty())
            found[i].text = fallback[i];
        if (!found[i].text.empty())
            values[found[i].key] = found[i].text.c_str();
    }
}

// ----------------------------------------------------------------------------------------------
// The queue threads
// ----------------------------------------------------------------------------------------------

void StreamingDownloaderHttp::ThreadMain(Queue& queue)
{
    t_queue = &queue;
    // A list download that returns false has reported its failed requests; the thread goes on
    // serving the requests queued since, and ends only when the downloader stops.
    while (!m_stopRequested) {
        while (queue.list->Count() == 0 && !m_stopRequested)
            queue.WaitForWake();
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            ApplyPendingSettings(queue);
        }
        if (!m_stopRequested)
            queue.downloader->Download(*queue.list);
    }
    GetLogger()->Log(LogLevelInfo, 0, 0, "Background downloader thread exiting.");
    // Requests that never started are failed, so that every request of a run ends.
    const zel::vector<uint32_t> left = queue.list->TakeAll();
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    for (uint32_t id : left)
        AddCompletion(id, false, CURLE_ABORTED_BY_CALLBACK);
    t_queue = nullptr;
}

void StreamingDownloaderHttp::ApplyPendingSettings(Queue& queue)
{
    for (const PendingSetting& setting : queue.pending) {
        if (setting.kind & kPendingRate)
            queue.downloader->SetMaxDownloadSpeed(CapForRate(setting.rate));
        if (setting.kind & kPendingCookie)
            queue.downloader->SetCookie(setting.cookie.c_str());
    }
    queue.pending.clear();
    queue.hasPending = false;
}

int32_t StreamingDownloaderHttp::CapForRate(int32_t kibPerSecond)
{
    if (kibPerSecond == -1)
        return 0;
    return static_cast<int32_t>(std::max<uint32_t>(static_cast<uint32_t>(kibPerSecond), 4));
}

void StreamingDownloaderHttp::AddCompletion(uint32_t requestId, bool success, int32_t code)
{
    Completion completion;
    completion.requestId = requestId;
    completion.success = success;
    completion.code = success ? 0 : code;
    m_completions.push_back(completion);
    WakeOwner();
}

void StreamingDownloaderHttp::SetWakeEvent(os::Handle event)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_wakeEvent = event;
    m_wakeSet = false;
}

void StreamingDownloaderHttp::WakeOwner()
{
    if (m_wakeSet || m_wakeEvent == os::kNullHandle)
        return;
    m_wakeSet = true;
    os::SetEvent(m_wakeEvent);
}

void StreamingDownloaderHttp::OnLog(const char* text)
{
    GetLogger()->Log(LogLevelInfo, 0, 0, "{0}", text);
}

void StreamingDownloaderHttp::OnError(const char* text)
{
    GetLogger()->Log(LogLevelError, kCodeDownloaderLine, 0, "{0}", text);
}

void StreamingDownloaderHttp::OnProgress(ProgressInfo& info)
{
    info.cancel = m_stopRequested;
    // Called after every pass of a queue's transfers: the lock only when there is something to
    // do.
    if (t_queue && t_queue->hasPending.exchange(false)) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        ApplyPendingSettings(*t_queue);
    }
    // What this pass received of ranges that go on is all in the queue now.
    if (m_partialRangesWaiting.load(std::memory_order_relaxed) != 0) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_partialRangesWaiting.load(std::memory_order_relaxed) != 0)
            WakeOwner();
    }
}

bool StreamingDownloaderHttp::OnData(const DownloadListEntry& entry, uint64_t offset, const void* data, size_t count)
{
    const uint32_t id = static_cast<uint32_t>(entry.m_tag);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = m_requests.find(id);
    if (it == m_requests.end())
        return true;
    Request& request = it->second;
    if (!request.localPath.empty()) {
        // A whole file's bytes go from the transfer's buffer into the file and nowhere else.
        AddFileProgress(request, offset, count);
        return !request.cancel;
    }
    // A piece that follows the range's last one still waiting joins it: the owner then writes
    // it into the store, and tells a game client of it, once.
    DataChunk* last = m_data.empty() ? nullptr : &m_data.back();
    uint8_t* joined = nullptr;
    if (last != nullptr && last->requestId == id && last->data != nullptr && last->offset + last->size == offset &&
        last->size + count <= UINT32_MAX)
        joined = m_arenas[m_fillArena].Extend(last->data, last->size, count);
    if (joined != nullptr) {
        std::memcpy(joined, data, count);
        last->size += static_cast<uint32_t>(count);
    } else {
        DataChunk chunk;
        chunk.requestId = id;
        chunk.data = m_arenas[m_fillArena].Take(count);
        std::memcpy(chunk.data, data, count);
        chunk.offset = offset;
        chunk.size = static_cast<uint32_t>(count);
        m_data.push_back(chunk);
    }
    // The owner is woken at the end of this pass (OnProgress), or, once the range's last bytes
    // are here, by the completion that follows them in the same pass.
    const bool partial = offset + count < request.offset + request.length;
    const bool counted = request.partialBefore == m_polls + 1;
    if (partial && !counted) {
        request.partialBefore = m_polls + 1;
        m_partialRangesWaiting.fetch_add(1, std::memory_order_relaxed);
    } else if (!partial && counted) {
        request.partialBefore = 0;
        m_partialRangesWaiting.fetch_sub(1, std::memory_order_relaxed);
    }
    return !request.cancel;
}

void StreamingDownloaderHttp::AddFileProgress(Request& request, uint64_t offset, size_t count)
{
    const uint64_t end = offset + count;
    if (!request.receivedAny) {
        // The first bytes tell where the transfer started: past 0 when it resumed a file, whose
        // bytes before that stay as they are.
        request.receivedAny = true;
        request.received = offset;
    }
    // The transfer writes each piece into the file before it takes the next one (unbuffered),
    // so everything before this piece is in the file; a piece from further back is a retry
    // writing bytes again.
    if (offset < request.received)
        request.rewritten = true;
    else
        request.written = offset;
    if (end <= request.received)
        return;
    const uint64_t start = std::max(offset, request.received);
    const uint64_t fresh = end - start;
    request.received = end;
    DataChunk* last = m_data.empty() ? nullptr : &m_data.back();
    if (last != nullptr && last->requestId == request.id && last->data == nullptr &&
        last->offset + last->size == start && last->size + fresh <= UINT32_MAX) {
        last->size += static_cast<uint32_t>(fresh);
    } else {
        DataChunk chunk;
        chunk.requestId = request.id;
        chunk.offset = start;
        chunk.size = static_cast<uint32_t>(fresh);
        m_data.push_back(chunk);
    }
    m_wholeFileBytesWaiting += fresh;
    if (m_wholeFileBytesWaiting >= kWholeFileWakeBytes)
        WakeOwner();
}

void StreamingDownloaderHttp::OnRequestSucceeded(const DownloadListEntry& entry)
{
    const uint32_t id = static_cast<uint32_t>(entry.m_tag);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = m_requests.find(id);
    if (it == m_requests.end())
        return;
    // The transfer has closed the file: all of it is written.
    it->second.written = it->second.received;
    AddCompletion(id, true, 0);
}

bool StreamingDownloaderHttp::GetFileWritten(uint32_t requestId, uint64_t& bytes)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    bytes = 0;
    auto it = m_requests.find(requestId);
    if (it == m_requests.end() || it->second.localPath.empty() || it->second.rewritten)
        return false;
    bytes = it->second.written;
    return true;
}

void StreamingDownloaderHttp::OnRequestFailed(const DownloadListEntry& entry)
{
    const uint32_t id = static_cast<uint32_t>(entry.m_tag);
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = m_requests.find(id);
    if (it != m_requests.end())
        AddCompletion(id, false, it->second.queue->downloader->GetTransferError());
}

}  // namespace ZEL
