/*
 * Exercises HttpDownloader end to end against a loopback server. Per-path rules on that server set
 * status codes, bodies, headers, throttling, stalls, cut or reset connections, gates and
 * redirects. Tests check the local files, the server's request log (ranges, connections,
 * concurrency, cookies, listeners) and the callback's lines. They also check the result codes,
 * transfer errors and statistics the downloader reports after a run. PercentEncodePath and
 * BuildRequestPaths are tested on their own, without a server.
 */
#include "tools/cinder/net/DownloaderTestSupport.h"

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace ZEL {
namespace {

using test::TempFolder;

TEST(PercentEncodePathTest, EncodesUrlCharactersOnly)
{
    // Backslashes become "/", and blanks and "#" are percent-encoded with uppercase hex.
    EXPECT_STREQ(PercentEncodePath("dir\\a b#c.txt").c_str(), "dir/a%20b%23c.txt");
    EXPECT_STREQ(PercentEncodePath(" !#$%&'()*+,:;=?@[]").c_str(),
                 "%20%21%23%24%25%26%27%28%29%2A%2B%2C%3A%3B%3D%3F%40%5B%5D");
    // Unreserved characters, other printable ones such as quotes, angle brackets and braces, and
    // UTF-8 bytes pass through unchanged.
    EXPECT_STREQ(PercentEncodePath("a-._~\"<>^{|}/\xc3\xa9").c_str(), "a-._~\"<>^{|}/\xc3\xa9");
}

TEST(BuildRequestPathsTest, BuildsUrlsAndLocalPaths)
{
    HttpDownloader d(nullptr);
    DownloadListEntries entries;
    entries.push_back(DownloadListEntry("data/a b.pak", "", "sha1=00ff", 1, 0));
    entries.push_back(DownloadListEntry("data\\sub\\c#.bin", "extra", "", 2, 0));
    entries.push_back(
        DownloadListEntry("2.0/recovery/data\\maps\\region 1\\map #2.dat", "data\\maps\\region 1", "", 3, 0));
    // Each path is percent-encoded and joined to the base URL, with its query after "?". The local
    // path is the local root, then m_local when it is given, then only the file name of the path.
    EXPECT_TRUE(d.BuildRequestPaths(entries, "http://h/root", "/tmp/dl"));
    EXPECT_STREQ(entries[0].m_path.c_str(), "http://h/root/data/a%20b.pak?sha1=00ff");
    // The data/ folder of the remote path does not reach the local path.
    EXPECT_STREQ(entries[0].m_local.c_str(), "/tmp/dl/a b.pak");
    EXPECT_STREQ(entries[1].m_path.c_str(), "http://h/root/data/sub/c%23.bin");
    EXPECT_STREQ(entries[1].m_local.c_str(), "/tmp/dl/extra/c#.bin");
    // A repair file's folder comes from a manifest with wire separators; the local path is native.
    EXPECT_STREQ(entries[2].m_path.c_str(), "http://h/root/2.0/recovery/data/maps/region%201/map%20%232.dat");
    EXPECT_STREQ(entries[2].m_local.c_str(), "/tmp/dl/data/maps/region 1/map #2.dat");

    DownloadListEntries files;
    files.push_back(DownloadListEntry("x.bin", "", "sha1=00ff", 1, 0));
    d.BuildRequestPaths(files, "file:///srv", "/tmp/dl");
    EXPECT_STREQ(files[0].m_path.c_str(), "file:///srv/x.bin");  // no query on file URLs
}

TEST_F(DownloaderTest, LocalPathsWithWireSeparatorsLandInNestedFolders)
{
    // Local paths given with "\\" (as a manifest writes them) name nested folders, never a
    // folder whose name holds a backslash; names with blanks, "#" and UTF-8 stay as they are.
    struct Case {
        const char* served;
        const char* local;
        const char* landed;
    } cases[] = {
        {"a.bin", "data\\maps\\region 1\\map #2.dat", "data/maps/region 1/map #2.dat"},
        {"b.bin", "data\\gr\xc3\xbc\xc3\x9f e\\\xc3\xa9t\xc3\xa9.pak",
         "data/gr\xc3\xbc\xc3\x9f e/\xc3\xa9t\xc3\xa9.pak"},
        {"c.bin", "top.bin", "top.bin"},
    };
    DownloadListEntries entries;
    std::vector<std::string> contents;
    for (const Case& c : cases) {
        contents.push_back(Serve(c.served, 5000));
        // The local root and the case path are joined with a backslash as well, so the whole local
        // path uses wire separators.
        entries.push_back(Entry(server.HttpUrl(std::string("/") + c.served), local.Path().string() + "\\" + c.local,
                                contents.back().size()));
    }
    // Sizes are passed so the second run can recognise the files as complete.
    ASSERT_TRUE(downloader.DownloadEntries(entries)) << callback.AllLines();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(TempFolder::Read(local / cases[i].landed), contents[i]) << cases[i].local;
    }
    // No created file or folder may have a backslash in its name.
    for (const auto& item : std::filesystem::recursive_directory_iterator(local.Path()))
        EXPECT_EQ(item.path().string().find('\\'), std::string::npos) << item.path();
    // A second run finds every file complete where the first one put it.
    callback.lines.clear();
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    EXPECT_TRUE(callback.Logged("Skipped already completed file " + (local / cases[0].landed))) << callback.AllLines();
}

TEST_F(DownloaderTest, DownloadsAListWithConcurrentTransfers)
{
    std::vector<std::string> contents;
    DownloadListEntries entries;
    for (int i = 0; i < 6; ++i) {
        std::string name = "f" + std::to_string(i) + ".bin";
        contents.push_back(Serve(name, 30000 + i * 1000, i + 1));
        // Bare file names with the local folder "sub"; BuildRequestPaths below turns them into
        // server URLs and paths under local/sub.
        entries.push_back(DownloadListEntry(name.c_str(), "sub", "", contents.back().size(), 0));
    }
    downloader.BuildRequestPaths(entries, server.HttpUrl().c_str(), local.Path().c_str());
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(TempFolder::Read(local / ("sub/f" + std::to_string(i) + ".bin")), contents[i]);
    // With no limit set, the log reports 4 concurrent transfers.
    EXPECT_TRUE(callback.Logged("Downloading 6 files. Max concurrent transfers = 4"));
    EXPECT_EQ(callback.succeeded.size(), 6u);
    EXPECT_TRUE(callback.failed.empty());
    // 100 is the result code after this fully successful run.
    EXPECT_EQ(downloader.GetResultCode(), 100);
    EXPECT_FALSE(downloader.HasResumed());
    // Six files of 30000 to 35000 bytes, so at least 6 × 30000 bytes arrive.
    EXPECT_GE(downloader.GetBytesReceived(), 6u * 30000);
    EXPECT_GT(downloader.GetAverageConnectTime(), 0.0f);
    EXPECT_STREQ(downloader.GetHostIp().c_str(), "127.0.0.1");
    for (auto& r : server.Requests())
        EXPECT_EQ(r.userAgent, "Morva Vesk Patcher");
}

TEST_F(DownloaderTest, RunsUpToTheSetNumberOfTransfers)
{
    // The server holds each request until 8 wait together: the list gets through only when the
    // downloader runs 8 transfers at once, and the log shows it never runs more.
    DownloadListEntries entries = ServeFiles("s", 16, 2000, R"({"gate": 8})");
    // The server opens the gate only when 8 requests wait together, so a lower limit would never
    // finish the list.
    downloader.SetMaxConcurrentTransfers(8);
    ASSERT_TRUE(downloader.DownloadEntries(entries)) << callback.AllLines();
    EXPECT_TRUE(callback.Logged("Downloading 16 files. Max concurrent transfers = 8"));
    int most = 0;
    for (const test::ServerRequest& r : server.Requests()) {
        EXPECT_EQ(200, r.status) << r.path;
        most = std::max(most, r.inflight);
    }
    // The highest concurrency the server saw is exactly the limit.
    EXPECT_EQ(8, most);
}

TEST_F(DownloaderTest, ResumesAtSizeMinus4096)
{
    std::string content = Serve("big.bin", 20000);
    std::string path = local.Write("big.bin", content.substr(0, 10000));
    // 10000 bytes are on disk and no size is given. The request starts at 10000 - 4096 = 5904, so
    // the last 4096 local bytes are fetched again.
    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpUrl("/big.bin"), path)));
    EXPECT_EQ(TempFolder::Read(path), content);
    EXPECT_TRUE(downloader.HasResumed());
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].range, "bytes=5904-");
    EXPECT_TRUE(callback.Logged("Setting file offset to 5904"));
}

