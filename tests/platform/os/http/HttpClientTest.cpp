// The HTTPS client against the loopback server: which certificates and addresses it refuses
// before anything is sent (one table), the authorities a program carries, bodies both ways on
// one kept connection, a proxy that wants credentials, and the time limit and the cancel.
#include "os/http/HttpClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "support/CertificateBundle.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

namespace ZEL::os {
namespace {

using test::ServerRequest;
using test::TempFolder;
using test::TestServer;

class HttpClientTest : public testing::Test {
protected:
    HttpClientTest() : m_server(m_folder / "") { m_folder.Write("file.bin", m_content); }

    // A client that trusts the test CA besides the system's authorities.
    static HttpClient::Settings TestSettings(HttpSchemes schemes = HttpSchemes::kHttpsOnly)
    {
        HttpClient::Settings settings;
        settings.userAgent = "ZelTest/1.0";
        settings.schemes = schemes;
        settings.trust.AddCaFile(TestServer::CaFile());
        return settings;
    }

    // GET of the url; the body received goes into `body`.
    static HttpClient::Result Get(HttpClient& client, const std::string& url, std::string* body = nullptr)
    {
        HttpClient::Request request;
        request.url = url;
        request.onData = [body](const char* data, size_t size) {
            if (body != nullptr) {
                body->append(data, size);
            }
            return true;
        };
        return client.Perform(request);
    }

