/*
 * Starts the Python test server as a child process, learns its listener ports from the first JSON
 * line it prints, and builds URLs for each listener. Every other call is a libcurl request to a
 * control path on the plain HTTP port: setting rules, clearing the server, reading its request
 * log, releasing held requests, and reading stats. Requests turns the log into ServerRequest
 * records, and RequestsFor, HeldCount and WaitForLog each fetch the whole log again. The
 * destructor stops the process.
 */
#include "support/TestServer.h"

#include <curl/curl.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace ZEL::test {

namespace {

// This is libcurl's write callback. Returning anything other than size * n would make curl abort
// the transfer.
size_t AppendToString(char* data, size_t size, size_t n, void* target)
{
    static_cast<std::string*>(target)->append(data, size * n);
    return size * n;
}

Json::Value ParseJson(const std::string& text, const char* what)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        throw std::runtime_error(std::string("bad ") + what + " JSON: " + errors);
    return value;
}

// Returns an empty string when the key is missing or holds no string, so absent log fields read as
// "".
std::string Text(const Json::Value& v, const char* key)
{
    const Json::Value& x = v[key];
    return x.isString() ? x.asString() : std::string();
}

// The log carries bodies as text whose characters are the bytes (0-255); JSON gives them back
// as UTF-8.
std::string BytesOf(const std::string& utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // A lead byte of 0xC0 or above is combined with the next byte. For example, the byte 0xE9
        // arrives as C3 A9 and becomes (0x03 << 6) | 0x29 = 0xE9. A lead byte in the last position
        // is copied unchanged.
        if (c >= 0xC0 && i + 1 < utf8.size()) {
            bytes.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(c));
        }
    }
    return bytes;
}

}  // namespace

std::string TestServer::CertificateFolder()
{
    // Shared by the test processes of one build tree; the server creates it under a lock.
    return ZEL_TEST_CERT_FOLDER;
}

int TestServer::ClosedPort()
{
    // Bound but never listened on, and held while the process lives: a connection to it is
    // refused, and no other socket can take the port meanwhile. A port that was merely free a
    // moment ago can be taken by another test's server, which may answer, or accept and wait.
    static const int port = [] {
        // SOCK_CLOEXEC keeps the held socket from being inherited by programs this process starts.
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port asks the kernel for any free port, and getsockname then reports which
        // one was bound.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("no loopback port to hold closed");
        }
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

std::string TestServer::CaFile()
{
    return CertificateFolder() + "/ca.pem";
}
std::string TestServer::WrongCaFile()
{
    return CertificateFolder() + "/wrong-ca.pem";
}

TestServer::TestServer(const std::string& root)
{
    // Debian's interpreter without site packages: the server needs the standard library only,
    // and a version-manager shim in the PATH would add a second to every start.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    if (!StartServerProcess({python, "-S", ZEL_TEST_SERVER_SCRIPT, "--root", root, "--certs", CertificateFolder()},
                            m_process))
        throw std::runtime_error("cannot start the test server");

    // The server prints one JSON line with its ports once it listens.
    const std::string& line = m_process.firstLine;
    Json::Value ports;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The process is stopped here because the destructor does not run when the constructor throws.
    if (line.empty() || !reader->parse(line.data(), line.data() + line.size(), &ports, &errors)) {
        StopServerProcess(m_process);
        throw std::runtime_error("the test server did not start: " + line);
    }
    // A port missing from the line reads as 0.
    m_http = ports["http"].asInt();
    m_http2 = ports["http2"].asInt();
    m_https = ports["https"].asInt();
    m_httpsBad = ports["https_bad"].asInt();
    m_httpsExpired = ports["https_expired"].asInt();
    m_httpsOther = ports["https_other"].asInt();
}

TestServer::~TestServer()
{
    StopServerProcess(m_process);  // the server ends when its input closes
}

std::string TestServer::HttpUrl(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_http) + path;
}

std::string TestServer::Http2Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_http2) + path;
}

// The host can be chosen, so a test can reach the same listener under a name other than localhost.
std::string TestServer::HttpsUrl(const std::string& path, const std::string& host) const
{
    return "https://" + host + ":" + std::to_string(m_https) + path;
}

std::string TestServer::HttpsBadUrl(const std::string& path) const
{
    return "https://localhost:" + std::to_string(m_httpsBad) + path;
}

std::string TestServer::HttpsExpiredUrl(const std::string& path) const
{
    return "https://localhost:" + std::to_string(m_httpsExpired) + path;
}

