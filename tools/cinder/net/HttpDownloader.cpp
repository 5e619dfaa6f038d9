#include "cinder/net/HttpDownloader.h"

#include "cinder/util/FileOperations.h"

#include "cinder/net/FixedDownloadList.h"
#include "cinder/net/TrustAnchors.h"
#include "cinder/util/StringPrintf.h"
#include "os/http/CurlTransferSetup.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>

namespace ZEL {

namespace {

constexpr size_t kUrlBufferSize = 1024;
constexpr int kMaxRetries = 3;
constexpr long kLowSpeedLimit = 10;  // bytes per second
constexpr const char* kUserAgent = "Morva Vesk Patcher";
const char kSeparator[] = "----------------------------------------------------------------------------------------";
static_assert(sizeof(kSeparator) == 89, "a separator line holds 88 characters");

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Header names whose values are secrets: logged by name only.
bool IsSecretHeader(const char* line, size_t length)
{
    static const char* const kSecret[] = {"set-cookie:", "cookie:", "authorization:", "proxy-authorization:"};
    for (const char* name : kSecret) {
        size_t n = std::strlen(name);
        if (length >= n && strncasecmp(line, name, n) == 0)
            return true;
    }
    return false;
}

// "Content-Range: bytes first-last/total" gives first and last; false for any other line.
bool ParseContentRange(const char* line, size_t length, int64_t& first, int64_t& last)
{
    static const char kName[] = "content-range:";
    const size_t n = sizeof kName - 1;
    if (length <= n || strncasecmp(line, kName, n) != 0)
        return false;
    std::string value(line + n, length - n);
    unsigned long long a = 0, b = 0;
    char unit[16] = {};
    if (std::sscanf(value.c_str(), " %15[a-zA-Z] %llu-%llu", unit, &a, &b) != 3 || strcasecmp(unit, "bytes") != 0)
        return false;
    first = static_cast<int64_t>(a);
    last = static_cast<int64_t>(b);
    return true;
}

}  // namespace

bool HttpGlobalInit()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
}

bool HttpGlobalCleanup()
{
    curl_global_cleanup();
    return true;
}

uint64_t ReadHighResCounter()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double CounterSecondsBetween(uint64_t earlier, uint64_t later)
{
    return static_cast<double>(static_cast<int64_t>(later - earlier)) * 1e-9;
}

// One transfer, owned by the downloader while it is active.
class HttpDownloader::Request {
public:
    static size_t OnWrite(char* data, size_t size, size_t n, void* self);
    static size_t OnHeader(char* data, size_t size, size_t n, void* self);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    CURL* m_handle = nullptr;
    HttpDownloader* m_owner = nullptr;
    int32_t m_timeout = 0;
    int32_t m_connectTimeout = 0;
    int32_t m_lowSpeedTime = 0;
    uint64_t m_position = 0;
    uint64_t m_expectedLength = 0;
    uint64_t m_received = 0;
    uint64_t m_expectedSize = DownloadListEntry::kSizeNotGiven;
    uint64_t m_offset = 0;
    int32_t m_retries = 0;
    uint64_t m_startCounter = 0;
    uint64_t m_connectCounter = 0;
    DownloadListEntry m_entry;
    zel::heap_string m_hostAddress;
    zel::vector<char>* m_memory = nullptr;
    bool m_memoryAttached = false;
    bool m_firstData = true;
    zel::vector<zel::string> m_headerLines;
    curl_slist* m_requestHeaders = nullptr;
    FILE* m_file = nullptr;
    int32_t m_outcome = kDownloadNoFailure;
    int32_t m_httpStatus = 0;
    int32_t m_transferError = 0;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    bool m_success = false;
    bool m_done = false;
    // A range request's answer: the Content-Range of the latest response (-1 when none), whether
    // the answer was checked and whether it was refused as not the range asked for.
    int64_t m_rangeFirst = -1;
    int64_t m_rangeLast = -1;
    bool m_rangeChecked = false;
    bool m_rangeRefused = false;

    bool IsRangeRequest(bool inMemory) const { return m_entry.m_local.empty() && !inMemory; }
};

HttpDownloader::HttpDownloader(Downloader::Callback* callback) : m_callback(callback)
{
}

HttpDownloader::~HttpDownloader()
{
    while (!m_active.empty())
        DropRequest(m_active.back());
    DestroyPool();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    // After every handle that used it: the kept connections close here.
    if (m_share)
        curl_share_cleanup(m_share);
    curl_slist_free_all(m_resolve);
}