TEST_F(DownloaderTest, ResumesInAListAndCorruptTailIsFetchedAgain)
{
    std::string content = Serve("big.bin", 50000);
    std::string damaged = content.substr(0, 30000);
    damaged[29000] ^= 0x55;  // within the last 4096 bytes: fetched again
    std::string path = local.Write("big.bin", damaged);
    DownloadListEntries entries;
    entries.push_back(Entry(server.HttpUrl("/big.bin"), path, content.size()));
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    EXPECT_EQ(TempFolder::Read(path), content);
    // 30000 - 4096 = 25904 lies before the flipped byte at 29000, so the damaged byte is
    // overwritten.
    EXPECT_EQ(server.Requests().at(0).range, "bytes=25904-");
}

TEST_F(DownloaderTest, LargerLocalFileStartsAgainFromZero)
{
    std::string content = Serve("f.bin", 5000);
    std::string path = local.Write("f.bin", std::string(9000, 'x'));
    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpUrl("/f.bin"), path, content.size())));
    EXPECT_EQ(TempFolder::Read(path), content);
    // No Range header: the local file is larger than the expected size, so it is truncated and
    // fetched whole.
    EXPECT_EQ(server.Requests().at(0).range, "");
    EXPECT_TRUE(callback.Logged("Remote size 5000 is smaller than local file size 9000. Truncating file."));
}

