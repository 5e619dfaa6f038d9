// The result report and log upload: the URL encoding, the result URL and the upload name with
// its check value (fixed clock), and real requests against the loopback HTTP(S) server with the
// test CA in the certificate resources: delivered reports and logs, any HTTP status counting as
// delivered, refused certificates ending the request without any weaker retry, and a stalled
// server ending within the time limits.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "VeskInstaller/engine/UrlEncode.h"
#include "VeskInstaller/engine/VeskInstallErrorLogger.h"
#include "VeskInstaller/engine/VeskInstallLogSender.h"
#include "support/TestServer.h"
#include "tools/VeskInstaller/ReportCertificates.h"

namespace ZEL {
namespace {

using test::ServerRequest;
using test::TempFolder;
using test::TestServer;

// The process's installer logger for one test: keeps the lines and the error pair.
class KeepingLogger : public VeskInstallErrorLogger {
public:
    // The constructor hands this object to SetLogger and the destructor hands it nullptr, so the
    // registration lasts exactly as long as the object. The fixture's member and the local logger
    // in UploadNameCarriesLocationVersionTimeAndCheckValue are therefore never alive in the same
    // test.
    KeepingLogger() { SetLogger(this); }
    ~KeepingLogger() override { SetLogger(nullptr); }
    // Each kept line is the level name from GetLogLevelName, a space, then the text. That is why
    // the checks below look for "INF ..." and "WRN ..." prefixes. The mutex lets Write and Has be
    // called from different threads.
    void Write(int32_t level, const char* text) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.push_back(std::string(GetLogLevelName(level)) + " " + text);
    }
    // Has is a plain substring search over every kept line and returns on the first hit. It checks
    // neither the order nor the number of matching lines.
    bool Has(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& line : m_lines) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// One row of the encoding table: the input bytes and their expected encoded form.
struct EncodeRow {
    const char* text;
    const char* encoded;
};

// The rows fix the rules. A space becomes "+". Letters, digits and -_.!~*'() stay as they are.
// Every other byte, including each byte of a UTF-8 sequence and bytes above 0x7F, becomes %XX in
// upper-case hex. For example, "\xC3\xA9" becomes "%C3%A9". An empty text stays empty.
TEST(UrlEncode, KeepsTheUnreservedCharactersAndEncodesEveryOtherByte)
{
    const EncodeRow rows[] = {
        {"", ""},
        {"a b", "a+b"},
        {"a&b=c", "a%26b%3Dc"},
        {"\xC3\xA9", "%C3%A9"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"/?#%+", "%2F%3F%23%25%2B"},
        {"\x01\x7F\xFF", "%01%7F%FF"},
    };
    // The input is streamed with a failure so the report shows which row failed.
    for (const EncodeRow& row : rows) {
        EXPECT_EQ(row.encoded, UrlEncode(row.text)) << row.text;
    }
}

TEST(LogSender, ResultUrlCarriesTheFieldsInTheirOrder)
{
    // With no fields the URL still ends in "?". The pairs are joined with "&" in the order given,
    // and both the name and the value are encoded; for example, {"a b", "c&d"} becomes
    // "a+b=c%26d".
    EXPECT_EQ("https://r.test/result?", VeskInstallLogSender::BuildResultUrl("https://r.test/result", {}));
    EXPECT_EQ("https://r.test/r?result=error&a+b=c%26d&lang=%C3%A9",
              VeskInstallLogSender::BuildResultUrl("https://r.test/r",
                                                   {{"result", "error"}, {"a b", "c&d"}, {"lang", "\xC3\xA9"}}));
}

// Passed to SetClock so the time part of every upload name is the fixed 1300000000 and the
// expected names can be written out in full.
int64_t FixedClock()
{
    return 1300000000;
}

// One row: the log path, the upload key, and the complete upload URL expected for them.
struct NameRow {
    const char16_t* logPath;
    const char* key;
    const char* uploadPath;
};

TEST(LogSender, UploadNameCarriesLocationVersionTimeAndCheckValue)
{
    // The name's second field is the logger's error location: 5131 here, and 0 in
    // UploadFollowsAFailedReport, where no error is set.
    KeepingLogger logger;
    logger.SetError(5131, 5);
    const NameRow rows[] = {
        {u"/home/p/.local/state/veskinstall.log", VeskInstallLogSender::kDefaultUploadKey,
         "https://l.test/up/VeskInstall_5131_STABLE-203-3C-821189_1300000000_b2631f.log"},
        {u"/tmp/install.txt", VeskInstallLogSender::kDefaultUploadKey,
         "https://l.test/up/VeskInstall_5131_STABLE-203-3C-821189_1300000000_b2631f.txt"},
        // A name without "." ends in ".log"; a "." of a folder above it is no extension.
        {u"/tmp/installlog", VeskInstallLogSender::kDefaultUploadKey,
         "https://l.test/up/VeskInstall_5131_STABLE-203-3C-821189_1300000000_b2631f.log"},
        {u"/home/p.q/installlog", VeskInstallLogSender::kDefaultUploadKey,
         "https://l.test/up/VeskInstall_5131_STABLE-203-3C-821189_1300000000_b2631f.log"},
        // The key of the setting changes the check value.
        {u"/tmp/a.log", "other-key", "https://l.test/up/VeskInstall_5131_STABLE-203-3C-821189_1300000000_490053.log"},
    };
    // Each row gets a fresh sender, so a key set by one row cannot leak into the next. The name's
    // extension comes only from the log file's own name.
    for (const NameRow& row : rows) {
        VeskInstallLogSender sender;
        sender.SetClock(&FixedClock);
        sender.SetUploadKey(row.key);
        // Resource 102 is the section name that MissingCertificateResourceSendsNothing writes, and
        // resource 103 is the one it reports missing.
        sender.Initialize("VeskInstall", "STABLE-203-3C-821189", 102, 103);
        EXPECT_EQ(row.uploadPath, sender.BuildLogUploadPath("https://l.test/up", row.logPath));
    }
}

// Each test gets a temporary folder, a loopback server rooted at its "www" folder, and a kept log.
// The destructor clears the process-wide resource file so that no later test reads a file from a
// folder that no longer exists.
class LogSenderServer : public testing::Test {
protected:
    LogSenderServer() : m_server(m_folder / "www") { UseCertificates(TestServer::CaFile(), ""); }
    ~LogSenderServer() override { VeskInstallLogSender::SetResourceFile(std::string()); }