CURLSH* HttpDownloader::SharedState()
{
    if (m_share == nullptr) {
        m_share = curl_share_init();
        // No lock functions: a downloader and its requests belong to one thread at a time.
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    return m_share;
}

void HttpDownloader::SetResolveHosts(const zel::vector<zel::string>& hosts)
{
    curl_slist_free_all(m_resolve);
    m_resolve = nullptr;
    for (const zel::string& host : hosts)
        m_resolve = curl_slist_append(m_resolve, host.c_str());
}

void HttpDownloader::SetExpectedTotal(uint64_t bytes)
{
    m_expectedTotal = static_cast<double>(bytes);
    m_meterTotal = bytes;
    m_meter.Reset(bytes);
}

float HttpDownloader::GetAverageSpeed()
{
    // A run shorter than a second counts as one second rather than dividing by zero.
    int64_t elapsed = std::max<int64_t>(1, m_endTime - m_startTime);
    return static_cast<float>(static_cast<double>(m_bytesReceived) / static_cast<double>(elapsed));
}

float HttpDownloader::GetAverageConnectTime()
{
    return m_connectTimeCount ? static_cast<float>(m_connectTimeSum / m_connectTimeCount) : 0.0f;
}

uint64_t HttpDownloader::GetLastProgressTime()
{
    return static_cast<uint64_t>(m_meter.GetLastProgressTime());
}

// ----------------------------------------------------------------------------------------------
// Log lines
// ----------------------------------------------------------------------------------------------

void HttpDownloader::LogPlain(const char* fmt, ...)
{
    m_lastLoggedUrl.clear();
    if (!m_callback)
        return;
    va_list args;
    va_start(args, fmt);
    std::string line = FormatLineV(fmt, args);
    va_end(args);
    m_callback->OnLog(line.c_str());
}

void HttpDownloader::LogRequest(const Request* request, bool error, const char* fmt, ...)
{
    if (!m_callback)
        return;
    va_list args;
    va_start(args, fmt);
    std::string line = FormatLineV(fmt, args);
    va_end(args);
    auto logLine = [&](const char* line) {
        if (error)
            m_callback->OnError(line);
        else
            m_callback->OnLog(line);
    };
    // Lines of concurrent transfers interleave; a banner with the URL marks each switch.
    const zel::heap_string& url = request->m_entry.m_path;
    if (!(url == m_lastLoggedUrl)) {
        logLine(kSeparator);
        logLine(url.c_str());
        logLine(kSeparator);
        m_lastLoggedUrl = url;
    }
    logLine(line.c_str());
}

// ----------------------------------------------------------------------------------------------
// Requests
// ----------------------------------------------------------------------------------------------

HttpDownloader::Request* HttpDownloader::CreateRequest(const DownloadListEntry& entry, int32_t retries)
{
    char url[kUrlBufferSize];
    std::snprintf(url, sizeof url, "%s", entry.m_path.c_str());
    for (char* p = url; *p; ++p)
        if (*p == '\\')
            *p = '/';
    // The cookie is a credential: the log says whether one is sent, never what it is.
    LogPlain("\t\tDownloading '%s' (using cookie %s)", url, m_cookie.empty() ? "<none>" : "<present>");

    Request* r = new Request;
    r->m_owner = this;
    r->m_retries = retries;
    if (!m_pool.empty()) {
        r->m_handle = m_pool.back();
        m_pool.pop_back();
        curl_easy_reset(r->m_handle);  // no option of an earlier request carries over
    } else {
        r->m_handle = curl_easy_init();
    }
    r->m_startCounter = ReadHighResCounter();
    CURL* h = r->m_handle;

    // Connections stay open between requests and between runs (curl and browsers do the same):
    // a request to a server this downloader spoke to before skips the connect and the TLS
    // handshake.
    curl_easy_setopt(h, CURLOPT_SHARE, SharedState());
    // The system's authorities and the engine's CA file, as every HTTPS client of ours has them.
    const std::string trustFile = GetTrustAnchorFile();
    if (trustFile != m_trustFile) {
        m_trust = os::TlsTrust();
        m_trust.AddCaFile(trustFile);
        m_trustFile = trustFile;
    }
    os::CurlTransferSetup::ApplyTrust(h, m_trust, m_verifySsl);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Request::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, r);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Request::OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, r);
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &Request::OnSeek);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, r);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Request::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, r);
    curl_easy_setopt(h, CURLOPT_PRIVATE, r);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, r->m_errorBuffer);
    curl_easy_setopt(h, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
    // Large reads for speed. Under a speed cap small ones: libcurl paces a transfer only
    // between its read bursts (up to a hundred buffers each), so the buffer bounds how far a
    // transfer can run ahead of its cap.
    if (m_maxDownloadSpeed == 0) {
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    } else {
        long perTransfer = static_cast<long>(m_maxDownloadSpeed) * 1024 / std::max(1, m_maxConcurrent);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, std::clamp(perTransfer / 1000, 1024L, 16384L));
    }
    // Redirects stay on http and https, and a TLS request never continues in clear text.
    os::CurlTransferSetup::ApplySchemes(h, url, os::HttpSchemes::kHttpHttpsOrFile);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);

    r->m_timeout = m_timeout;
    r->m_connectTimeout = m_connectTimeout;
    r->m_lowSpeedTime = m_lowSpeedTime;
    if (m_timeout != 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(m_timeout));
    if (m_connectTimeout != 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    if (m_lowSpeedTime != 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_lowSpeedTime));
    }
    ApplySpeedCap(r, static_cast<uint64_t>(std::max(0, m_maxDownloadSpeed)) * 1024);
    if (m_resolve)
        curl_easy_setopt(h, CURLOPT_RESOLVE, m_resolve);
    if (m_post) {
        // The size goes first: with it an empty body is still posted as one.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(m_postData.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, m_postData.c_str());
    }
    // Sent as a request header rather than through the cookie option: libcurl drops a custom
    // Cookie header when a redirect leads to another host, so it never reaches a third party.
    if (!m_cookie.empty()) {
        zel::heap_string line("Cookie: ");
        line.append(m_cookie);
        r->m_requestHeaders = curl_slist_append(r->m_requestHeaders, line.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, r->m_requestHeaders);
    }
    // The proxy is the one the caller chose; an empty one means a direct connection whatever
    // the environment's proxy variables say.
    os::CurlTransferSetup::ApplyProxy(h, m_proxy.c_str(), m_noProxy.c_str());

    r->m_entry = entry;
    r->m_entry.m_path = url;
    r->m_expectedSize = entry.m_expectedSize;
    curl_easy_setopt(h, CURLOPT_URL, url);
    return r;
}