TEST_F(DownloaderTest, SkipsACompleteFile)
{
    std::string content = Serve("f.bin", 5000);
    std::string path = local.Write("f.bin", content);
    DownloadListEntries entries;
    entries.push_back(Entry(server.HttpUrl("/f.bin"), path, content.size()));
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    // The local file already has the given size, so nothing is requested, yet the entry still
    // counts as succeeded.
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(callback.Logged("Skipped already completed file " + path));
    EXPECT_EQ(callback.succeeded.size(), 1u);
}

TEST_F(DownloaderTest, LocalFileThatCannotBeOpenedEndsTheRun)
{
    Serve("f.bin", 100);
    // A file named blocker makes blocker/f.bin impossible to create.
    local.Write("blocker", "a file where a folder should be");
    DownloadListEntries entries;
    entries.push_back(Entry(server.HttpUrl("/f.bin"), local / "blocker/f.bin"));
    entries.push_back(Entry(server.HttpUrl("/f.bin"), local / "later.bin"));
    // The first failure ends the run; later.bin is never requested either, as the empty request
    // log shows.
    EXPECT_FALSE(downloader.DownloadEntries(entries));
    bool reported = false;
    for (auto& e : callback.errors)
        reported |= e.find("\tFailed to open local file '" + (local / "blocker/f.bin") + "'") == 0;
    EXPECT_TRUE(reported) << callback.AllLines();
    EXPECT_TRUE(server.Requests().empty());
}

// How each failure ends: outcome code, number of attempts, transfer error.
struct FailureCase {
    const char* name;
    const char* rule;
    int outcome;
    // Requests the server saw for the path: 4 means the first try plus three retries.
    size_t attempts;
    int transferError;      // -1: not checked
    int httpStatus;         // -1: not checked
    size_t localBytes = 0;  // bytes of the file already in the local file (a resume)
};

// Makes gtest print only the case name in messages instead of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownloadFailureTest : public DownloaderTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, EndsWithTheOutcome)
{
    const FailureCase& c = GetParam();
    std::string content = Serve("f.bin", 20000);
    // One second at low speed ends a stall, instead of waiting out its 30 seconds.
    downloader.SetLowSpeedTime(1);
    server.SetRule("/f.bin", c.rule);
    std::string path = local / "f.bin";
    // RangeIgnored starts with 10000 local bytes, so the downloader sends a ranged resume.
    if (c.localBytes)
        local.Write("f.bin", content.substr(0, c.localBytes));
    DownloadListEntries entries;
    entries.push_back(Entry(server.HttpUrl("/f.bin"), path, 20000));
    EXPECT_FALSE(downloader.DownloadEntries(entries));
    EXPECT_EQ(downloader.GetResultCode(), c.outcome);
    EXPECT_EQ(server.RequestsFor("/f.bin").size(), c.attempts);
    if (c.transferError >= 0) {
        EXPECT_EQ(downloader.GetTransferError(), c.transferError);
    }
    if (c.httpStatus >= 0) {
        EXPECT_EQ(downloader.GetHttpStatus(), c.httpStatus);
    }
    // Only outcome 104 counts as not found.
    EXPECT_EQ(downloader.IsNotFound(), c.outcome == 104);
    EXPECT_EQ(callback.failed.size(), 1u);
    // The failure is an information line; error lines are kept for local file trouble.
    EXPECT_TRUE(callback.Logged("Request Failed " + server.HttpUrl("/f.bin")));
    // The text after << is built only when the check fails, so front() is read only on a non-empty
    // vector.
    EXPECT_TRUE(callback.errors.empty()) << callback.errors.front();
    // An error page never lands in the local file.
    if (c.httpStatus >= 400 && c.localBytes == 0) {
        EXPECT_EQ(std::filesystem::file_size(path), 0u);
    }
}