    // The roots and intermediates the sender finds in its resources (PEM files; empty: none).
    void UseCertificates(const std::string& roots, const std::string& intermediates)
    {
        // Each PEM file becomes a named certificate bundle, and both bundles go into one resource
        // file. An empty path gives a bundle with no certificates.
        const std::string file =
            test::MakeResourceFile(m_folder, test::MakeCertificateBundle(m_folder, roots, "roots"),
                                   test::MakeCertificateBundle(m_folder, intermediates, "intermediates"));
        // SetResourceFile is static, so this setting applies to every sender that is created later
        // in the process.
        VeskInstallLogSender::SetResourceFile(file);
    }

    // Runs one report; the result of Wait (false when Initialize or Send failed).
    bool Report(const std::string& resultUrl, const std::string& logUrl = "", const std::u16string& logPath = u"",
                bool* sent = nullptr)
    {
        // A fresh sender is created for every call. The timeouts come from the fixture members, so
        // a test can lower m_stallSeconds before calling Report.
        VeskInstallLogSender sender;
        sender.SetClock(&FixedClock);
        sender.SetTimeouts(m_connectSeconds, m_stallSeconds);
        if (!sender.Initialize("VeskInstall", "STABLE-203-3C-821189", 102, 103)) {
            return false;
        }
        // Send's result is reported separately through `sent`. This lets a test tell a report that
        // never started (MissingLogSendsNothing) from one that started and then failed
        // (RefusedCertificateSendsNothingElse).
        const bool started = sender.Send(resultUrl, m_fields, logUrl, logPath);
        if (sent != nullptr) {
            *sent = started;
        }
        // Wait is called only when Send started; an unstarted send returns false without waiting.
        return started && sender.Wait();
    }