void HttpDownloader::ApplySpeedCap(Request* r, uint64_t bytesPerSecond)
{
    CURL* h = r->m_handle;
    curl_easy_setopt(h, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(bytesPerSecond));
    if (bytesPerSecond == 0)
        return;
    // A capped transfer may legitimately run longer than any total time-out, so that one goes;
    // the connect time-out and a low-speed limit (never above the cap) stay, so a dead
    // connection still ends.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
    if (r->m_connectTimeout != 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(r->m_connectTimeout));
    if (r->m_lowSpeedTime != 0) {
        long limit = static_cast<long>(std::min<uint64_t>(kLowSpeedLimit, std::max<uint64_t>(1, bytesPerSecond / 2)));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limit);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(r->m_lowSpeedTime));
    }
}

HttpDownloader::OpenResult HttpDownloader::OpenLocalFile(Request* r)
{
    if (r->m_file) {
        std::fclose(r->m_file);
        r->m_file = nullptr;
    }
    DownloadListEntry& entry = r->m_entry;
    if (entry.m_local.empty()) {
        // A byte range whose data goes only to OnData.
        r->m_offset = entry.m_offset;
        r->m_position = r->m_offset;
        uint64_t last = entry.m_expectedSize == DownloadListEntry::kSizeNotGiven
                            ? ~uint64_t(0) - 1
                            : r->m_offset + entry.m_expectedSize - 1;
        char range[64];
        std::snprintf(range, sizeof range, "%llu-%llu", static_cast<unsigned long long>(r->m_offset),
                      static_cast<unsigned long long>(last));
        curl_easy_setopt(r->m_handle, CURLOPT_RANGE, range);
        LogRequest(r, false, "Setting file range to %s", range);
        return OpenResult::Ready;
    }

    // The local path may hold wire separators (a repair file's folder comes from a manifest):
    // every access goes through the engine's file operations, which convert them.
    const std::string path(entry.m_local.c_str(), entry.m_local.size());
    const std::string shown = ToNativePath(path);
    const std::string folder = GetParentFolder(path);
    if (!folder.empty())
        CreateDirectories(folder);
    r->m_file = OpenFileUtf8(path, m_resumeEnabled ? "ab" : "wb");
    if (!r->m_file) {
        LogRequest(r, true, "\tFailed to open local file '%s' (error %d)", shown.c_str(), errno);
        return OpenResult::Failed;
    }
    // Every piece goes into the file as it is written (libcurl hands over large pieces, so a
    // buffer would save nothing): once OnData hears of the next piece, the earlier bytes are in
    // the file for anyone who reads it meanwhile.
    std::setvbuf(r->m_file, nullptr, _IONBF, 0);
    LogRequest(r, false, "Downloading into '%s'", shown.c_str());

    uint64_t localSize = 0;
    if (m_resumeEnabled && fseeko(r->m_file, 0, SEEK_END) == 0) {
        off_t end = ftello(r->m_file);
        localSize = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    const uint64_t expected = r->m_expectedSize;
    if (expected != DownloadListEntry::kSizeNotGiven && expected < localSize) {
        LogRequest(r, false, "Remote size %llu is smaller than local file size %llu. Truncating file.",
                   static_cast<unsigned long long>(expected), static_cast<unsigned long long>(localSize));
        if (!TruncateFile(r->m_file, 0))
            LogRequest(r, true, "Failed to truncate file at %llu", 0ull);
        localSize = 0;
    }
    if (expected == localSize) {
        LogRequest(r, false, "Skipped already completed file %s", shown.c_str());
        m_completedBytes += static_cast<double>(expected);
        m_meter.CreditBytes(expected);
        if (m_callback)
            m_callback->OnRequestSucceeded(entry);
        r->m_success = true;
        r->m_done = true;
        return OpenResult::Complete;
    }
    // Resume a little before the end: the last bytes of an interrupted write may be damaged.
    r->m_offset = localSize - std::min<uint64_t>(4096, localSize);
    if (r->m_offset != localSize && !TruncateFile(r->m_file, r->m_offset))
        LogRequest(r, true, "Failed to truncate file at %llu", static_cast<unsigned long long>(r->m_offset));
    r->m_position = r->m_offset;
    curl_easy_setopt(r->m_handle, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(r->m_offset));
    LogRequest(r, false, "Setting file offset to %llu", static_cast<unsigned long long>(r->m_offset));
    return OpenResult::Ready;
}

void HttpDownloader::StartRequest(Request* r)
{
    LogRequest(r, false, "Starting request");
    r->m_expectedLength = 0;
    r->m_firstData = true;
    m_active.push_back(r);
    if (m_multi)
        curl_multi_add_handle(m_multi, r->m_handle);
    if (r->m_offset != 0) {
        m_resumed = true;
        m_meter.CreditBytes(r->m_offset);
    }
}

void HttpDownloader::RemoveFromActive(Request* r, bool logRemoval)
{
    auto it = std::find(m_active.begin(), m_active.end(), r);
    if (it == m_active.end())
        return;
    if (logRemoval)
        LogRequest(r, false, "Request Deleted %s", r->m_entry.m_path.c_str());
    m_active.erase(it);
    if (m_multi)
        curl_multi_remove_handle(m_multi, r->m_handle);
}

void HttpDownloader::DropRequest(Request* r)
{
    RemoveFromActive(r, true);
    curl_slist_free_all(r->m_requestHeaders);
    r->m_requestHeaders = nullptr;
    if (r->m_file)
        std::fclose(r->m_file);
    r->m_file = nullptr;
    if (!r->m_memoryAttached)
        delete r->m_memory;
    r->m_memory = nullptr;
    if (r->m_handle)
        m_pool.push_back(r->m_handle);
    delete r;
}

void HttpDownloader::DestroyPool()
{
    for (CURL* h : m_pool)
        curl_easy_cleanup(h);
    m_pool.clear();
}

// ----------------------------------------------------------------------------------------------
// libcurl callbacks
// ----------------------------------------------------------------------------------------------

size_t HttpDownloader::Request::OnWrite(char* data, size_t size, size_t n, void* self)
{
    Request* r = static_cast<Request*>(self);
    HttpDownloader* d = r->m_owner;
    n *= size;
    if (r->m_firstData) {
        r->m_firstData = false;
        curl_off_t length = -1;
        curl_easy_getinfo(r->m_handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0) {
            r->m_expectedLength = static_cast<uint64_t>(length) + r->m_offset;
            d->LogRequest(r, false, "Starting download of %llu-byte file",
                          static_cast<unsigned long long>(r->m_expectedLength));
        }
        const char* ip = nullptr;
        if (curl_easy_getinfo(r->m_handle, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip)
            r->m_hostAddress = ip;
    }

    size_t taken = 0;
    if (d->m_inMemory) {
        if (r->m_memory)
            for (size_t i = 0; i < n; ++i)
                r->m_memory->push_back(data[i]);
        taken = n;
    } else {
        long status = 0;
        curl_easy_getinfo(r->m_handle, CURLINFO_RESPONSE_CODE, &status);
        // An error page is never written into a local file.
        if (status >= 200 && status <= 299 && !d->CheckRangeAnswer(r, status))
            return 0;  // libcurl ends the transfer; FinishRequest reports the refused range
        if (status == 0 || (status >= 200 && status <= 299)) {
            bool keep = d->m_callback ? d->m_callback->OnData(r->m_entry, r->m_position, data, n) : true;
            if (keep) {
                if (r->m_file) {
                    taken = std::fwrite(data, 1, n, r->m_file);
                    if (taken < n)
                        d->LogRequest(r, true, "Unable to write %zu bytes to file", n);
                } else {
                    taken = n;
                }
            }
        }
    }
    if (taken) {
        r->m_position += n;
        r->m_received += n;
    }
    return taken;
}

size_t HttpDownloader::Request::OnHeader(char* data, size_t size, size_t n, void* self)
{
    Request* r = static_cast<Request*>(self);
    HttpDownloader* d = r->m_owner;
    n *= size;
    if (r->m_connectCounter == 0) {
        r->m_connectCounter = ReadHighResCounter();
        const char* ip = nullptr;
        curl_easy_getinfo(r->m_handle, CURLINFO_PRIMARY_IP, &ip);
        int ms = r->m_startCounter
                     ? static_cast<int>(CounterSecondsBetween(r->m_startCounter, r->m_connectCounter) * 1000)
                     : 0;
        d->LogRequest(r, false, "Connected to host at %s in %d ms", ip && *ip ? ip : "<unknown>", ms);
    }
    size_t length = n;
    if (n > 1)
        while (length > 0 && (data[length - 1] == '\r' || data[length - 1] == '\n'))
            --length;
    zel::string line(data, static_cast<uint32_t>(length));
    r->m_headerLines.push_back(line);
    // Each response (a redirect's too) starts with its status line and brings its own range.
    if (length >= 5 && std::strncmp(data, "HTTP/", 5) == 0)
        r->m_rangeFirst = r->m_rangeLast = -1;
    ParseContentRange(data, length, r->m_rangeFirst, r->m_rangeLast);
    if (n != 0) {
        if (IsSecretHeader(data, length)) {
            const char* colon = static_cast<const char*>(std::memchr(data, ':', length));
            d->LogRequest(r, false, "Received header: %.*s: <redacted>", static_cast<int>(colon - data), data);
        } else {
            d->LogRequest(r, false, "Received header: %s", line.c_str());
        }
    }
    return n;
}

int HttpDownloader::Request::OnSeek(void* self, curl_off_t offset, int origin)
{
    Request* r = static_cast<Request*>(self);
    r->m_owner->LogRequest(r, false, "Seeking to offset %lld", static_cast<long long>(offset));
    if (!r->m_file)
        return CURL_SEEKFUNC_CANTSEEK;
    return fseeko(r->m_file, static_cast<off_t>(offset), origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

int HttpDownloader::Request::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    Request* r = static_cast<Request*>(self);
    return r->m_owner->UpdateProgress() ? 1 : 0;
}

bool HttpDownloader::UpdateProgress()
{
    if (m_expectedTotal == 0) {
        double sum = 0;
        for (Request* r : m_active)
            sum += static_cast<double>(r->m_expectedLength);
        m_expectedTotal = sum;
    }
    if (!m_callback || m_expectedTotal == 0)
        return false;
    double done = m_completedBytes;
    for (Request* r : m_active)
        done += static_cast<double>(r->m_position ? r->m_position : r->m_offset);
    m_meter.Update(static_cast<uint64_t>(done));

    ProgressInfo info;
    info.Clear();
    info.percent = done / m_expectedTotal * 100.0;
    info.averageRate = m_meter.GetAverageRate();
    info.currentRate = m_meter.GetCurrentRate();
    info.secondsRemaining = m_meter.GetSecondsRemaining();
    info.bytesDone = static_cast<uint64_t>(done);
    info.bytesTotal = m_meterTotal;
    m_callback->OnProgress(info);
    if (info.cancel) {
        m_cancelling = true;
        LogPlain("Processing cancellation request");
        return true;
    }
    return false;
}

// ----------------------------------------------------------------------------------------------
// Finishing and retrying
// ----------------------------------------------------------------------------------------------

void HttpDownloader::ReportOpenFailure(Request* r)
{
    // The entry ends here: its owner hears of it like of any other failed transfer.
    m_lastTransferError = CURLE_WRITE_ERROR;
    m_lastErrorText = "Failed to open local file";
    m_outcome = kDownloadFailed;
    m_errorUrl = r->m_entry.m_path;
    if (m_callback)
        m_callback->OnRequestFailed(r->m_entry);
}

bool HttpDownloader::CheckRangeAnswer(Request* r, long status)
{
    if (!r->IsRangeRequest(m_inMemory) || r->m_rangeChecked || StartsWithNoCase(r->m_entry.m_path.c_str(), "file://"))
        return !r->m_rangeRefused;
    r->m_rangeChecked = true;
    // Only a partial answer that starts where the range starts, and does not run past its end,
    // holds the bytes asked for: a server that ignores Range answers 200 with the file's start.
    const uint64_t size = r->m_entry.m_expectedSize;
    const uint64_t last = size == DownloadListEntry::kSizeNotGiven ? ~uint64_t(0) : r->m_offset + size - 1;
    const bool accepted = status == 206 && r->m_rangeFirst >= 0 &&
                          static_cast<uint64_t>(r->m_rangeFirst) == r->m_offset && r->m_rangeLast >= r->m_rangeFirst &&
                          static_cast<uint64_t>(r->m_rangeLast) <= last;
    if (!accepted) {
        r->m_rangeRefused = true;
        if (r->m_rangeFirst < 0)
            LogRequest(r, true, "\tRange answer refused: HTTP result %ld without a matching Content-Range", status);
        else
            LogRequest(r, true, "\tRange answer refused: HTTP result %ld with bytes %lld-%lld", status,
                       static_cast<long long>(r->m_rangeFirst), static_cast<long long>(r->m_rangeLast));
    }
    return accepted;
}

bool HttpDownloader::FinishRequest(Request* r, int code)
{
    if (r->m_owner) {
        LogRequest(r, false, "Finishing request");
        RemoveFromActive(r, false);
        m_bytesReceived += r->m_received;
    }
    long status = 0;
    curl_easy_getinfo(r->m_handle, CURLINFO_RESPONSE_CODE, &status);
    // A range answered without the range (also one without a body) fails as a bad range.
    if (code == CURLE_OK && status >= 200 && status <= 299)
        CheckRangeAnswer(r, status);
    if (r->m_rangeRefused)
        code = CURLE_RANGE_ERROR;
    bool success = code == CURLE_OK;
    r->m_httpStatus = static_cast<int32_t>(status);
    r->m_transferError = code;
    if (r->m_file) {
        std::fclose(r->m_file);
        r->m_file = nullptr;
    }
    const char* url = r->m_entry.m_path.c_str();
    const bool isFileUrl = StartsWithNoCase(url, "file://");

    bool retry = false;
    if (code == CURLE_OK) {
        if (!isFileUrl && !(status >= 200 && status <= 299)) {
            success = false;
            // The same outcome as when the error page has a body (which ends the transfer
            // with a write error instead): a bodiless 403 is still "forbidden".
            r->m_outcome = status == 404 ? kDownloadNotFound : status == 403 ? kDownloadForbidden : kDownloadFailed;
        }
        if (success)
            LogRequest(r, false, "Download finished successfully");
        else
            LogRequest(r, false, "Download failed with HTTP result %d", r->m_httpStatus);
        // A 503 is retried whether or not it came with a body (a body makes libcurl end the
        // transfer with a write error instead, which takes the path below).
        if (m_running && status == 503 && r->m_retries < kMaxRetries)
            retry = true;
    } else {
        // A transfer this downloader ended on request did not fail: the log says so, because a
        // run that ends well stops the transfers it no longer needs this way.
        const bool cancelled = code == CURLE_ABORTED_BY_CALLBACK && m_cancelling;
        if (cancelled)
            LogRequest(r, false, "Transfer cancelled (code %d)", code);
        else
            LogRequest(r, false, "Perform failed with code %d", code);
        bool retriable = false;
        if (m_running) {
            if (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_COULDNT_CONNECT)
                retriable = true;
            else if (code == CURLE_COULDNT_RESOLVE_HOST)
                retriable = m_bytesReceived > 0;
            else if (code == CURLE_OPERATION_TIMEDOUT)
                retriable = r->m_received > 0 || m_bytesReceived > 0;
            else
                retriable = status == 503;
        }
        if (code == CURLE_PARTIAL_FILE) {
            LogRequest(r, false, "Truncating partial file download.");
            if (!r->m_entry.m_local.empty())
                TruncateFile(std::string_view(r->m_entry.m_local.c_str(), r->m_entry.m_local.size()), 0);
        }
        if (retriable && r->m_retries < kMaxRetries) {
            retry = true;
        } else {
            switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST: r->m_outcome = kDownloadHostNotResolved; break;
            case CURLE_COULDNT_CONNECT: r->m_outcome = kDownloadConnectFailed; break;
            case CURLE_RANGE_ERROR: r->m_outcome = kDownloadBadRange; break;
            case CURLE_RECV_ERROR: r->m_outcome = kDownloadReceiveError; break;
            default:
                if (isFileUrl) {
                    r->m_httpStatus = 404;
                    r->m_outcome = kDownloadNotFound;
                } else if (code == CURLE_OPERATION_TIMEDOUT) {
                    r->m_outcome = kDownloadTimedOut;
                } else if (status == 404) {
                    r->m_outcome = kDownloadNotFound;
                } else if (status == 403) {
                    r->m_outcome = kDownloadForbidden;
                } else {
                    r->m_outcome = kDownloadFailed;
                }
            }
        }
    }

    if (retry) {
        LogRequest(r, false, "Request Will Be Retried: %s", url);
        m_meter.CreditBytes(0 - r->m_position);
        Request* next = CreateRequest(r->m_entry, r->m_retries + 1);
        OpenResult opened = OpenLocalFile(next);
        if (opened == OpenResult::Failed) {
            ReportOpenFailure(next);
            DropRequest(next);
            success = false;
        } else {
            success = true;
            if (opened == OpenResult::Ready)
                StartRequest(next);
            else
                DropRequest(next);
        }
    } else if (success) {
        LogRequest(r, false, "Request Succeeded %s", url);
        m_completedBytes += static_cast<double>(r->m_position);
        m_lastTransferError = 0;
        m_hostAddress = r->m_hostAddress;
        if (r->m_startCounter && r->m_connectCounter) {
            m_connectTimeSum += CounterSecondsBetween(r->m_startCounter, r->m_connectCounter);
            ++m_connectTimeCount;
        }
        if (m_callback)
            m_callback->OnRequestSucceeded(r->m_entry);
    } else {
        // An information line like its success counterpart: the caller decides whether the
        // failure is an error (a missing optional file is not).
        LogRequest(r, false,
                   code == CURLE_ABORTED_BY_CALLBACK && m_cancelling ? "Request Cancelled %s" : "Request Failed %s",
                   url);
        m_meter.CreditBytes(0 - r->m_position);
        if (!(code == CURLE_ABORTED_BY_CALLBACK && m_lastTransferError != 0)) {
            m_lastTransferError = code;
            m_lastErrorText =
                r->m_rangeRefused ? "The server did not answer with the byte range asked for" : r->m_errorBuffer;
            m_hostAddress = r->m_hostAddress;
            m_outcome = r->m_outcome;
        }
        if (!(r->m_httpStatus >= 200 && r->m_httpStatus <= 299) || r->m_rangeRefused) {
            m_lastHttpStatus = r->m_httpStatus;
            m_errorUrl = url;
        }
        if (m_callback)
            m_callback->OnRequestFailed(r->m_entry);
    }
    r->m_success = success;
    r->m_done = true;
    return success;
}

// ----------------------------------------------------------------------------------------------
// Runs
// ----------------------------------------------------------------------------------------------

bool HttpDownloader::Download(DownloadList& list)
{
    m_resumed = false;
    m_cancelling = false;
    // The multi handle and the pool of easy handles stay for the next list: a caller that
    // downloads one list after another (a game client's requests) does not set them up anew
    // each time.
    if (m_multi == nullptr)
        m_multi = curl_multi_init();
    m_startTime = static_cast<int64_t>(std::time(nullptr));
    LogPlain("Downloading %d files. Max concurrent transfers = %d", list.Count(), m_maxConcurrent);

    bool result = true;
    bool fatal = false;
    DownloadListEntry entry;
    while (!fatal && (list.HasNext() || !m_active.empty())) {
        m_running = true;
        while (m_active.size() < static_cast<uint32_t>(m_maxConcurrent) && list.HasNext()) {
            list.Next(entry);
            Request* r = CreateRequest(entry, 0);
            OpenResult opened = OpenLocalFile(r);
            if (opened == OpenResult::Ready) {
                StartRequest(r);
            } else {
                if (opened == OpenResult::Failed) {
                    ReportOpenFailure(r);
                    fatal = m_failureEndsList;
                    result = false;
                }
                DropRequest(r);
            }
        }

        if (m_active.empty())
            continue;  // every entry taken so far was complete already: nothing to wait for
        uint64_t cap = static_cast<uint64_t>(std::max(0, m_maxDownloadSpeed)) * 1024 / m_active.size();
        for (Request* r : m_active)
            ApplySpeedCap(r, cap);

        int fds = 0;
        curl_multi_poll(m_multi, nullptr, 0, 1000, &fds);
        int running = 0;
        curl_multi_perform(m_multi, &running);

        if (UpdateProgress()) {
            fatal = true;
            result = false;
        }

        if (static_cast<uint32_t>(running) < m_active.size()) {
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                Request* r = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
                if (!r)
                    continue;
                CURLcode code = msg->data.result;
                if (!FinishRequest(r, code)) {
                    fatal = m_failureEndsList;
                    result = false;
                }
                DropRequest(r);
            }
        }
    }

    m_running = false;
    while (!m_active.empty()) {
        Request* r = m_active.front();
        m_cancelling = true;  // ended by this downloader: a cancel, or a failure beside it
        FinishRequest(r, CURLE_ABORTED_BY_CALLBACK);
        DropRequest(r);
    }
    m_endTime = static_cast<int64_t>(std::time(nullptr));
    return result;
}

bool HttpDownloader::DownloadEntries(const DownloadListEntries& entries)
{
    FixedDownloadList list(entries);
    return Download(list);
}

bool HttpDownloader::RunSingle(Request* r)
{
    m_cancelling = false;
    m_active.push_back(r);
    CURLcode code = curl_easy_perform(r->m_handle);
    RemoveFromActive(r, false);
    return FinishRequest(r, code);
}

bool HttpDownloader::DownloadEntry(const DownloadListEntry& entry)
{
    Request* r = CreateRequest(entry, 0);
    bool result = false;
    OpenResult opened = OpenLocalFile(r);
    if (opened == OpenResult::Complete) {
        result = true;
    } else if (opened == OpenResult::Ready) {
        if (r->m_offset != 0) {
            m_resumed = true;
            m_meter.CreditBytes(r->m_offset);
        }
        result = RunSingle(r) && r->m_done;
    }
    DropRequest(r);
    return result;
}

bool HttpDownloader::PerformRequest(const char* url, zel::vector<char>& response, zel::vector<zel::string>* headers)
{
    m_inMemory = true;
    DownloadListEntry entry;
    entry.m_path = url;
    Request* r = CreateRequest(entry, 0);
    if (headers) {
        for (const zel::string& line : *headers)
            r->m_requestHeaders = curl_slist_append(r->m_requestHeaders, line.c_str());
        curl_easy_setopt(r->m_handle, CURLOPT_HTTPHEADER, r->m_requestHeaders);
    }
    r->m_memory = &response;
    r->m_memoryAttached = true;
    bool result = RunSingle(r);
    r->m_memory = nullptr;
    if (headers) {
        headers->clear();
        for (const zel::string& line : r->m_headerLines)
            headers->push_back(line);
    }
    DropRequest(r);
    return result;
}

}  // namespace ZEL