// As pinned here, 404 gives 104, 403 gives 105, 500, 503 and cut connections give 103, resets give
// 107, stalls give 108 and an ignored range gives 106. Retries happen only for 503, cuts, resets
// and a stall after data. Transfer errors are libcurl codes: 18 partial file, 56 receive failure,
// 28 timeout, 33 range error, and 0 where there is no body to refuse.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, DownloadFailureTest,
    testing::Values(
        // An error page is refused as data, which libcurl reports as a write error (23).
        FailureCase{"NotFound", R"({"status": 404})", 104, 1, 23, 404},
        FailureCase{"NotFoundNoBody", R"({"status": 404, "empty_error": true})", 104, 1, 0, 404},
        FailureCase{"Forbidden", R"({"status": 403})", 105, 1, 23, 403},
        FailureCase{"ForbiddenNoBody", R"({"status": 403, "empty_error": true})", 105, 1, 0, 403},
        FailureCase{"ServerErrorNoBody", R"({"status": 500, "empty_error": true})", 103, 1, 0, 500},
        FailureCase{"ServerError", R"({"status": 500})", 103, 1, 23, 500},
        FailureCase{"Unavailable", R"({"status": 503})", 103, 4, -1, 503},
        FailureCase{"UnavailableNoBody", R"({"status": 503, "empty_error": true})", 103, 4, -1, 503},
        FailureCase{"CutEveryTime", R"({"cut_after": 1000})", 103, 4, 18, -1},
        FailureCase{"ResetEveryTime", R"({"reset_after": 1000})", 107, 4, 56, -1},
        FailureCase{"StallBeforeData", R"({"stall_after": 0, "stall": 30})", 108, 1, 28, -1},
        // A resume that the server answers with the whole file instead of the range.
        FailureCase{"RangeIgnored", R"({"ignore_range": true})", 106, 1, 33, 0, 10000},
        FailureCase{"StallAfterData", R"({"stall_after": 10, "stall": 30})", 108, 4, 28, -1}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(DownloaderTest, NotFoundWritesNothingLocally)
{
    // The error page has a body, and it must not reach the local file.
    server.SetRule("/gone.bin", R"({"status": 404, "body": "<html>not here</html>"})");
    std::string path = local / "gone.bin";
    EXPECT_FALSE(downloader.DownloadEntry(Entry(server.HttpUrl("/gone.bin"), path)));
    EXPECT_EQ(TempFolder::Read(path), "");
    EXPECT_TRUE(downloader.IsNotFound());
    EXPECT_EQ(downloader.GetResultCode(), 104);
    EXPECT_EQ(std::string(downloader.GetErrorUrl().c_str()), server.HttpUrl("/gone.bin"));
}

TEST_F(DownloaderTest, TransientFailuresAreRetriedUntilTheFileArrives)
{
    std::string content = Serve("f.bin", 40000);
    // Each listed attempt fails in a different way, and the fourth request gets the whole file. A
    // partial file from a failed attempt is truncated before the retry, as the log line shows.
    server.SetRule("/f.bin", R"({"attempts": [{"cut_after": 10000}, {"status": 503}, {"reset_after": 5000}]})");
    std::string path = local / "f.bin";
    DownloadListEntries entries;
    entries.push_back(Entry(server.HttpUrl("/f.bin"), path));
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    EXPECT_EQ(TempFolder::Read(path), content);
    EXPECT_EQ(server.RequestsFor("/f.bin").size(), 4u);
    EXPECT_TRUE(callback.Logged("Request Will Be Retried: " + server.HttpUrl("/f.bin")));
    EXPECT_TRUE(callback.Logged("Truncating partial file download."));
    EXPECT_EQ(callback.succeeded.size(), 1u);
}

TEST_F(DownloaderTest, ConnectionRefusedIsRetriedThenReported)
{
    // A port with no listener, so every connect is refused.
    const int port = ZEL::test::TestServer::ClosedPort();

    DownloadListEntries entries;
    entries.push_back(Entry("http://127.0.0.1:" + std::to_string(port) + "/x", local / "x"));
    EXPECT_FALSE(downloader.DownloadEntries(entries));
    EXPECT_EQ(downloader.GetResultCode(), 102);
    // 7 is libcurl's could-not-connect code; three logged retries mean four attempts in all.
    EXPECT_EQ(downloader.GetTransferError(), 7);
    int retries = 0;
    for (auto& l : callback.lines)
        retries += l.find("Request Will Be Retried") != std::string::npos;
    EXPECT_EQ(retries, 3);
}

TEST_F(DownloaderTest, FileUrls)
{
    std::string content = Serve("f.bin", 3000);
    std::string url = "file://" + (served / "f.bin");
    ASSERT_TRUE(downloader.DownloadEntry(Entry(url, local / "f.bin")));
    EXPECT_EQ(TempFolder::Read(local / "f.bin"), content);

    // A missing file behind a file URL is reported as not found, like an HTTP 404.
    EXPECT_FALSE(downloader.DownloadEntry(Entry("file://" + (served / "missing"), local / "m")));
    EXPECT_EQ(downloader.GetResultCode(), 104);
    EXPECT_TRUE(downloader.IsNotFound());
}

TEST_F(DownloaderTest, CancelEndsEveryTransfer)
{
    // Three throttled 200000-byte files keep all transfers running when the cancellation arrives.
    DownloadListEntries entries = ServeFiles("slow", 3, 200000, R"({"throttle": 50000})");
    // The fourth progress report asks for cancellation.
    callback.cancelAfterReports = 3;
    EXPECT_FALSE(downloader.DownloadEntries(entries));
    EXPECT_TRUE(callback.Logged("Processing cancellation request"));
    // Ended early, not run to their end: far less than the 600000 bytes arrived.
    EXPECT_LT(downloader.GetBytesReceived(), 3u * 200000);
    // 42 is libcurl's aborted-by-callback code.
    EXPECT_EQ(downloader.GetTransferError(), 42);
    EXPECT_EQ(callback.failed.size(), 3u);
    EXPECT_TRUE(callback.succeeded.empty());
    // Their owner asked for the end: the log calls it cancelled, never a failure.
    EXPECT_TRUE(callback.Logged("Transfer cancelled (code 42)")) << callback.AllLines();
    EXPECT_TRUE(callback.Logged(std::string("Request Cancelled ") + entries[0].m_path.c_str())) << callback.AllLines();
    EXPECT_FALSE(callback.Logged("Perform failed")) << callback.AllLines();
    EXPECT_FALSE(callback.Logged("Request Failed")) << callback.AllLines();
    EXPECT_TRUE(callback.errors.empty()) << callback.AllLines();
}

TEST_F(DownloaderTest, SpeedCapIsSharedByTheTransfers)
{
    DownloadListEntries entries = ServeFiles("c", 4, 300 * 1024);
    // 100 KiB/s each; a transfer may run ahead of its cap by one read burst (about 100 KiB
    // here), so 300 KiB take at least 2 seconds (a cap given whole to each transfer would let
    // them end in under one). A loaded machine only makes it slower, so only that bound holds.
    downloader.SetMaxDownloadSpeed(400);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 1.7);
    for (const DownloadListEntry& e : entries)
        EXPECT_EQ(std::filesystem::file_size(e.m_local.c_str()), 300u * 1024) << e.m_local.c_str();
}

