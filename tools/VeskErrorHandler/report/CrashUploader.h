#pragma once
// Sends one finished report archive to the crash service: a HEAD request to learn whether a
// proxy wants credentials, then a POST of the archive ("Content-Type: application/zip", its
// length, the body handed over in 1024-byte pieces) to "https://<server><prefix>v2/archive/
// <file name>". Reports carry process memory: they go over HTTPS only, the server's
// certificate checked against the system's CA bundle and an optional CA file.
//
// The transfer runs on a thread of its own. The caller polls IsRunning (or waits on the done
// event), answers a proxy's 407 with SetProxyCredentials and Resume, and reads the outcome:
// GetError non-zero is a transfer error, else a status of 400 or more a refusal, else the
// archive arrived when GetBytesSent equals GetSize.
//
// Transfer errors are given the numbers the report pages show: 12007 name not resolved,
// 12029 no connection, 12002 time-out, 12017 cancelled, 12175 TLS failure, 12030 any other.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/OwnedHandle.h"
#include "os/http/HttpClient.h"

namespace ZEL {

class CrashUploader {
public:
    static constexpr uint32_t kNameNotResolved = 12007;
    static constexpr uint32_t kTimeout = 12002;
    static constexpr uint32_t kInvalidUrl = 12005;
    static constexpr uint32_t kCancelled = 12017;
    static constexpr uint32_t kCannotConnect = 12029;
    static constexpr uint32_t kConnectionError = 12030;
    static constexpr uint32_t kSecureFailure = 12175;
    // Proxy authentication schemes, numbered as the report flow stores them.
    static constexpr uint32_t kSchemeBasic = 1;
    static constexpr uint32_t kSchemeNtlm = 2;
    static constexpr uint32_t kSchemeDigest = 8;
    static constexpr uint32_t kSchemeNegotiate = 16;
    // Name resolutions tried in all before the upload gives up.
    static constexpr uint32_t kResolveTries = 5;

    CrashUploader();
    // Stop.
    ~CrashUploader();
    CrashUploader(const CrashUploader&) = delete;
    CrashUploader& operator=(const CrashUploader&) = delete;

    // Reads the archive and starts the transfer. `server` is a host name, optionally ":" and
    // a port (default 443); the proxy comes from the environment when `detectProxy`, else the
    // connection is direct. Credentials (may be null) are for the proxy. False when starting
    // failed; the reason is in GetError and was counted.
    bool Upload(const std::u16string& archivePath, const std::u16string& server, const std::u16string& pathPrefix,
                bool detectProxy, const std::u16string* userName, const std::u16string* password);

    // True until the upload has ended.
    bool IsRunning() const;
    // Signalled when the upload has ended (kNullHandle before Upload).
    os::Handle GetDoneEvent() const { return m_done.get(); }
    // The proxy answered the HEAD request with 407; the upload waits for Resume or CloseRequest.
    bool NeedsProxyCredentials() const { return m_status == 407; }
    std::u16string GetProxyName() const;
    // Stored only while the proxy waits for credentials.
    void SetProxyCredentials(const std::u16string& userName, const std::u16string& password);
    void GetProxyCredentials(std::u16string& userName, std::u16string& password) const;
    // Sends the waiting HEAD request again, with the credentials and the proxy's scheme. False
    // when no request waits.
    bool Resume();

    uint32_t GetStatus() const { return m_status; }
    uint32_t GetError() const { return m_error; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetBytesSent() const { return m_sent; }
    uint32_t GetAuthScheme() const { return m_authScheme; }
    uint32_t GetResolveRetries() const { return m_resolveRetries; }
    const std::u16string& GetUrlPath() const { return m_urlPath; }

    // Ends the upload (a transfer under way is cancelled). Later calls do nothing.
    void CloseRequest();
    // CloseRequest, then waits until the upload has ended.
    void Stop();

    // A PEM file of CA certificates trusted besides the system's (a setting; empty: none).
    void SetTrustedCaFile(const std::string& path) { m_caFile = path; }

    // "<prefix>[/]v2/archive/<file name>": a "/" is put between unless the prefix ends in one.
    static std::u16string BuildUrlPath(const std::u16string& pathPrefix, const std::u16string& archivePath);

private:
    enum class Phase { Head, Post };

    // The transfer's thread: the transfer, then the done event.
    void Run();
    // HEAD (again after credentials), then POST, on one client.
    void Transfer();
    bool OnRequestError(uint32_t error);
    bool WaitForCredentials();
    void Fail(int code, uint32_t error);

    // The client of the transfer and the "https://host[:port]" it sends to, or null when the
    // server setting names no host and port.
    std::unique_ptr<os::HttpClient> MakeClient(std::string& origin) const;
    // The body of the POST: the archive in pieces of at most 1024 bytes, counted as they go.
    size_t ReadBody(char* buffer, size_t count);

    std::u16string m_archivePath;
    std::u16string m_server;
    std::u16string m_urlPath;
    std::string m_proxyUrl;
    std::string m_caFile;

    mutable std::mutex m_lock;  // guards the texts below, the resume flag and the closing
    std::condition_variable m_wake;
    std::u16string m_proxy;
    std::u16string m_userName;
    std::u16string m_password;
    bool m_resume = false;

    std::atomic<uint32_t> m_authScheme{kSchemeBasic};
    std::vector<uint8_t> m_data;
    std::atomic<uint32_t> m_size{0};
    std::atomic<uint32_t> m_sent{0};
    std::atomic<uint32_t> m_status{0};
    std::atomic<uint32_t> m_error{0};
    std::atomic<bool> m_closed{false};
    os::OwnedHandle m_done;
    std::atomic<uint32_t> m_resolveRetries{0};
    std::thread m_thread;
};

}  // namespace ZEL
