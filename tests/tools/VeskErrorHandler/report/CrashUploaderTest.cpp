#include "VeskErrorHandler/report/CrashUploader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "VeskErrorHandler/core/PropertyMap.h"
#include "VeskErrorHandler/report/CrashReportBuilder.h"
#include "support/TestServer.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/ReporterTest.h"

namespace ZEL {
namespace {

using test::ServerRequest;
using test::TempFolder;
using test::TestServer;

// Waits (bounded) until the condition holds.
template <class Condition>
bool WaitUntil(Condition condition, double seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class CrashUploaderTest : public test::ReporterTest {
protected:
    CrashUploaderTest() : m_server(m_folder / "") {}

    std::u16string Server() const { return ToWide("localhost:" + std::to_string(m_server.HttpsPort())); }

    // Uploads the archive (direct, or through the environment's proxy) and waits for the end.
    void UploadAndWait(CrashUploader& uploader, const std::string& archive, const std::u16string& prefix = u"/",
                       bool detectProxy = false)
    {
        uploader.SetTrustedCaFile(TestServer::CaFile());
        ASSERT_TRUE(uploader.Upload(ToWide(archive), Server(), prefix, detectProxy, nullptr, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !uploader.IsRunning(); }));
    }

    std::vector<ServerRequest> Uploads(const std::string& path)
    {
        std::vector<ServerRequest> result;
        for (const ServerRequest& r : m_server.Requests()) {
            if (r.path == path || r.method == "CONNECT") {
                result.push_back(r);
            }
        }
        return result;
    }

    TestServer m_server;
};

TEST(CrashUploaderPathTest, PathFromPrefixAndFileName)
{
    struct Row {
        std::u16string prefix;
        std::u16string archive;
        std::u16string path;
    };
    const Row rows[] = {
        {u"/", u"/home/p/VESK/report.zip", u"/v2/archive/report.zip"},
        {u"crash", u"/home/p/VESK/report.zip", u"crash/v2/archive/report.zip"},
        {u"/crash/", u"report.zip", u"/crash/v2/archive/report.zip"},
        {u"", u"a/b.zip", u"/v2/archive/b.zip"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CrashUploader::BuildUrlPath(row.prefix, row.archive), row.path);
    }
}

// HEAD first, then the POST of every byte; 201 is the service's acceptance.
TEST_F(CrashUploaderTest, HeadThenPostOfTheWholeArchive)
{
    const std::string body = test::PatternBytes(70000, 21);
    const std::string archive = m_folder.Write("out/Live_Vesk%5fClient_id_tag.zip", body);
    // The server's rules and log name paths decoded.
    m_server.SetRule("/crash/v2/archive/Live_Vesk_Client_id_tag.zip", R"({"status": 201, "body": ""})");
    CrashUploader uploader;
    UploadAndWait(uploader, archive, u"crash");
    EXPECT_EQ(uploader.GetError(), 0u);
    EXPECT_EQ(uploader.GetStatus(), 201u);
    EXPECT_EQ(uploader.GetSize(), body.size());
    EXPECT_EQ(uploader.GetBytesSent(), body.size());
    EXPECT_EQ(uploader.GetProxyName(), u"");

    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "POST");
    for (const ServerRequest& r : requests) {
        EXPECT_EQ(r.listener, "https");
        EXPECT_EQ(r.rawPath, "/crash/v2/archive/Live_Vesk%5fClient_id_tag.zip");
        EXPECT_EQ(r.userAgent, "MorvaHTTP/1.0");
    }
    EXPECT_EQ(requests[1].headers.at("Content-Type"), "application/zip");
    EXPECT_EQ(requests[1].headers.at("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(requests[1].body, body);
    EXPECT_TRUE(Counters().empty());
}

TEST_F(CrashUploaderTest, RefusalAndEmptyArchive)
{
    m_server.SetRule("/v2/archive/refused.zip", R"({"status": 500})");
    CrashUploader refused;
    UploadAndWait(refused, m_folder.Write("refused.zip", "data"));
    EXPECT_EQ(refused.GetStatus(), 500u);
    EXPECT_EQ(refused.GetError(), 0u);

    m_server.SetRule("/v2/archive/empty.zip", R"({"status": 201, "body": ""})");
    CrashUploader empty;
    UploadAndWait(empty, m_folder.Write("empty.zip", ""));
    EXPECT_EQ(empty.GetStatus(), 201u);
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_EQ(empty.GetBytesSent(), 0u);
    const auto posts = m_server.RequestsFor("/v2/archive/empty.zip");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].method, "POST");
    EXPECT_EQ(posts[1].headers.at("Content-Length"), "0");
    EXPECT_TRUE(Counters().empty());
}

// The connection the HEAD used dies under the POST: the POST goes again on a new one and its
// body starts again at byte 0, so every byte is counted once.
TEST_F(CrashUploaderTest, ResetDuringThePostIsAnsweredByAResendFromByteZero)
{
    const std::string body = test::PatternBytes(50000, 5);
    m_server.SetRule("/v2/archive/reset.zip",
                     R"({"status": 201, "body": "", "attempts": [{"status": 404}, {"reset_before_headers": true}]})");
    CrashUploader uploader;
    UploadAndWait(uploader, m_folder.Write("reset.zip", body));
    EXPECT_EQ(uploader.GetError(), 0u);
    EXPECT_EQ(uploader.GetStatus(), 201u);
    EXPECT_EQ(uploader.GetBytesSent(), body.size());
    const auto requests = m_server.RequestsFor("/v2/archive/reset.zip");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].status, 0);
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, body);
}

