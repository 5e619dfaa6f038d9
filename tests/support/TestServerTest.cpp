// The loopback server's own behaviour, checked with plain libcurl so that the downloader
// tests can rely on it.
#include "support/TempFolder.h"
#include "support/TestServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ZEL::test {
namespace {

// What one libcurl transfer ended with: the curl result code, the HTTP status (0 when no response
// arrived) and the body received.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and reports the
// whole chunk as taken, since reporting less would abort the transfer.
size_t Append(char* data, size_t size, size_t n, void* target)
{
    static_cast<std::string*>(target)->append(data, size * n);
    return size * n;
}

// Each call uses a fresh handle and so a connection of its own. Proxies are bypassed and the
// cookie "session=abc" is always sent; range, CA file and resolve list apply only when given.
Reply Fetch(const std::string& url, const std::string& range = "", const std::string& ca = "",
            curl_slist* resolve = nullptr, bool follow = false)
{
    Reply r;
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_COOKIE, "session=abc");
    if (!range.empty())
        curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
    if (!ca.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    if (resolve)
        curl_easy_setopt(h, CURLOPT_RESOLVE, resolve);
    r.code = curl_easy_perform(h);
    // The status is read even after a failed transfer; it stays 0 when no response was read.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(h);
    return r;
}

class TestServerTest : public ::testing::Test {
protected:
    TempFolder root;
    // 5000 bytes, so the range "4990-" asks for the last 10 bytes and "5000-" starts one past the
    // last index.
    std::string content = PatternBytes(5000);
    void SetUp() override { root.Write("dir/file.bin", content); }
};

TEST_F(TestServerTest, ServesFilesAndRanges)
{
    TestServer server(root.Path().string());
    Reply whole = Fetch(server.HttpUrl("/dir/file.bin"));
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, content);

    // libcurl sends this as "bytes=4990-", which the log shows on the second request.
    Reply part = Fetch(server.HttpUrl("/dir/file.bin"), "4990-");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, content.substr(4990));

    // No byte 5000 exists (the last one is 4999), so the range cannot be satisfied and the answer
    // is 416.
    EXPECT_EQ(Fetch(server.HttpUrl("/dir/file.bin"), "5000-").status, 416);
    EXPECT_EQ(Fetch(server.HttpUrl("/missing")).status, 404);
    // A path reaching above the served root gets 404, the same as a missing file.
    EXPECT_EQ(Fetch(server.HttpUrl("/../etc/passwd")).status, 404);

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[1].range, "bytes=4990-");
    EXPECT_EQ(log[0].cookie, "session=abc");
    // Attempts count per path: the first two requests are both for /dir/file.bin, so they are
    // attempts 1 and 2.
    EXPECT_EQ(log[0].attempt, 1);
    EXPECT_EQ(log[1].attempt, 2);
}

TEST_F(TestServerTest, NamesTheConnectionOfEachRequest)
{
    TestServer server(root.Path().string());
    // Two clients of their own: two connections.
    Fetch(server.HttpUrl("/dir/file.bin"));
    Fetch(server.HttpUrl("/dir/file.bin"));
    // One client that keeps its connection: three requests on one more.
    CURL* h = curl_easy_init();
    std::string body;
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    for (const char* range : {"0-9", "10-19", "20-29"}) {
        curl_easy_setopt(h, CURLOPT_URL, server.HttpUrl("/dir/file.bin").c_str());
        curl_easy_setopt(h, CURLOPT_RANGE, range);
        EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
    }
    curl_easy_cleanup(h);
    EXPECT_EQ(body, content.substr(0, 30));

    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 5u);
    // Requests from separate handles come on different connections, while the reused handle's
    // three share one: 3 in all.
    EXPECT_NE(log[0].connection, log[1].connection);
    EXPECT_EQ(log[2].connection, log[3].connection);
    EXPECT_EQ(log[3].connection, log[4].connection);
    EXPECT_EQ(CountConnections(log), 3u);
}

