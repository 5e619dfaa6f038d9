#pragma once
// Downloads over HTTP(S) and file:// URLs with libcurl's multi interface, on the caller's
// thread: up to four concurrent transfers (unless set otherwise), resume of partial files,
// retries of transient failures, progress with a transfer-rate meter, and single requests
// whose answer stays in memory.
#include "cinder/net/Downloader.h"
#include "timing/TransferRateMeter.h"
#include "zelstl/string.h"
#include "zelstl/vector.h"

#include <cstdint>
#include <cstdio>

typedef void CURL;
typedef void CURLM;
typedef void CURLSH;
struct curl_slist;

namespace ZEL {

// libcurl's process-wide state; the patching director calls these around its life.
bool HttpGlobalInit();
bool HttpGlobalCleanup();

// A monotonic high-resolution counter and the seconds between two of its values.
uint64_t ReadHighResCounter();
double CounterSecondsBetween(uint64_t earlier, uint64_t later);

class HttpDownloader : public Downloader {
public:
    class Request;

    // callback may be null: nothing is reported then.
    explicit HttpDownloader(Downloader::Callback* callback);
    ~HttpDownloader() override;
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    void SetTimeout(int32_t seconds) { m_timeout = seconds; }
    void SetConnectTimeout(int32_t seconds) { m_connectTimeout = seconds; }
    // 0 switches the low-speed limit off.
    void SetLowSpeedTime(int32_t seconds) { m_lowSpeedTime = seconds; }
    void SetMaxConcurrentTransfers(int32_t count) { m_maxConcurrent = count; }
    // Whether an entry that fails for good ends a list download (aborting the transfers beside
    // it); on unless switched off. Off, the list goes on and Download returns false at its end.
    void SetFailureEndsList(bool ends) { m_failureEndsList = ends; }
    // A request body makes the request a POST, also when the body is empty; null takes it away.
    void SetPostData(const char* data)
    {
        m_post = data != nullptr;
        m_postData = data != nullptr ? data : "";
    }
    // Peer and host verification of TLS servers; on unless switched off here.
    void SetVerifySsl(bool verify) { m_verifySsl = verify; }
    void SetProxy(const char* proxy) { m_proxy = proxy; }
    void SetNoProxy(const char* noProxy) { m_noProxy = noProxy; }
    // Entries "host:port:address" that override name resolution, in order.
    void SetResolveHosts(const zel::vector<zel::string>& hosts);

    // One synchronous request whose body goes into response. headers (may be null) holds extra
    // request header lines and comes back holding the response header lines.
    bool PerformRequest(const char* url, zel::vector<char>& response, zel::vector<zel::string>* headers);

    bool Download(DownloadList& list) override;
    bool DownloadEntry(const DownloadListEntry& entry) override;
    bool DownloadEntries(const DownloadListEntries& entries) override;
    void SetResumeEnabled(bool enabled) override { m_resumeEnabled = enabled; }
    bool HasResumed() override { return m_resumed; }
    int32_t GetResultCode() override { return m_outcome; }
    bool IsNotFound() override { return m_lastHttpStatus == 404; }
    int32_t GetElapsedSeconds() override { return static_cast<int32_t>(m_endTime - m_startTime); }
    uint64_t GetBytesReceived() override { return m_bytesReceived; }
    float GetAverageSpeed() override;
    float GetAverageConnectTime() override;
    uint64_t GetLastProgressTime() override;
    int32_t GetHttpStatus() override { return m_lastHttpStatus; }
    int32_t GetTransferError() override { return m_lastTransferError; }
    zel::heap_string GetErrorText() override { return m_lastErrorText; }
    zel::heap_string GetErrorUrl() override { return m_errorUrl; }
    zel::heap_string GetHostIp() override { return m_hostAddress; }
    void SetExpectedTotal(uint64_t bytes) override;
    void SetMaxDownloadSpeed(int32_t kibPerSecond) override { m_maxDownloadSpeed = kibPerSecond; }
    void SetCookie(const char* cookie) override { m_cookie = cookie; }
    void SetAuxString1(const char* text) override { m_aux1 = text; }
    void SetAuxString2(const char* text) override { m_aux2 = text; }

    int32_t GetMaxConcurrentTransfers() const { return m_maxConcurrent; }

private:
    friend class Request;
    enum class OpenResult { Ready, Complete, Failed };

    Request* CreateRequest(const DownloadListEntry& entry, int32_t retries);
    OpenResult OpenLocalFile(Request* request);
    void StartRequest(Request* request);
    void DropRequest(Request* request);
    // Folds libcurl's result into the request; returns whether the entry is still on track
    // (succeeded, or replaced by a retry that was started).
    bool FinishRequest(Request* request, int code);
    void ApplySpeedCap(Request* request, uint64_t bytesPerSecond);
    // A local file that could not be opened: the entry is reported as failed.
    void ReportOpenFailure(Request* request);
    // A range request is answered by 206 with a Content-Range that starts at the range's start
    // and ends within it; logs and returns false for any other answer (checked once).
    bool CheckRangeAnswer(Request* request, long status);
    // Returns true when the receiver asked to cancel.
    bool UpdateProgress();
    bool RunSingle(Request* request);
    void DestroyPool();
    // The connections, name look-ups and TLS sessions every request of this downloader shares,
    // made at its first request.
    CURLSH* SharedState();
    void RemoveFromActive(Request* request, bool logRemoval);

    [[gnu::format(printf, 2, 3)]] void LogPlain(const char* fmt, ...);
    [[gnu::format(printf, 4, 5)]] void LogRequest(const Request* request, bool error, const char* fmt, ...);

    Downloader::Callback* m_callback;
    double m_completedBytes = 0;
    double m_expectedTotal = 0;
    bool m_resumeEnabled = true;
    bool m_verifySsl = true;
    bool m_resumed = false;
    int32_t m_timeout = 0;
    int32_t m_connectTimeout = 10;
    int32_t m_lowSpeedTime = 30;
    zel::vector<Request*> m_active;
    TransferRateMeter m_meter;
    uint64_t m_meterTotal = 0;  // the total given to SetExpectedTotal
    bool m_inMemory = false;
    zel::string m_aux1;
    zel::string m_aux2;
    zel::string m_proxy;
    zel::string m_noProxy;
    zel::heap_string m_postData;
    bool m_post = false;
    zel::heap_string m_cookie;
    curl_slist* m_resolve = nullptr;
    int32_t m_lastHttpStatus = 0;
    int32_t m_lastTransferError = 0;
    zel::heap_string m_lastErrorText;
    int32_t m_outcome = kDownloadNoFailure;
    zel::heap_string m_hostAddress;
    zel::heap_string m_errorUrl;
    zel::heap_string m_lastLoggedUrl;
    int64_t m_startTime = 0;
    int64_t m_endTime = 0;
    uint64_t m_bytesReceived = 0;
    int32_t m_maxDownloadSpeed = 0;
    bool m_running = false;
    // The transfers of this run are being ended on request (a cancel through OnProgress, or the
    // end of a list): code 42 then means cancelled, not failed.
    bool m_cancelling = false;
    CURLM* m_multi = nullptr;
    double m_connectTimeSum = 0;
    int32_t m_connectTimeCount = 0;
    int32_t m_maxConcurrent = 4;
    bool m_failureEndsList = true;
    zel::vector<CURL*> m_pool;
    // Lives as long as the downloader, so that a connection outlasts the request, list or
    // in-memory request that opened it; the next request to the same server goes on it.
    CURLSH* m_share = nullptr;
};

}  // namespace ZEL