TEST_F(CrashUploaderTest, TransferErrors)
{
    const std::string archive = m_folder.Write("e.zip", "data");
    {
        // The server's certificate is not from a trusted authority: nothing is sent.
        CrashUploader uploader;
        uploader.SetTrustedCaFile(TestServer::CaFile());
        ASSERT_TRUE(uploader.Upload(ToWide(archive), ToWide("localhost:" + std::to_string(m_server.HttpsBadPort())),
                                    u"/", false, nullptr, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !uploader.IsRunning(); }));
        EXPECT_EQ(uploader.GetError(), CrashUploader::kSecureFailure);
        EXPECT_EQ(uploader.GetStatus(), 0u);
    }
    {
        // A name that cannot be resolved (its first label is longer than a name may hold) is
        // tried five times in all.
        CrashUploader uploader;
        ASSERT_TRUE(
            uploader.Upload(ToWide(archive), ToWide(std::string(64, 'a') + ".test"), u"/", false, nullptr, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !uploader.IsRunning(); }));
        EXPECT_EQ(uploader.GetError(), CrashUploader::kNameNotResolved);
        EXPECT_EQ(uploader.GetResolveRetries(), 5u);
    }
    {
        CrashUploader uploader;
        EXPECT_FALSE(uploader.Upload(ToWide(m_folder / "missing.zip"), Server(), u"/", false, nullptr, nullptr));
        EXPECT_EQ(uploader.GetError(), 2u);
        EXPECT_FALSE(uploader.IsRunning());
    }
    EXPECT_EQ(Counters(), (std::map<std::string, int>{{"1318_12175", 1}, {"1319_12007", 1}, {"1300_2", 1}}));
    EXPECT_TRUE(m_server.Requests().empty());
}

// The other servers a verified upload refuses (TransferErrors holds the untrusted authority):
// nothing of the report leaves, and the page tells a failed secure channel.
TEST_F(CrashUploaderTest, UnverifiedServersGetNothing)
{
    struct Row {
        const char* what;
        int port;
    };
    const Row rows[] = {
        {"expired certificate", m_server.HttpsExpiredPort()},
        {"another host's certificate", m_server.HttpsOtherHostPort()},
        {"plain http at the service's address", m_server.HttpPort()},
    };
    const std::string archive = m_folder.Write("u.zip", "report");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CrashUploader uploader;
        uploader.SetTrustedCaFile(TestServer::CaFile());
        ASSERT_TRUE(uploader.Upload(ToWide(archive), ToWide("localhost:" + std::to_string(row.port)), u"/", false,
                                    nullptr, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return !uploader.IsRunning(); }));
        EXPECT_EQ(uploader.GetError(), CrashUploader::kSecureFailure);
        EXPECT_EQ(uploader.GetStatus(), 0u);
        EXPECT_EQ(uploader.GetBytesSent(), 0u);
    }
    EXPECT_EQ(Counters(), (std::map<std::string, int>{{"1318_12175", 3}}));
    EXPECT_TRUE(m_server.Requests().empty());
}