    TempFolder m_folder;
    TestServer m_server;
    const std::string m_content = test::PatternBytes(20000, 3);
};

// Every certificate a verifying client must refuse, and plain http where HTTPS is required:
// refused before a request reaches the server, with libcurl's number for it.
TEST_F(HttpClientTest, RefusesWhatIsNotVerifiedHttps)
{
    struct Row {
        const char* what;
        std::string url;
        HttpSchemes schemes;
        int code;
        HttpClient::Failure failure;
        bool reachesTheFile;
    };
    const Row rows[] = {
        {"trusted certificate", m_server.HttpsUrl("/file.bin"), HttpSchemes::kHttpsOnly, 0, HttpClient::Failure::kNone,
         true},
        {"expired certificate", m_server.HttpsExpiredUrl("/file.bin"), HttpSchemes::kHttpsOnly, 60,
         HttpClient::Failure::kSecureChannel, false},
        {"another host's certificate", m_server.HttpsOtherHostUrl("/file.bin"), HttpSchemes::kHttpsOnly, 60,
         HttpClient::Failure::kSecureChannel, false},
        {"untrusted authority", m_server.HttpsBadUrl("/file.bin"), HttpSchemes::kHttpsOnly, 60,
         HttpClient::Failure::kSecureChannel, false},
        {"plain http address", m_server.HttpUrl("/file.bin"), HttpSchemes::kHttpsOnly, 1,
         HttpClient::Failure::kRefusedScheme, false},
        {"redirect to plain http", m_server.HttpsUrl("/to-http"), HttpSchemes::kHttpsOnly, 1,
         HttpClient::Failure::kRefusedScheme, false},
        {"redirect to plain http where http is allowed", m_server.HttpsUrl("/to-http"), HttpSchemes::kHttpOrHttps, 1,
         HttpClient::Failure::kRefusedScheme, false},
        {"https server spoken to in plain http",
         "https://localhost:" + std::to_string(m_server.HttpPort()) + "/file.bin", HttpSchemes::kHttpsOnly, 35,
         HttpClient::Failure::kSecureChannel, false},
        {"plain http where http is allowed", m_server.HttpUrl("/file.bin"), HttpSchemes::kHttpOrHttps, 0,
         HttpClient::Failure::kNone, true},
        {"redirect from http up to https", m_server.HttpUrl("/to-https"), HttpSchemes::kHttpOrHttps, 0,
         HttpClient::Failure::kNone, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_server.Clear();
        m_server.SetRule("/to-http", R"({"redirect": "http://127.0.0.1:{http}/file.bin"})");
        m_server.SetRule("/to-https", R"({"redirect": "https://localhost:{https}/file.bin"})");
        HttpClient::Settings settings = TestSettings(row.schemes);
        settings.maxRedirects = 5;
        HttpClient client(settings);
        std::string body;
        const HttpClient::Result result = Get(client, row.url, &body);
        EXPECT_EQ(result.code, row.code) << result.errorText;
        EXPECT_EQ(result.failure, row.failure);
        EXPECT_EQ(result.Completed(), row.code == 0);
        if (row.reachesTheFile) {
            EXPECT_EQ(result.status, 200);
            EXPECT_TRUE(body == m_content) << body.size() << " bytes";
        } else {
            EXPECT_TRUE(body.empty());
            EXPECT_TRUE(m_server.RequestsFor("/file.bin").empty());
        }
    }
}

// The system's authorities alone do not know the test CA; a CA file or a bundle of the
// program's own adds it, and a file that cannot be read adds nothing.
TEST_F(HttpClientTest, TrustsTheSystemPlusWhatTheProgramNames)
{
    HttpClient systemOnly{HttpClient::Settings()};
    EXPECT_EQ(Get(systemOnly, m_server.HttpsUrl("/file.bin")).code, 60);

    HttpClient::Settings missingFile;
    missingFile.trust.AddCaFile(m_folder / "no-such-ca.pem");
    HttpClient withMissingFile(missingFile);
    EXPECT_EQ(Get(withMissingFile, m_server.HttpsUrl("/file.bin")).code, 60);

    HttpClient::Settings bundled;
    std::string error;
    ASSERT_TRUE(
        bundled.trust.AddCertificateBundle(test::MakeCertificateBundle(m_folder, TestServer::CaFile(), "ca"), error))
        << error;
    EXPECT_EQ(bundled.trust.BundleCertificateCount(), 1u);
    HttpClient withBundle(bundled);
    std::string body;
    EXPECT_EQ(Get(withBundle, m_server.HttpsUrl("/file.bin"), &body).code, 0);
    EXPECT_TRUE(body == m_content) << body.size() << " bytes";
    EXPECT_EQ(m_server.RequestsFor("/file.bin").size(), 1u);

    TlsTrust empty;
    EXPECT_TRUE(empty.AddCertificateBundle(test::MakeCertificateBundle(m_folder, "", "empty"), error));
    EXPECT_EQ(empty.BundleCertificateCount(), 0u);
    EXPECT_FALSE(empty.AddCertificateBundle("no bundle", error));
    EXPECT_FALSE(error.empty());
}

// A HEAD, a POST and a PUT go on the one connection the client keeps; bodies arrive whole, and
// a POST whose kept connection dies under it goes again on a new one from its first byte.
TEST_F(HttpClientTest, BodiesGoOutOnTheKeptConnection)
{
    m_server.SetRule("/up", R"({"status": 201, "body": "", "attempts": [{}, {"reset_before_headers": true}]})");
    const std::string sent = test::PatternBytes(70000, 9);
    uint64_t position = 0;
    HttpClient::Body body;
    body.size = sent.size();
    body.read = [&](char* buffer, size_t count) {
        const size_t piece = std::min<size_t>(count, sent.size() - position);
        sent.copy(buffer, piece, position);
        position += piece;
        return piece;
    };
    body.seek = [&](uint64_t offset) {
        position = offset;
        return true;
    };
    HttpClient client(TestSettings());
    HttpClient::Request request;
    request.url = m_server.HttpsUrl("/up");
    request.method = HttpClient::Method::kHead;
    EXPECT_TRUE(client.Perform(request).Completed());
    request.method = HttpClient::Method::kPost;
    request.headers = {"Content-Type: application/zip", "Expect:"};
    request.body = &body;
    const HttpClient::Result posted = client.Perform(request);
    EXPECT_TRUE(posted.Completed()) << posted.errorText;
    EXPECT_EQ(posted.status, 201);
    position = 0;
    request.method = HttpClient::Method::kPut;
    EXPECT_EQ(client.Perform(request).status, 201);

    const std::vector<ServerRequest> requests = m_server.RequestsFor("/up");
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].status, 0);  // the reset
    EXPECT_EQ(requests[1].connection, requests[0].connection);
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, sent);
    EXPECT_EQ(requests[2].headers.at("Content-Type"), "application/zip");
    EXPECT_EQ(requests[3].method, "PUT");
    EXPECT_EQ(requests[3].body, sent);
    EXPECT_EQ(requests[3].connection, requests[2].connection);
    EXPECT_EQ(requests[3].userAgent, "ZelTest/1.0");
}

// A proxy that wants credentials answers the tunnel with 407 and the schemes it takes; with
// them the request goes through the tunnel.
TEST_F(HttpClientTest, ProxyCredentialsForTheTunnel)
{
    m_server.SetRule("CONNECT", R"({"proxy_credentials": "player:secret"})");
    HttpClient::Settings settings = TestSettings();
    settings.proxy = m_server.HttpUrl();
    HttpClient client(settings);
    HttpClient::Request request;
    request.url = m_server.HttpsUrl("/file.bin");
    const HttpClient::Result refused = client.Perform(request);
    EXPECT_FALSE(refused.Completed());
    EXPECT_EQ(refused.proxyStatus, 407);
    EXPECT_EQ(refused.proxySchemes, static_cast<unsigned>(HttpClient::kProxyBasic));

    request.proxyUserName = "player";
    request.proxyPassword = "secret";
    const HttpClient::Result passed = client.Perform(request);
    EXPECT_TRUE(passed.Completed()) << passed.errorText;
    EXPECT_EQ(passed.status, 200);
    const std::vector<ServerRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_EQ(requests[0].status, 407);
    EXPECT_EQ(requests[1].proxyAuthorization, "Basic cGxheWVyOnNlY3JldA==");
    EXPECT_EQ(requests[2].path, "/file.bin");
}

// A server that stops sending ends the transfer once the stall time is over; the progress
// function ends it at once.
TEST_F(HttpClientTest, StallTimeAndCancel)
{
    m_server.SetRule("/stalled.bin", R"({"file": "/file.bin", "stall_after": 0, "stall": 60})");
    m_server.SetRule("/file.bin", R"({"stall_after": 1000, "stall": 60})");
    HttpClient::Settings settings = TestSettings();
    settings.stallSeconds = 1;
    HttpClient client(settings);
    const auto start = std::chrono::steady_clock::now();
    const HttpClient::Result stalled = Get(client, m_server.HttpsUrl("/stalled.bin"));
    EXPECT_EQ(stalled.failure, HttpClient::Failure::kTimedOut);
    EXPECT_EQ(stalled.code, 28);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    HttpClient::Request request;
    request.url = m_server.HttpsUrl("/file.bin");
    request.onProgress = [](uint64_t, uint64_t done) { return done == 0; };
    const HttpClient::Result cancelled = client.Perform(request);
    EXPECT_EQ(cancelled.failure, HttpClient::Failure::kCancelled);
    EXPECT_EQ(cancelled.code, 42);
}

}  // namespace
}  // namespace ZEL::os
