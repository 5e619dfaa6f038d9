// The stand-in peer client on its own: installation, transfers from the loopback server,
// scripted answers, pause and delete, the files it keeps across runs, and its call log.
#include "netsession/NetSessionApi.h"
#include "netsession/NetSessionControl.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace ZEL::test {
namespace {

using netsession::Attempt;
using netsession::Control;
using netsession::FileScript;
using netsession::FileState;

// data holds the client's kept state, served is the server's root and local receives the
// downloads. served must be declared before server, because members are built in declaration order
// and server is built from served's path.
class NetSessionClientTest : public ::testing::Test {
protected:
    TempFolder data;
    TempFolder served;
    TempFolder local;
    TestServer server{served.Path().string()};
    ak_handle client = nullptr;

    // Each test starts the client state in its own folder; calling Reset again on the same folder
    // acts as the client's next run.
    void SetUp() override { Control::Reset((data.Path() / "client").string()); }
    void TearDown() override
    {
        // Only a successful ak_initialize leaves a handle; tests that shut down themselves set
        // client back to null.
        if (client)
            ak_shutdown(client, 0);
    }

    void InstallAndInitialize()
    {
        // Marks the client installed so ak_initialize succeeds without running ak_install.
        Control::SetInstalled(true);
        ASSERT_EQ(AK_OK, ak_initialize("JPCF_s8", &client, 0));
    }

    int32_t Download(const std::string& url, const std::string& path, const char* cookie = nullptr)
    {
        ak_download_options options;
        options.path = path.c_str();
        options.cookie = cookie;
        return ak_downloadFile(client, 0, url.c_str(), &options);
    }