// A proxy that wants credentials stops the upload at the HEAD until the player gives them; then
// the tunnel carries both requests.
TEST_F(CrashUploaderTest, ProxyCredentialsAfterA407)
{
    const std::string body = test::PatternBytes(3000, 8);
    m_server.SetRule("CONNECT", R"({"proxy_credentials": "player:p\u00e4ss w0rd"})");
    m_server.SetRule("/v2/archive/proxied.zip", R"({"status": 201, "body": ""})");
    ::setenv("https_proxy", ("http://127.0.0.1:" + std::to_string(m_server.HttpPort())).c_str(), 1);
    CrashUploader uploader;
    uploader.SetTrustedCaFile(TestServer::CaFile());
    const bool started =
        uploader.Upload(ToWide(m_folder.Write("proxied.zip", body)), Server(), u"/", true, nullptr, nullptr);
    ::unsetenv("https_proxy");
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitUntil([&] { return uploader.NeedsProxyCredentials() || !uploader.IsRunning(); }));
    ASSERT_TRUE(uploader.NeedsProxyCredentials())
        << uploader.GetError() << " " << uploader.GetStatus() << " " << m_server.Requests().size();
    EXPECT_TRUE(uploader.IsRunning());
    EXPECT_EQ(uploader.GetProxyName(), u"127.0.0.1");
    EXPECT_EQ(uploader.GetAuthScheme(), CrashUploader::kSchemeBasic);

    uploader.SetProxyCredentials(u"player", u"p\u00e4ss w0rd");
    ASSERT_TRUE(uploader.Resume());
    // Resumed, the request no longer waits, even before its thread wakes: a poll right after must
    // not ask the player a second time, nor resume the same wait twice.
    EXPECT_FALSE(uploader.NeedsProxyCredentials());
    EXPECT_FALSE(uploader.Resume());
    ASSERT_TRUE(WaitUntil([&] { return !uploader.IsRunning(); }));
    EXPECT_EQ(uploader.GetError(), 0u);
    EXPECT_EQ(uploader.GetStatus(), 201u);
    EXPECT_EQ(uploader.GetBytesSent(), body.size());
    std::u16string user, password;
    uploader.GetProxyCredentials(user, password);
    EXPECT_EQ(user, u"player");

    const auto requests = Uploads("/v2/archive/proxied.zip");
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_EQ(requests[0].path, "localhost:" + std::to_string(m_server.HttpsPort()));
    EXPECT_EQ(requests[0].status, 407);
    EXPECT_EQ(requests[0].proxyAuthorization, "");
    EXPECT_EQ(requests[1].method, "CONNECT");
    EXPECT_EQ(requests[1].status, 200);
    EXPECT_EQ(requests[1].proxyAuthorization, "Basic cGxheWVyOnDDpHNzIHcwcmQ=");
    EXPECT_EQ(requests[requests.size() - 2].method, "HEAD");
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().body, body);
}

TEST_F(CrashUploaderTest, ClosingWhileTheProxyWaitsEndsWithoutAnError)
{
    m_server.SetRule("CONNECT", R"({"proxy_credentials": "a:b"})");
    ::setenv("https_proxy", ("127.0.0.1:" + std::to_string(m_server.HttpPort())).c_str(), 1);
    CrashUploader uploader;
    const bool started = uploader.Upload(ToWide(m_folder.Write("c.zip", "x")), Server(), u"/", true, nullptr, nullptr);
    ::unsetenv("https_proxy");
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitUntil([&] { return uploader.NeedsProxyCredentials(); }));
    uploader.CloseRequest();
    ASSERT_TRUE(WaitUntil([&] { return !uploader.IsRunning(); }));
    EXPECT_EQ(uploader.GetError(), 0u);
    EXPECT_FALSE(uploader.Resume());
    EXPECT_TRUE(Counters().empty());
}

// A report archive built around a dump reaches the loopback crash service intact.
TEST_F(CrashUploaderTest, BuiltReportReachesTheService)
{
    const std::string dump = m_folder.Write("game.dmp", test::PatternBytes(120000, 2));
    PropertyMap map;
    map.Set(u"Channel", u"Live");
    map.Set(u"ApplicationName", u"Vesk_Client");
    CrashReportBuilder builder;
    ASSERT_TRUE(builder.Build(ToWide(dump), ToWide(m_folder / "reports"), u"/opt/vesk/vesk", map, false));
    const std::string archive = ToUtf8(builder.GetArchivePath());
    std::string name = std::filesystem::path(archive).filename().string();
    name.replace(name.find("%5f"), 3, "_");  // the server's rules and log name paths decoded
    m_server.SetRule("/v2/archive/" + name, R"({"status": 201, "body": ""})");
    CrashUploader uploader;
    UploadAndWait(uploader, archive);
    EXPECT_EQ(uploader.GetStatus(), 201u);
    EXPECT_EQ(uploader.GetBytesSent(), builder.GetArchiveSize());
    const auto requests = m_server.RequestsFor("/v2/archive/" + name);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, TempFolder::Read(archive));
}

}  // namespace
}  // namespace ZEL