TEST_F(DownloaderTest, ThrottledTransferStillEndsOnADeadConnection)
{
    Serve("f.bin", 50000);
    // Stalls before any byte is sent.
    server.SetRule("/f.bin", R"({"stall_after": 0, "stall": 30})");
    downloader.SetMaxDownloadSpeed(100);
    downloader.SetLowSpeedTime(1);
    // The low-speed limit ends it as timed out (108); waiting out the 30-second stall would end
    // with the server closing the connection instead.
    EXPECT_FALSE(downloader.DownloadEntry(Entry(server.HttpUrl("/f.bin"), local / "f.bin")));
    EXPECT_EQ(downloader.GetResultCode(), 108);
}

TEST_F(DownloaderTest, RangeEntriesGoOnlyToOnData)
{
    std::string content = Serve("pak.bin", 10000);
    DownloadListEntries entries;
    // Size 500 at offset 1000 with no local path. The Range is bytes=1000-1499 (offset + size -
    // 1), and the data goes only to OnData, keyed by the URL.
    entries.push_back(DownloadListEntry(server.HttpUrl("/pak.bin").c_str(), "", "", 500, 1000));
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    std::string url = server.HttpUrl("/pak.bin");
    EXPECT_EQ(callback.data_[url], content.substr(1000, 500));
    EXPECT_EQ(callback.firstOffset[url], 1000u);
    EXPECT_EQ(server.Requests().at(0).range, "bytes=1000-1499");
    EXPECT_TRUE(std::filesystem::is_empty(local.Path()));
}

// Every request of a downloader after its first one goes on a connection it opened before, in
// a later batch too, over plain HTTP and TLS alike: a new connection for each request would cost
// a game client waiting for an asset a connect (and a TLS handshake) every time.
class KeptConnectionTest : public DownloaderTest, public testing::WithParamInterface<bool> {
protected:
    // The same paths on the TLS listener when the parameter is true.
    std::string Url(const std::string& path) const { return GetParam() ? server.HttpsUrl(path) : server.HttpUrl(path); }
};

