#pragma once
// The installer's result report and log upload. When the window process ends it tells the report
// server how the installation went (one GET whose query carries the result fields) and, after a
// failure, uploads its log file (a PUT) under a name that carries the application, the error
// location, the version and the time, with a short MD5 check value of that name and a key shared
// with the log server. Both requests run on a thread of their own while the caller waits.
//
// The requests go out through the platform's HTTPS client: TLS peers are verified against the
// system's authorities plus the certificates of two bundles built into the program as resources
// (DER PKCS#7, certificates only): 102 the roots, 103 the intermediates. A request that fails is
// not repeated in a weaker form: no retry without verification and none over plain HTTP, so the
// report never leaves in the clear unless the configured address says http://. The proxy is the
// environment's (http_proxy, https_proxy, no_proxy), read when the requests are prepared.
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/http/HttpClient.h"
#include "os/http/TlsTrust.h"

namespace ZEL {

class VeskInstallLogSender {
public:
    using ResultFields = std::vector<std::pair<std::string, std::string>>;

    // The resources of the two certificate bundles.
    static constexpr uint32_t kRootCertificatesResource = 102;
    static constexpr uint32_t kIntermediateCertificatesResource = 103;
    // The key mixed into the upload name's check value unless [Installer] LogUploadKey names
    // another. It is no secret (every copy of the installer carries it): it only lets the log
    // server drop names that were not made by an installer.
    static constexpr const char* kDefaultUploadKey = "vK7mQ2zR";
    // A connection that is not up within this time, or a transfer slower than one byte a
    // second for this long, fails: the installer's exit never hangs on a stalled server.
    static constexpr long kConnectTimeoutSeconds = 30;
    static constexpr long kStallSeconds = 60;

    VeskInstallLogSender();
    ~VeskInstallLogSender();
    VeskInstallLogSender(const VeskInstallLogSender&) = delete;
    VeskInstallLogSender& operator=(const VeskInstallLogSender&) = delete;

    // Keeps name and version and loads both bundles; true only when both loaded.
    bool Initialize(const std::string& applicationName, const std::string& applicationVersion, uint32_t rootResource,
                    uint32_t intermediateResource);
    // Prepares the requests and starts the thread. An empty result URL skips the report, an
    // empty log URL the upload (the path is then not used). False, with nothing sent, when the
    // log cannot be opened or measured or the thread cannot start.
    bool Send(const std::string& resultUrl, const ResultFields& fields, const std::string& logUrl,
              const std::u16string& logPath);
    // Waits for the thread: true when every request made was delivered (true at once when no
    // thread runs).
    bool Wait();
    // Waits for the thread, closes the log and forgets the bundles.
    void Stop();

    // The key of the upload name's check value (kDefaultUploadKey until set).
    void SetUploadKey(const std::string& key) { m_uploadKey = key; }
    // The two time limits above, shorter in tests.
    void SetTimeouts(long connectSeconds, long stallSeconds);
    // The time in the upload name, seconds since 1970 (tests fix it); null: the clock.
    void SetClock(int64_t (*clock)()) { m_clock = clock; }
    // The file whose resources hold the bundles, for every sender of this process; empty (the
    // default): the running program. Tests name a file of their own.
    static void SetResourceFile(const std::string& path);

    // "<url>?<name>=<value>&..." with names and values URL-encoded; "<url>?" without fields.
    static std::string BuildResultUrl(const std::string& url, const ResultFields& fields);
    // "<url>/<name>_<first 6 hex digits of MD5(name + key)><extension>", name being
    // "<application>_<error location>_<encoded version>_<time>"; the extension is the log file
    // name's from its last "." (".log" when it has none).
    std::string BuildLogUploadPath(const std::string& url, const std::u16string& logPath) const;

private:
    // Adds the bundle of the resource to the trusted certificates; the number of certificates
    // it carries, or -1 (logged) when it cannot be loaded.
    long LoadCertificateBundle(uint32_t id);
    bool LoadResourceData(uint32_t id, std::string& data);
    void ThreadProc();
    bool SendResult();
    bool SendLogs();
    // A client for one request to `url`: the bundles' trust, the time limits, the proxy.
    os::HttpClient::Settings ClientSettings(const std::string& proxy) const;
    // What the log says of the bundles as a secure connection is set up with them.
    void LogCertificatesInUse(const std::string& url) const;
    size_t ReadLogData(char* buffer, size_t count);
    bool SeekLogData(uint64_t offset);

    std::string m_applicationName;
    std::string m_applicationVersion;
    os::TlsTrust m_trust;
    long m_rootCertificates = -1;
    long m_intermediateCertificates = -1;
    std::string m_resultUrl;
    std::string m_resultProxy;
    std::string m_logUploadUrl;
    std::string m_logProxy;
    std::FILE* m_logFile = nullptr;
    uint32_t m_logSize = 0;
    uint32_t m_bytesSent = 0;
    std::thread m_thread;
    bool m_success = true;
    std::string m_uploadKey = kDefaultUploadKey;
    long m_connectTimeoutSeconds = kConnectTimeoutSeconds;
    long m_stallSeconds = kStallSeconds;
    int64_t (*m_clock)() = nullptr;
};

}  // namespace ZEL
