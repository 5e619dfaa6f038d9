#pragma once
// A loopback HTTP(S) server for one test: starts zel_test_server.py as a child process,
// scripts its behaviour per path and reads back the log of the requests it received.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace ZEL::test {

// One request as the server saw it.
struct ServerRequest {
    std::string method;
    std::string path;     // decoded path, without the query
    std::string rawPath;  // path as sent, still percent-encoded
    std::string query;
    std::string listener;  // "http", "http2", "https", "https_bad", "https_expired" or "https_other"
    std::string range;     // Range header, empty when none
    std::string cookie;    // Cookie header, empty when none
    bool hasCookie = false;
    std::string userAgent;
    std::string host;
    std::string proxyAuthorization;              // Proxy-Authorization header (CONNECT), empty when none
    std::map<std::string, std::string> headers;  // every request header, by name as sent
    std::string body;                            // request body (POST)
    int attempt = 0;                             // 1 for the first request of this path, 2 for the next, ...
    int status = 0;                              // status the server answered with (0: reset, or not answered yet)
    int inflight = 0;                            // requests being answered when this one arrived, itself included
    bool held = false;                           // waiting under a "hold" rule for Release
    int connection = 0;                          // the connection it came on: 1, 2, ... in order of acceptance
};

// How many connections these requests came on (a client that keeps its connections alive
// sends many requests on few).
size_t CountConnections(const std::vector<ServerRequest>& requests);

class TestServer {
public:
    // Serves the files of root; the folder must exist for as long as the server runs.
    explicit TestServer(const std::string& root);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int HttpPort() const { return m_http; }
    int Http2Port() const { return m_http2; }
    int HttpsPort() const { return m_https; }
    int HttpsBadPort() const { return m_httpsBad; }
    int HttpsExpiredPort() const { return m_httpsExpired; }
    int HttpsOtherHostPort() const { return m_httpsOther; }

    // Base addresses without a trailing "/"; host defaults to the loopback address for
    // plain HTTP and to "localhost" (a name the certificates carry) for TLS.
    std::string HttpUrl(const std::string& path = "") const;
    std::string Http2Url(const std::string& path = "") const;
    std::string HttpsUrl(const std::string& path = "", const std::string& host = "localhost") const;
    std::string HttpsBadUrl(const std::string& path = "") const;
    // TLS whose certificate, from the test CA and for the right names, has expired.
    std::string HttpsExpiredUrl(const std::string& path = "") const;
    // TLS whose certificate, from the test CA and valid, names another host only.
    std::string HttpsOtherHostUrl(const std::string& path = "") const;

    // Scripts the answers for a path (decoded, without query) with a JSON rule object; see
    // tests/support/README.md. Placeholders {http}, {http2}, {https}, {https_bad} in a
    // "redirect" become the listeners' ports.
    void SetRule(const std::string& path, const std::string& ruleJson);
    // Drops every rule, the attempt counters and the request log.
    void Clear();
    std::vector<ServerRequest> Requests() const;
    std::vector<ServerRequest> RequestsFor(const std::string& path) const;
    // Lets requests held by a "hold" rule go on, oldest first: those of the path (every path
    // when empty), at most count of them (all when negative). Returns how many.
    int Release(const std::string& path = "", int count = -1);
    // Reads the request log until the condition holds on it (true) or the seconds pass (false).
    bool WaitForLog(const std::function<bool(const std::vector<ServerRequest>&)>& condition, double seconds = 60) const;
    // The number of requests held right now (of a path, or of all paths when empty).
    int HeldCount(const std::string& path = "") const;
    // The most requests held at one time since the server started or was cleared: with every
    // request held and released one at a time, the most a client ran at once.
    int MaxHeld() const;

    // The test CA (trusted by the tests) and the CA of the "https_bad" listener; both are
    // generated once per build tree (renewed daily).
    static std::string CaFile();
    static std::string WrongCaFile();
    static std::string CertificateFolder();

    // A loopback port on which nothing listens and nothing will while this process lives (the
    // same port at every call).
    static int ClosedPort();

private:
    std::string Control(const std::string& path, const std::string& body) const;

    ServerProcess m_process;
    int m_http = 0;
    int m_http2 = 0;
    int m_https = 0;
    int m_httpsBad = 0;
    int m_httpsExpired = 0;
    int m_httpsOther = 0;
};

}  // namespace ZEL::test