    std::u16string WriteLog(const std::string& content)
    {
        const std::string path = m_folder.Write("logs/veskinstall.log", content);
        // The path is widened one byte per char16_t, which keeps it unchanged only while it is
        // ASCII.
        return std::u16string(path.begin(), path.end());
    }

    // m_folder must stay declared before m_server, because members are built in declaration order
    // and m_server's initializer uses m_folder.
    TempFolder m_folder;
    TestServer m_server;
    KeepingLogger m_logger;
    // The query checks below expect the pairs in exactly this order, with "x y" and "a&b" encoded.
    VeskInstallLogSender::ResultFields m_fields = {{"result", "success"}, {"app", "veskinstall"}, {"x y", "a&b"}};
    long m_connectSeconds = 30;
    long m_stallSeconds = 60;
};

TEST_F(LogSenderServer, ResultReachesTheServerOverVerifiedHttps)
{
    EXPECT_TRUE(Report(m_server.HttpsUrl("/result")));
    const std::vector<ServerRequest> requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ("https", requests[0].listener);
    EXPECT_EQ("/result", requests[0].path);
    EXPECT_EQ("result=success&app=veskinstall&x+y=a%26b", requests[0].query);
    // These lines show that the certificates were read and the roots installed before the request
    // was sent.
    EXPECT_TRUE(m_logger.Has("INF Reading SSL certificates."));
    EXPECT_TRUE(m_logger.Has("INF Sending result to server."));
    EXPECT_TRUE(m_logger.Has("INF Adding root SSL certs to trusted storage."));
}

// The intermediates are part of what the peer is verified against: the test CA among them (and
// another CA as the root) verifies the server.
TEST_F(LogSenderServer, IntermediatesVerifyThePeerToo)
{
    // The roots now hold a CA that did not sign the server, so the request succeeds only if the
    // intermediates take part in verification.
    UseCertificates(TestServer::WrongCaFile(), TestServer::CaFile());
    EXPECT_TRUE(Report(m_server.HttpsUrl("/result")));
    EXPECT_EQ(1u, m_server.RequestsFor("/result").size());
}

TEST_F(LogSenderServer, AnyHttpStatusCountsAsDelivered)
{
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        // Clear empties the recorded requests, so each status is counted on its own.
        m_server.Clear();
        m_server.SetRule("/result", "{\"status\": " + std::to_string(status) + "}");
        m_server.SetRule("/logs*", "{\"status\": " + std::to_string(status) + "}");
        // Both endpoints answer with the error status, yet Report still returns true: the sender
        // does not look at the HTTP status.
        EXPECT_TRUE(Report(m_server.HttpsUrl("/result"), m_server.HttpsUrl("/logs"), WriteLog("line\r\n")));
        // One request each: no retry of any kind.
        EXPECT_EQ(2u, m_server.Requests().size());
    }
}

// A refused certificate ends the request: no second try without verification, none in the
// clear, and the report reached nobody.
TEST_F(LogSenderServer, RefusedCertificateSendsNothingElse)
{
    bool sent = false;
    // Send starts but Wait fails. Both requests stop at the TLS handshake, so the server records
    // none of them; 60 is libcurl's code for a peer certificate that failed verification.
    EXPECT_FALSE(Report(m_server.HttpsBadUrl("/result"), m_server.HttpsBadUrl("/logs"), WriteLog("secret\r\n"), &sent));
    EXPECT_TRUE(sent);
    for (const ServerRequest& request : m_server.Requests()) {
        ADD_FAILURE() << request.method << " " << request.path << " on " << request.listener;
    }
    EXPECT_TRUE(m_logger.Has("WRN Couldn't send result to server via HTTPS. curl_easy_perform returned 60"));
    EXPECT_TRUE(m_logger.Has("WRN Couldn't send logs to server via HTTPS. curl_easy_perform returned 60"));
    // The log file stays.
    EXPECT_EQ("secret\r\n", TempFolder::Read(m_folder / "logs/veskinstall.log"));
}

// The other servers a verified request refuses (RefusedCertificateSendsNothingElse holds the
// untrusted authority): neither the report nor the log reaches them.
TEST_F(LogSenderServer, UnverifiedServersGetNothing)
{
    struct Row {
        const char* what;
        std::string base;
        int code;
    };
    // The last row points an https address at the plain HTTP port, so the handshake itself fails.
    // libcurl reports that as 35, not 60.
    const Row rows[] = {
        {"expired certificate", m_server.HttpsExpiredUrl(), 60},
        {"another host's certificate", m_server.HttpsOtherHostUrl(), 60},
        {"plain http at an https address", "https://localhost:" + std::to_string(m_server.HttpPort()), 35},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(Report(row.base + "/result", row.base + "/logs", WriteLog("secret\r\n")));
        const std::string returned = "curl_easy_perform returned " + std::to_string(row.code);
        EXPECT_TRUE(m_logger.Has("WRN Couldn't send result to server via HTTPS. " + returned));
        EXPECT_TRUE(m_logger.Has("WRN Couldn't send logs to server via HTTPS. " + returned));
    }
    for (const ServerRequest& request : m_server.Requests()) {
        ADD_FAILURE() << request.method << " " << request.path << " on " << request.listener;
    }
}

// The proxy is the environment's: https_proxy carries the report through its tunnel, and a
// host that no_proxy names is reached directly.
TEST_F(LogSenderServer, EnvironmentProxyCarriesTheReport)
{
    // The proxy is the server's plain HTTP listener. The tunnelled report is recorded as a CONNECT
    // to the HTTPS port followed by /result, and the direct one as /direct alone, which gives the
    // three requests checked below.
    const std::string proxy = m_server.HttpUrl();
    ::setenv("https_proxy", proxy.c_str(), 1);
    EXPECT_TRUE(Report(m_server.HttpsUrl("/result")));
    ::setenv("no_proxy", "localhost", 1);
    EXPECT_TRUE(Report(m_server.HttpsUrl("/direct")));
    ::unsetenv("no_proxy");
    ::unsetenv("https_proxy");
    const std::vector<ServerRequest> requests = m_server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("CONNECT", requests[0].method);
    EXPECT_EQ("localhost:" + std::to_string(m_server.HttpsPort()), requests[0].path);
    EXPECT_EQ("/result", requests[1].path);
    EXPECT_EQ("/direct", requests[2].path);
}

TEST_F(LogSenderServer, PlainHttpAddressIsTriedOnce)
{
    // A plain http address is sent as it is, without any upgrade or extra request.
    EXPECT_TRUE(Report(m_server.HttpUrl("/result")));
    ASSERT_EQ(1u, m_server.Requests().size());
    EXPECT_EQ("result=success&app=veskinstall&x+y=a%26b", m_server.Requests()[0].query);

    m_server.Clear();
    // Nothing listens on ClosedPort, so libcurl fails with 7. The warning for an http address has
    // no "via HTTPS" in it.
    const std::string closed = "http://127.0.0.1:" + std::to_string(TestServer::ClosedPort()) + "/result";
    EXPECT_FALSE(Report(closed));
    EXPECT_TRUE(m_logger.Has("WRN Couldn't send result to server. curl_easy_perform returned 7"));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(LogSenderServer, LogIsUploadedAfterTheResultUnderItsName)
{
    m_logger.SetError(5131, 5);
    const std::string log = "2026/12/14 00:00:00.000 VESK installer initializing...\r\nERR (#5131:5): failed\r\n";
    // The result goes out first as a GET, then the log as a PUT whose path is the upload name
    // built from the fixed clock and the error pair set above.
    EXPECT_TRUE(Report(m_server.HttpsUrl("/result"), m_server.HttpsUrl("/logs"), WriteLog(log)));
    const std::vector<ServerRequest> requests = m_server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ("PUT", requests[1].method);
    EXPECT_EQ("/logs/VeskInstall_5131_STABLE-203-3C-821189_1300000000_b2631f.log", requests[1].path);
    // The body is the file byte for byte, including the "\r\n" endings, and Content-Length is its
    // size in bytes.
    EXPECT_EQ(log, requests[1].body);
    EXPECT_EQ(std::to_string(log.size()), requests[1].headers.at("Content-Length"));
    EXPECT_TRUE(m_logger.Has("INF Sending logs to server."));
}

TEST_F(LogSenderServer, EmptyLogIsAnEmptyBodyOfSizeZero)
{
    // An empty result URL skips the report, so the PUT is the only request.
    EXPECT_TRUE(Report("", m_server.HttpsUrl("/logs"), WriteLog("")));
    const std::vector<ServerRequest> requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("PUT", requests[0].method);
    EXPECT_EQ("", requests[0].body);
    EXPECT_EQ("0", requests[0].headers.at("Content-Length"));
}

// The log is uploaded even when the report did not get through; the report's failure is the
// sender's result.
TEST_F(LogSenderServer, UploadFollowsAFailedReport)
{
    // The server drops the connection before sending headers, so the report fails while the upload
    // still goes ahead.
    m_server.SetRule("/result", "{\"reset_before_headers\": true}");
    EXPECT_FALSE(Report(m_server.HttpsUrl("/result"), m_server.HttpsUrl("/logs"), WriteLog("x")));
    const std::vector<ServerRequest> requests = m_server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("/result", requests[0].path);
    EXPECT_EQ("PUT", requests[1].method);
    // rfind(..., 0) == 0 checks only the name's prefix; the check value is not fixed here. The 0
    // is the error location, because the fixture's logger has no error set.
    EXPECT_EQ(0u, requests[1].path.rfind("/logs/VeskInstall_0_STABLE-203-3C-821189_1300000000_", 0));
    EXPECT_EQ("x", requests[1].body);
}

TEST_F(LogSenderServer, MissingLogSendsNothing)
{
    // Starting from true proves that Send itself wrote false.
    bool sent = true;
    EXPECT_FALSE(
        Report(m_server.HttpsUrl("/result"), m_server.HttpsUrl("/logs"), u"/nonexistent/veskinstall.log", &sent));
    EXPECT_FALSE(sent);
    EXPECT_TRUE(m_logger.Has("WRN Error sending logs to server. fopen returned 2."));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(LogSenderServer, NoAddressesMakeNoRequest)
{
    bool sent = false;
    // With nothing to send, both Send and Wait count as succeeding.
    EXPECT_TRUE(Report("", "", u"", &sent));
    EXPECT_TRUE(sent);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(LogSenderServer, MissingCertificateResourceSendsNothing)
{
    // The resource file is an ELF file whose only section, ".vesk.rsrc.102", holds a roots bundle.
    // It replaces the fixture's file, and because resource 103 is missing, nothing is sent.
    test::ElfWriterOptions options;
    options.sectionName = ".vesk.rsrc.102";
    options.sectionBytes = test::MakeCertificateBundle(m_folder, TestServer::CaFile(), "only-roots");
    VeskInstallLogSender::SetResourceFile(m_folder.Write("only-roots.elf", test::MakeElfFile(options)));
    EXPECT_FALSE(Report(m_server.HttpsUrl("/result")));
    EXPECT_TRUE(m_logger.Has("WRN Error loading resource #103."));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(LogSenderServer, StalledServerEndsWithinTheTimeLimit)
{
    // The server holds the reply for 120 s while the stall limit is 2 s. The 60 s bound leaves
    // room for the 30 s connect limit, and libcurl's code 28 is its timeout.
    m_stallSeconds = 2;
    m_server.SetRule("/result", "{\"delay\": 120}");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Report(m_server.HttpsUrl("/result")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_TRUE(m_logger.Has("curl_easy_perform returned 28"));
}

}  // namespace
}  // namespace ZEL