TEST_P(KeptConnectionTest, OneTransferAtATimeUsesOneConnectionForEveryBatch)
{
    const std::string content = Serve("pak.bin", 10000);
    Serve("whole.bin", 3000);
    downloader.SetMaxConcurrentTransfers(1);
    for (uint64_t batch = 0; batch < 3; ++batch) {
        DownloadListEntries ranges;
        for (uint64_t i = 0; i < 3; ++i)
            ranges.push_back(DownloadListEntry(Url("/pak.bin").c_str(), "", "", 100, (batch * 3 + i) * 100));
        ASSERT_TRUE(downloader.DownloadEntries(ranges)) << callback.AllLines();
        // A whole-file download between range batches must still reuse the same connection.
        ASSERT_TRUE(downloader.DownloadEntry(Entry(Url("/whole.bin"), local / ("whole" + std::to_string(batch)))))
            << callback.AllLines();
        std::filesystem::remove(local / ("whole" + std::to_string(batch)));
    }
    EXPECT_EQ(callback.data_[Url("/pak.bin")], content.substr(0, 900));

    // A second downloader must open a connection of its own.
    HttpDownloader requests(&callback);
    zel::vector<char> body;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(requests.PerformRequest(Url("/whole.bin").c_str(), body, nullptr));

    const std::vector<test::ServerRequest> log = server.Requests();
    // 3 batches of 3 ranges plus 1 whole file make 12 requests, and the second downloader adds 3.
    ASSERT_EQ(log.size(), 15u);
    for (const test::ServerRequest& r : log)
        EXPECT_TRUE(r.status == 200 || r.status == 206) << r.path << " " << r.status;
    // Twelve requests of the first downloader on one connection, three of the second on another.
    EXPECT_EQ(test::CountConnections(std::vector<test::ServerRequest>(log.begin(), log.begin() + 12)), 1u);
    EXPECT_EQ(test::CountConnections(log), 2u);
}

TEST_P(KeptConnectionTest, ConcurrentTransfersKeepTheirConnectionsForTheNextBatch)
{
    // The server lets the requests go only four at a time, so each batch runs four transfers at
    // once: the second batch finds the first one's four connections.
    for (int batch = 0; batch < 2; ++batch) {
        // The gate holds requests until four wait together, so all four run at once in each batch.
        DownloadListEntries entries = ServeFiles("b" + std::to_string(batch) + "_", 4, 2000, R"({"gate": 4})");
        for (DownloadListEntry& entry : entries)
            entry.m_path = Url(entry.m_path.c_str() + server.HttpUrl().size()).c_str();
        ASSERT_TRUE(downloader.DownloadEntries(entries)) << callback.AllLines();
    }
    const std::vector<test::ServerRequest> log = server.Requests();
    ASSERT_EQ(log.size(), 8u);
    // Eight requests on four connections: the second batch reuses the first batch's connections.
    EXPECT_EQ(test::CountConnections(log), 4u);
}