TEST_F(TestServerTest, ScriptsFailuresPerAttempt)
{
    TestServer server(root.Path().string());
    // The first attempt is cut after 100 bytes, the second gets a 503 with an empty body and the
    // third is reset after 10 bytes. The fourth has no entry and gets the whole file.
    server.SetRule("/dir/file.bin",
                   R"({"attempts": [{"cut_after": 100}, {"status": 503, "empty_error": true},
                                    {"reset_after": 10}]})");
    // A body shorter than the announced length ends as a partial file.
    EXPECT_EQ(Fetch(server.HttpUrl("/dir/file.bin")).code, CURLE_PARTIAL_FILE);
    Reply unavailable = Fetch(server.HttpUrl("/dir/file.bin"));
    EXPECT_EQ(unavailable.status, 503);
    EXPECT_TRUE(unavailable.body.empty());
    // Only failure is checked for a reset, not a particular error code.
    EXPECT_NE(Fetch(server.HttpUrl("/dir/file.bin")).code, CURLE_OK);
    EXPECT_EQ(Fetch(server.HttpUrl("/dir/file.bin")).body, content);
}

TEST_F(TestServerTest, RedirectsToAnotherPortWithoutLengthBody)
{
    TestServer server(root.Path().string());
    // {http2} becomes the second listener's port, so the redirect crosses listeners; follow=true
    // makes libcurl go there.
    server.SetRule("/start", R"({"redirect": "http://127.0.0.1:{http2}/dir/file.bin"})");
    server.SetRule("/dir/file.bin", R"({"no_length": true})");
    Reply r = Fetch(server.HttpUrl("/start"), "", "", nullptr, true);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, content);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    // The redirected request is logged on the "http2" listener.
    EXPECT_EQ(log[1].listener, "http2");
}

TEST_F(TestServerTest, TlsWithTestCaAndHostsOverride)
{
    TestServer server(root.Path().string());
    EXPECT_EQ(Fetch(server.HttpsUrl("/dir/file.bin"), "", TestServer::CaFile()).body, content);
    // This listener's certificate comes from another CA, so verifying with the test CA fails.
    EXPECT_EQ(Fetch(server.HttpsBadUrl("/dir/file.bin"), "", TestServer::CaFile()).code,
              CURLE_PEER_FAILED_VERIFICATION);
    // The test CA's own certificates that a verifying client refuses: expired, another host's.
    EXPECT_EQ(Fetch(server.HttpsExpiredUrl("/dir/file.bin"), "", TestServer::CaFile()).code,
              CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(Fetch(server.HttpsOtherHostUrl("/dir/file.bin"), "", TestServer::CaFile()).code,
              CURLE_PEER_FAILED_VERIFICATION);

    // A CURLOPT_RESOLVE entry "name:port:address" maps patch.test at the HTTPS port to loopback
    // without DNS. The test expects the certificate to be accepted for that name.
    std::string entry = "patch.test:" + std::to_string(server.HttpsPort()) + ":127.0.0.1";
    curl_slist* resolve = curl_slist_append(nullptr, entry.c_str());
    Reply named = Fetch(server.HttpsUrl("/dir/file.bin", "patch.test"), "", TestServer::CaFile(), resolve);
    // The list is freed only after Fetch, once libcurl has finished using it.
    curl_slist_free_all(resolve);
    EXPECT_EQ(named.body, content);
    // The Host header carries the name and the port exactly as requested.
    EXPECT_EQ(server.Requests().back().host, "patch.test:" + std::to_string(server.HttpsPort()));
}

// Tests that want a refused connection use the closed port while other tests' servers take
// loopback ports of their own: no server may get it meanwhile.
TEST(ClosedPortTest, NoServerCanTakeItAndAConnectionIsRefused)
{
    const int port = TestServer::ClosedPort();
    ASSERT_GT(port, 0);
    // Each call must return the same port.
    EXPECT_EQ(port, TestServer::ClosedPort());
    const int other = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    const int on = 1;
    ::setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // as a server sets it
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Binding must fail even with SO_REUSEADDR, so no other server in this process can take the
    // port.
    EXPECT_NE(0, ::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ::close(other);
    // Nothing listens there, so the connection is refused rather than timing out.
    EXPECT_EQ(CURLE_COULDNT_CONNECT, Fetch("http://127.0.0.1:" + std::to_string(port) + "/").code);
}

}  // namespace
}  // namespace ZEL::test