std::string TestServer::HttpsOtherHostUrl(const std::string& path) const
{
    return "https://localhost:" + std::to_string(m_httpsOther) + path;
}

// Sends a GET when the body is empty and a POST otherwise. It bypasses any proxy from the
// environment and throws unless the transfer succeeded with status 200.
std::string TestServer::Control(const std::string& path, const std::string& body) const
{
    CURL* h = curl_easy_init();
    std::string url = HttpUrl(path);
    std::string reply;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    if (!body.empty()) {
        // curl does not copy POSTFIELDS, so `body` must outlive curl_easy_perform, which it does
        // here. The explicit size lets the body contain NUL bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    }
    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK || status != 200)
        throw std::runtime_error("test server control request failed: " + path);
    return reply;
}

void TestServer::SetRule(const std::string& path, const std::string& ruleJson)
{
    Json::Value rule;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The rule is parsed here so that malformed rule JSON fails in the test, with the parser's
    // message, before anything is sent.
    if (!reader->parse(ruleJson.data(), ruleJson.data() + ruleJson.size(), &rule, &errors))
        throw std::runtime_error("bad rule JSON: " + errors);
    Json::Value request;
    request["path"] = path;
    request["rule"] = rule;
    Json::StreamWriterBuilder writer;
    Control("/_ctl/rule", Json::writeString(writer, request));
}

void TestServer::Clear()
{
    Control("/_ctl/clear", "{}");
}

std::vector<ServerRequest> TestServer::Requests() const
{
    const Json::Value log = ParseJson(Control("/_ctl/log", ""), "log");
    std::vector<ServerRequest> result;
    for (const Json::Value& e : log) {
        ServerRequest r;
        r.method = Text(e, "method");
        r.path = Text(e, "path");
        r.rawPath = Text(e, "raw_path");
        r.query = Text(e, "query");
        r.listener = Text(e, "listener");
        r.range = Text(e, "range");
        // hasCookie tells an absent cookie header apart from an empty one, which both give an
        // empty `cookie`.
        r.hasCookie = e["cookie"].isString();
        r.cookie = Text(e, "cookie");
        r.userAgent = Text(e, "user_agent");
        r.host = Text(e, "host");
        r.proxyAuthorization = Text(e, "proxy_authorization");
        for (const std::string& name : e["headers"].getMemberNames())
            r.headers[name] = e["headers"][name].asString();
        r.body = BytesOf(Text(e, "body"));
        r.attempt = e["attempt"].asInt();
        r.inflight = e["inflight"].asInt();
        // status is 0 whenever the entry holds no integer. held is true only for a boolean true.
        r.status = e["status"].isInt() ? e["status"].asInt() : 0;
        r.held = e["held"].isBool() && e["held"].asBool();
        r.connection = e["connection"].asInt();
        result.push_back(std::move(r));
    }
    return result;
}

int TestServer::Release(const std::string& path, int count)
{
    Json::Value request(Json::objectValue);
    // An empty path or a negative count leaves that field out of the request entirely.
    if (!path.empty())
        request["path"] = path;
    if (count >= 0)
        request["count"] = count;
    Json::StreamWriterBuilder writer;
    // Returns the server's "released" count.
    return ParseJson(Control("/_ctl/release", Json::writeString(writer, request)), "release")["released"].asInt();
}

bool TestServer::WaitForLog(const std::function<bool(const std::vector<ServerRequest>&)>& condition,
                            double seconds) const
{
    // The condition is checked at least once, even when seconds is 0. After that it is polled
    // every 10 ms until the deadline passes, and each poll fetches the full log.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (condition(Requests()))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int TestServer::MaxHeld() const
{
    return ParseJson(Control("/_ctl/stats", ""), "stats")["max_held"].asInt();
}

int TestServer::HeldCount(const std::string& path) const
{
    // An empty path counts held requests across all paths. Matching uses the decoded path, not
    // rawPath.
    int n = 0;
    for (const ServerRequest& r : Requests())
        if (r.held && (path.empty() || r.path == path))
            ++n;
    return n;
}

std::vector<ServerRequest> TestServer::RequestsFor(const std::string& path) const
{
    std::vector<ServerRequest> result;
    for (auto& r : Requests())
        if (r.path == path)
            result.push_back(r);
    return result;
}

// Counts distinct connection ids. For example, requests on connections 1, 1 and 2 give 2.
size_t CountConnections(const std::vector<ServerRequest>& requests)
{
    std::set<int> connections;
    for (const ServerRequest& request : requests)
        connections.insert(request.connection);
    return connections.size();
}

}  // namespace ZEL::test