INSTANTIATE_TEST_SUITE_P(Listeners, KeptConnectionTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Https" : "Http"; });

TEST_F(DownloaderTest, RangeOffsetsAreSixtyFourBit)
{
    // Just past 4 GiB; an offset cut to 32 bits would read at byte 100 instead.
    const uint64_t offset = (uint64_t(1) << 32) + 100;
    {
        // Seeking past the end leaves a file of 2^32 + 116 bytes with the 16 bytes at its end.
        std::ofstream f(served / "huge.bin", std::ios::binary);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write("0123456789abcdef", 16);
    }
    std::string url = server.HttpUrl("/huge.bin");
    DownloadListEntries entries;
    entries.push_back(DownloadListEntry(url.c_str(), "", "", 16, offset));
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    EXPECT_EQ(callback.firstOffset[url], offset);
    EXPECT_EQ(callback.data_[url], "0123456789abcdef");
}

TEST_F(DownloaderTest, RefusedDataStopsTheTransfer)
{
    Serve("f.bin", 10000);
    // OnData refuses the first chunk, which ends the transfer with nothing written locally.
    callback.acceptData = false;
    EXPECT_FALSE(downloader.DownloadEntry(Entry(server.HttpUrl("/f.bin"), local / "f.bin")));
    EXPECT_EQ(TempFolder::Read(local / "f.bin"), "");
}

TEST_F(DownloaderTest, ProgressReportsBytesAndTotals)
{
    Serve("a", 30000, 1);
    Serve("b", 50000, 2);
    DownloadListEntries entries;
    entries.push_back(Entry(server.HttpUrl("/a"), local / "a"));
    entries.push_back(Entry(server.HttpUrl("/b"), local / "b"));
    // 30000 + 50000, the sizes of both files.
    downloader.SetExpectedTotal(80000);
    ASSERT_TRUE(downloader.DownloadEntries(entries));
    ASSERT_FALSE(callback.progress.empty());
    EXPECT_EQ(callback.progress.back().bytesTotal, 80000u);
    EXPECT_EQ(callback.progress.back().bytesDone, 80000u);
    EXPECT_DOUBLE_EQ(callback.progress.back().percent, 100.0);
    // bytesDone never goes down from one report to the next.
    for (size_t i = 1; i < callback.progress.size(); ++i)
        EXPECT_GE(callback.progress[i].bytesDone, callback.progress[i - 1].bytesDone);

    // A fresh downloader has no expected total: the total stays 0, and the first report gives no
    // remaining-time estimate (-1).
    HttpDownloader second(&callback);
    // The same proxy setting the fixture gives its own downloader.
    second.SetNoProxy("*");
    callback.progress.clear();
    // Removed so the download starts from an empty local file.
    std::filesystem::remove(local / "a");
    ASSERT_TRUE(second.DownloadEntry(Entry(server.HttpUrl("/a"), local / "a")));
    ASSERT_FALSE(callback.progress.empty());
    EXPECT_EQ(callback.progress.back().bytesTotal, 0u);
    EXPECT_EQ(callback.progress.front().secondsRemaining, -1);
}

TEST_F(DownloaderTest, LogLinesAreGroupedByUrl)
{
    Serve("a", 100);
    std::string url = server.HttpUrl("/a");
    ASSERT_TRUE(downloader.DownloadEntry(Entry(url, local / "a")));
    // Expected lines: the Downloading line, then a banner of separator, URL, separator; the URL
    // line appears exactly once.
    const std::string separator(88, '-');
    auto& lines = callback.lines;
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\t\tDownloading '" + url + "' (using cookie <none>)");
    EXPECT_EQ(lines[1], separator);
    EXPECT_EQ(lines[2], url);
    EXPECT_EQ(lines[3], separator);
    int banners = 0;
    for (auto& l : lines)
        banners += l == url;
    EXPECT_EQ(banners, 1);
}

TEST_F(DownloaderTest, PerformRequestKeepsTheAnswerInMemory)
{
    server.SetRule("/api", R"({"body": "{\"ok\": true}", "headers": {"X-Answer": "42"}})");
    zel::vector<char> body;
    zel::vector<zel::string> headers;
    // The same vector carries request headers in and response headers out, as the search for
    // X-Answer below shows.
    headers.push_back(zel::string("X-Request: hello"));
    // Post data turns the request into a POST with this body.
    downloader.SetPostData("a=1&b=2");
    ASSERT_TRUE(downloader.PerformRequest(server.HttpUrl("/api").c_str(), body, &headers));
    EXPECT_EQ(std::string(body.data(), body.size()), "{\"ok\": true}");
    bool found = false;
    for (auto& h : headers)
        found |= std::string(h.c_str()) == "X-Answer: 42";
    EXPECT_TRUE(found);
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].body, "a=1&b=2");
    // Nothing is written locally; the answer stays in body.
    EXPECT_TRUE(std::filesystem::is_empty(local.Path()));

    zel::vector<char> missing;
    EXPECT_FALSE(downloader.PerformRequest(server.HttpUrl("/nothing").c_str(), missing, nullptr));
    EXPECT_EQ(downloader.GetResultCode(), 104);
}

TEST_F(DownloaderTest, TlsAcceptsTheTestCaAndRefusesAnotherOne)
{
    std::string content = Serve("f.bin", 4000);
    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpsUrl("/f.bin"), local / "good")));
    EXPECT_EQ(TempFolder::Read(local / "good"), content);

    EXPECT_FALSE(downloader.DownloadEntry(Entry(server.HttpsBadUrl("/f.bin"), local / "bad")));
    // 60 is libcurl's certificate-verification failure, and nothing is written locally.
    EXPECT_EQ(downloader.GetTransferError(), 60);
    EXPECT_EQ(TempFolder::Read(local / "bad"), "");

    // Only an explicit choice switches verification off.
    downloader.SetVerifySsl(false);
    EXPECT_TRUE(downloader.DownloadEntry(Entry(server.HttpsBadUrl("/f.bin"), local / "unchecked")));
}

TEST_F(DownloaderTest, HostsOverrideResolvesNamesToLoopback)
{
    std::string content = Serve("f.bin", 4000);
    zel::vector<zel::string> hosts;
    // The entry has the form host:port:address and maps patch.test on the HTTPS port to 127.0.0.1.
    std::string entry = "patch.test:" + std::to_string(server.HttpsPort()) + ":127.0.0.1";
    hosts.push_back(zel::string(entry.c_str()));
    downloader.SetResolveHosts(hosts);
    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpsUrl("/f.bin", "patch.test"), local / "f")));
    EXPECT_EQ(TempFolder::Read(local / "f"), content);
    // The Host header keeps the requested name.
    EXPECT_EQ(server.Requests().at(0).host, "patch.test:" + std::to_string(server.HttpsPort()));
}

