#pragma once
// The HTTPS client of the programs that send a report, a log or fetch one file (where the
// Windows programs use WinHTTP or WinINet): one request at a time on the caller's thread, with
// the TLS peer always verified (the system's authorities plus a CA file or certificates of the
// program's own, TlsTrust), plain http refused where HTTPS is required, the proxy the caller
// chose (ProxyChoice reads the environment's), and time limits. A client keeps its connection
// between requests, as a session does: a HEAD and the POST after it go on one connection, and a
// request whose reused connection died is sent again on a new one (its body from the start).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/http/CurlTransferSetup.h"
#include "os/http/TlsTrust.h"

namespace ZEL::os {

class HttpClient {
public:
    enum class Method { kGet, kHead, kPost, kPut };

    // Proxy authentication schemes, as bits of Result::proxySchemes.
    enum ProxyScheme : unsigned {
        kProxyBasic = 1,
        kProxyDigest = 2,
        kProxyNtlm = 4,
        kProxyNegotiate = 8,
    };

    // What went wrong with a transfer, for callers that tell the player in their own numbers.
    enum class Failure {
        kNone,
        kNameNotResolved,  // the server's or the proxy's name
        kCannotConnect,
        kTimedOut,       // the connect time or the stall time ran out
        kCancelled,      // the progress function asked to stop
        kBadAddress,     // a malformed address
        kRefusedScheme,  // a scheme the client may not use (plain http where HTTPS is required)
        kSecureChannel,  // the TLS handshake or the peer's certificate failed
        kOther,
    };

    struct Settings {
        std::string userAgent;
        HttpSchemes schemes = HttpSchemes::kHttpsOnly;
        // Redirects followed (0: none; an answer's redirect is then the answer).
        long maxRedirects = 0;
        // A connection that is not up within this time fails (0: libcurl's own limit).
        long connectSeconds = 0;
        // A transfer that moves less than a byte a second for this long fails (0: never).
        long stallSeconds = 0;
        // HTTP/1.1 only, as the Windows services of the era speak it.
        bool http11Only = false;
        // The proxy (empty: a direct connection, whatever the environment says) and the hosts
        // reached directly all the same.
        std::string proxy;
        std::string noProxy;
        TlsTrust trust;
    };

    // A request body: `size` bytes handed over by `read` piece by piece (it fills at most the
    // given count and returns how many it gave); `seek` goes back to a byte of it (false when it
    // cannot) when the request goes out a second time.
    struct Body {
        uint64_t size = 0;
        std::function<size_t(char* buffer, size_t count)> read;
        std::function<bool(uint64_t offset)> seek;
    };

    struct Request {
        Method method = Method::kGet;
        std::string url;
        std::vector<std::string> headers;  // "Name: value"; "Name:" drops a header of libcurl's own
        const Body* body = nullptr;        // for kPost and kPut
        // The answer's body, piece by piece; false ends the transfer (a write error). Without
        // it the body is dropped.
        std::function<bool(const char* data, size_t size)> onData;
        // Progress of the answer's body (total 0 while unknown); false cancels the transfer.
        std::function<bool(uint64_t total, uint64_t done)> onProgress;
        // Credentials for the proxy, with the scheme to use (one ProxyScheme); empty: none.
        std::string proxyUserName;
        std::string proxyPassword;
        unsigned proxyScheme = kProxyBasic;
    };

    struct Result {
        int code = 0;  // libcurl's result: 0 when the transfer completed
        Failure failure = Failure::kNone;
        std::string errorText;      // libcurl's words for the failure
        long status = 0;            // the server's HTTP status (0 without an answer)
        long proxyStatus = 0;       // the proxy's answer to the tunnel (407: it wants credentials)
        unsigned proxySchemes = 0;  // the ProxyScheme bits a proxy offered with its 407
        bool Completed() const { return code == 0; }
    };

    explicit HttpClient(Settings settings);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Runs one request to its end on the calling thread. A client runs one request at a time.
    Result Perform(const Request& request);

    const Settings& GetSettings() const { return m_settings; }

private:
    static size_t OnData(char* data, size_t size, size_t count, void* request);
    static size_t OnRead(char* buffer, size_t size, size_t count, void* request);
    static int OnSeek(void* request, int64_t offset, int origin);
    static int OnProgress(void* request, int64_t total, int64_t done, int64_t, int64_t);

    Settings m_settings;
    void* m_curl = nullptr;  // kept between requests: its connection goes on
};

}  // namespace ZEL::os