    // Asks for the attributes until the status is one of the final ones.
    ak_file_attributes Finish(const std::string& url)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            ak_file_attributes* a = nullptr;
            EXPECT_EQ(AK_OK, ak_getFileAttributes(client, 0, url.c_str(), &a, 0));
            ak_file_attributes copy = *a;
            copy.errorText = nullptr;
            ak_releaseFileAttributes(a);
            if (copy.status >= AK_STATUS_COMPLETE || std::chrono::steady_clock::now() > deadline)
                return copy;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

struct InstallProgressRecord {
    std::vector<int32_t> seen;
    // -1 matches no reported percent, so the install runs to the end.
    int32_t stopAt = -1;
};

int32_t RecordProgress(int32_t percent, ak_install_options* options)
{
    auto* record = static_cast<InstallProgressRecord*>(options->context);
    record->seen.push_back(percent);
    return percent == record->stopAt ? AK_INSTALL_STOP : 0;
}

TEST_F(NetSessionClientTest, InstallsWithProgressUnlessStoppedOrRefused)
{
    InstallProgressRecord record;
    ak_install_options options;
    options.progress = RecordProgress;
    options.context = &record;

    // With "other" as the third argument the install is refused, so the client stays uninstalled
    // and ak_initialize fails with a readable last error.
    EXPECT_EQ(AK_ERROR_TERMS_NOT_ACCEPTED, ak_install("JPCF_s8", 0, "other", &options));
    EXPECT_EQ(AK_ERROR_NOT_INSTALLED, ak_initialize("JPCF_s8", &client, 0));
    EXPECT_STREQ("the client is not installed", ak_getLastErrorString());

    record.stopAt = 15;
    EXPECT_EQ(AK_ERROR_INSTALL_CANCELLED, ak_install("JPCF_s8", 0, "LOMU_PFPD_b2", &options));
    // The stopping percent is still reported, then the install ends and nothing is installed.
    EXPECT_EQ((std::vector<int32_t>{0, 5, 10, 15}), record.seen);
    EXPECT_FALSE(Control::IsInstalled());

    record = {};
    EXPECT_EQ(AK_OK, ak_install("JPCF_s8", 0, "LOMU_PFPD_b2", &options));
    // A full run reports 0 to 15 in steps of 5, then 20 to 100 in steps of 20.
    EXPECT_EQ((std::vector<int32_t>{0, 5, 10, 15, 20, 40, 60, 80, 100}), record.seen);
    EXPECT_TRUE(Control::IsInstalled());
    // Installed once, for every later run of the same client.
    Control::Reset((data.Path() / "client").string());
    record = {};
    EXPECT_EQ(AK_OK, ak_install("JPCF_s8", 0, "LOMU_PFPD_b2", &options));
    EXPECT_TRUE(record.seen.empty());
    EXPECT_EQ(AK_OK, ak_initialize("JPCF_s8", &client, 0));
}

TEST_F(NetSessionClientTest, FetchesFromTheServerWithTheCookiePair)
{
    const std::string content = PatternBytes(300000, 4);
    served.Write("v/a.pak", content);
    InstallAndInitialize();
    const std::string url = server.HttpUrl("/v/a.pak?sha1=AA");
    // Only the name=value pair of the cookie reaches the server (checked at 732); the Path and
    // Max-Age parts are dropped, and the query string is passed on as it is.
    ASSERT_EQ(AK_OK, Download(url, local / "a.pak", "session=abc; Path=/; Max-Age=0"));
    const ak_file_attributes a = Finish(url);
    EXPECT_EQ(AK_STATUS_COMPLETE, a.status);
    EXPECT_EQ(content.size(), a.uniqueBytesReceived);
    EXPECT_EQ(content, TempFolder::Read(local / "a.pak"));
    const auto requests = server.RequestsFor("/v/a.pak");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("session=abc", requests[0].cookie);
    EXPECT_EQ("sha1=AA", requests[0].query);
}

TEST_F(NetSessionClientTest, ServerFailuresBecomeStatuses)
{
    served.Write("forbidden.pak", "x");
    // The rules make the server answer 403 or drop the connection after 100 bytes; each must map
    // to its own final status.
    server.SetRule("/forbidden.pak", R"({"status": 403})");
    served.Write("cut.pak", PatternBytes(10000));
    server.SetRule("/cut.pak", R"({"cut_after": 100})");
    InstallAndInitialize();
    const std::pair<const char*, int32_t> cases[] = {
        {"/missing.pak", AK_STATUS_NOT_FOUND},
        {"/forbidden.pak", AK_STATUS_FORBIDDEN},
        {"/cut.pak", AK_STATUS_DISCONNECTED},
    };
    for (const auto& [path, status] : cases) {
        ASSERT_EQ(AK_OK, Download(server.HttpUrl(path), local / "f.pak"));
        EXPECT_EQ(status, Finish(server.HttpUrl(path)).status) << path;
    }
}

TEST_F(NetSessionClientTest, ScriptedAnswersThenTheTransfer)
{
    served.Write("s.pak", PatternBytes(1000));
    const std::string url = server.HttpUrl("/s.pak");
    // Each Download uses the next attempt. The first reports its steps without a transfer, the
    // second refuses to start, and the third reports one step and then transfers. corrupt changes
    // the saved bytes.
    FileScript script;
    Attempt first;
    FileState downloading;
    downloading.uniqueBytes = 10;
    FileState gone;
    gone.status = 8;
    gone.errorCode = 404;
    gone.subErrorCode = 7;
    gone.errorText = "gone";
    first.steps = {downloading, gone};
    first.transfer = false;
    Attempt second;
    second.refuseStart = true;
    Attempt third;
    FileState searching;
    searching.status = 1;
    third.steps = {searching};
    script.attempts = {first, second, third};
    script.corrupt = true;
    Control::SetFileScript(url, script);
    InstallAndInitialize();

    ASSERT_EQ(AK_OK, Download(url, local / "s.pak"));
    std::vector<int32_t> statuses;
    for (int i = 0; i < 3; ++i) {
        ak_file_attributes* a = nullptr;
        ASSERT_EQ(AK_OK, ak_getFileAttributes(client, 0, url.c_str(), &a, 0));
        statuses.push_back(a->status);
        if (a->status == AK_STATUS_NOT_FOUND) {
            EXPECT_STREQ("gone", a->errorText);
            EXPECT_EQ(404, a->errorCode);
        }
        ak_releaseFileAttributes(a);
    }
    // Each attribute query moves one step forward and the last step repeats. Because the first
    // attempt never transfers, the server got no request.
    EXPECT_EQ((std::vector<int32_t>{3, 8, 8}), statuses);  // the last answer stays
    EXPECT_TRUE(server.Requests().empty());

    // The second attempt refuses to start; the third then runs to completion.
    EXPECT_EQ(AK_ERROR_DOWNLOAD_REFUSED, Download(url, local / "s.pak"));
    ASSERT_EQ(AK_OK, Download(url, local / "s.pak"));
    EXPECT_EQ(AK_STATUS_COMPLETE, Finish(url).status);
    const std::string got = TempFolder::Read(local / "s.pak");
    ASSERT_EQ(1000u, got.size());
    // corrupt keeps the size but changes the content.
    EXPECT_NE(PatternBytes(1000), got);  // one byte changed on purpose
}

TEST_F(NetSessionClientTest, PauseStopsAndDeleteForgetsAndRemoves)
{
    served.Write("p.pak", PatternBytes(100000));
    // The server sends 1000 bytes and then stalls for 30 s, so the transfer is still running when
    // the pause arrives. WaitForLog makes sure the request reached the server first.
    server.SetRule("/p.pak", R"({"stall_after": 1000, "stall": 30})");
    InstallAndInitialize();
    const std::string url = server.HttpUrl("/p.pak");
    ASSERT_EQ(AK_OK, Download(url, local / "p.pak"));
    ASSERT_TRUE(server.WaitForLog([](const auto& log) { return !log.empty(); }));
    ASSERT_EQ(AK_OK, ak_pauseFile(client, 0, url.c_str(), 0));
    ak_file_attributes* a = nullptr;
    ASSERT_EQ(AK_OK, ak_getFileAttributes(client, 0, url.c_str(), &a, 0));
    EXPECT_EQ(AK_STATUS_PAUSED, a->status);
    ak_releaseFileAttributes(a);

    // Delete removes the local file and forgets the URL, so a later query or delete of it reports
    // an unknown URL.
    ASSERT_EQ(AK_OK, ak_deleteFile(client, 0, url.c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(local / "p.pak"));
    EXPECT_EQ(AK_ERROR_UNKNOWN_URL, ak_getFileAttributes(client, 0, url.c_str(), &a, 0));
    EXPECT_EQ(AK_ERROR_UNKNOWN_URL, ak_deleteFile(client, 0, url.c_str(), nullptr));
}

TEST_F(NetSessionClientTest, CompletedFilesOutliveTheRun)
{
    served.Write("k.pak", PatternBytes(500));
    InstallAndInitialize();
    const std::string url = server.HttpUrl("/k.pak");
    ASSERT_EQ(AK_OK, Download(url, local / "k.pak"));
    ASSERT_EQ(AK_STATUS_COMPLETE, Finish(url).status);
    ASSERT_EQ(AK_OK, ak_shutdown(client, 0));
    // Already shut down, so TearDown must not shut it down again.
    client = nullptr;

    // The next run of the client knows the file and can delete it.
    Control::Reset((data.Path() / "client").string());
    ASSERT_EQ(1u, Control::CompletedFiles().size());
    ASSERT_EQ(AK_OK, ak_initialize("JPCF_s8", &client, 0));
    EXPECT_EQ(AK_STATUS_COMPLETE, Finish(url).status);
    ASSERT_EQ(AK_OK, ak_deleteFile(client, 0, url.c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(local / "k.pak"));
    EXPECT_TRUE(Control::CompletedFiles().empty());
}

TEST_F(NetSessionClientTest, CallLogKeepsWhatCameWithEachCall)
{
    InstallAndInitialize();
    ak_download_options options;
    const std::string path = local / "l.pak";
    options.path = path.c_str();
    options.flags = AK_DOWNLOAD_ORIGINONLY | AK_DOWNLOAD_RESETDOWNLOAD;
    options.maxDownloadRate = 1000;
    options.cookie = "c=1; Path=/; Max-Age=5";
    const std::string url = server.HttpUrl("/missing.pak");
    ASSERT_EQ(AK_OK, ak_downloadFile(client, 0, url.c_str(), &options));
    EXPECT_EQ(AK_OK, ak_setFileAttributeInt(client, 0, url.c_str(), AK_ATTRIBUTE_MAX_UPLOAD_RATE, 5000, 0));
    // An unknown attribute number is refused but still logged, which is why two setattribute calls
    // are found below.
    EXPECT_EQ(AK_ERROR_BAD_ARGUMENT, ak_setFileAttributeInt(client, 0, url.c_str(), 99, 1, 0));
    // Sets the values the next ak_getClientAttributes reports.
    Control::SetClientAttributes(7, 1500, 123);
    ak_client_attributes* c = nullptr;
    ASSERT_EQ(AK_OK, ak_getClientAttributes(client, 0, &c, 0));
    EXPECT_EQ(7u, c->version);
    EXPECT_EQ(1500u, c->shareRate);
    EXPECT_EQ(123, c->uploadsPausedUntil);
    ak_releaseClientAttributes(c);

    const auto downloads = Control::CallsNamed("download");
    ASSERT_EQ(1u, downloads.size());
    EXPECT_EQ(url, downloads[0].url);
    // The logged flags are the two flags set above, combined.
    EXPECT_EQ(0x210u, downloads[0].flags);
    EXPECT_EQ(1000u, downloads[0].maxDownloadRate);
    EXPECT_EQ(path, downloads[0].path);
    EXPECT_EQ("c=1; Path=/; Max-Age=5", downloads[0].cookie);
    const auto caps = Control::CallsNamed("setattribute");
    ASSERT_EQ(2u, caps.size());
    EXPECT_EQ(AK_ATTRIBUTE_MAX_UPLOAD_RATE, caps[0].attribute);
    EXPECT_EQ(5000, caps[0].value);
    // A pointer that ak_initialize did not return is refused, and the real client stays open for
    // TearDown.
    EXPECT_EQ(AK_ERROR_BAD_HANDLE, ak_shutdown(reinterpret_cast<ak_handle>(&options), 0));
}

}  // namespace
}  // namespace ZEL::test