TEST_F(DownloaderTest, CookieIsSentButNeverLogged)
{
    Serve("f.bin", 1000);
    // The cookie text must not appear in any log line, whether the client sends it or the server
    // sets it; other headers are logged as received.
    server.SetRule("/f.bin", R"({"headers": {"Set-Cookie": "token=s3cr3t-server", "X-Plain": "visible"}})");
    downloader.SetCookie("session=s3cr3t-client");
    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpUrl("/f.bin"), local / "f")));
    EXPECT_EQ(server.Requests().at(0).cookie, "session=s3cr3t-client");
    std::string all = callback.AllLines();
    EXPECT_EQ(all.find("s3cr3t"), std::string::npos) << all;
    EXPECT_TRUE(callback.Logged("(using cookie <present>)"));
    EXPECT_TRUE(callback.Logged("Received header: Set-Cookie: <redacted>"));
    EXPECT_TRUE(callback.Logged("Received header: X-Plain: visible"));
}

TEST_F(DownloaderTest, RedirectsKeepTheCookieOnItsHost)
{
    std::string content = Serve("f.bin", 1000);
    server.SetRule("/same", R"({"redirect": "/f.bin"})");
    // A redirect to the second listener, on another port.
    server.SetRule("/other", R"({"redirect": "http://127.0.0.1:{http2}/f.bin"})");
    downloader.SetCookie("session=abc");

    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpUrl("/same"), local / "same")));
    ASSERT_TRUE(downloader.DownloadEntry(Entry(server.HttpUrl("/other"), local / "other")));
    EXPECT_EQ(TempFolder::Read(local / "other"), content);

    auto log = server.RequestsFor("/f.bin");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].listener, "http");
    EXPECT_EQ(log[0].cookie, "session=abc");
    EXPECT_EQ(log[1].listener, "http2");
    // The cookie follows a redirect on the same listener but is dropped when the redirect goes to
    // the other one.
    EXPECT_FALSE(log[1].hasCookie);
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Saves the current value and whether the variable existed; a null value unsets it.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores the saved value, or unsets a variable that did not exist before.
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// The proxy is the caller's choice alone: an empty one is a direct connection even when the
// environment names a proxy. The second listener stands in for a proxy (it serves the path of
// an absolute request URL).
TEST_F(DownloaderTest, ProxyIsOnlyTheOneSet)
{
    struct Case {
        const char* name;
        bool environmentProxy;
        bool setProxy;
        const char* noProxy;
        const char* listener;
    };
    // Columns: http_proxy set in the environment, SetProxy used, the no-proxy list, and the
    // listener expected to get the request.
    const Case cases[] = {
        {"direct", false, false, "", "http"},
        {"environment proxy ignored", true, false, "", "http"},
        {"proxy set", false, true, "", "http2"},
        {"proxy set, host excluded", true, true, "127.0.0.1", "http"},
    };
    std::string content = Serve("f.bin", 2000);
    const std::string proxy = server.Http2Url();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv httpProxy("http_proxy", c.environmentProxy ? proxy.c_str() : nullptr);
        // Both spellings of no_proxy are cleared, so only SetNoProxy decides which hosts are
        // excluded.
        ScopedEnv noProxy("no_proxy", nullptr);
        ScopedEnv noProxyUpper("NO_PROXY", nullptr);
        // Clears the log so each case sees only its own request.
        server.Clear();
        // A new downloader for each case, so no setting carries over from the previous case.
        HttpDownloader d(&callback);
        d.SetProxy(c.setProxy ? proxy.c_str() : "");
        d.SetNoProxy(c.noProxy);
        std::string path = local / "f.bin";
        std::filesystem::remove(path);
        ASSERT_TRUE(d.DownloadEntry(Entry(server.HttpUrl("/f.bin"), path)));
        EXPECT_EQ(TempFolder::Read(path), content);
        auto log = server.RequestsFor("/f.bin");
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].listener, c.listener);
    }
}

TEST_F(DownloaderTest, RedirectFromHttpsToHttpIsRefused)
{
    Serve("f.bin", 1000);
    server.SetRule("/secure", R"({"redirect": "http://127.0.0.1:{http}/f.bin"})");
    downloader.SetCookie("session=abc");
    EXPECT_FALSE(downloader.DownloadEntry(Entry(server.HttpsUrl("/secure"), local / "f")));
    // The refused redirect never reaches /f.bin, so the cookie never travels over plain HTTP and
    // no file content is written.
    EXPECT_TRUE(server.RequestsFor("/f.bin").empty());
    EXPECT_EQ(TempFolder::Read(local / "f"), "");

    // Upgrades from http to https are followed.
    server.SetRule("/upgrade", R"({"redirect": "https://localhost:{https}/f.bin"})");
    EXPECT_TRUE(downloader.DownloadEntry(Entry(server.HttpUrl("/upgrade"), local / "g")));
}

}  // namespace
}  // namespace ZEL
