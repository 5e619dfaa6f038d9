// The HTTP streaming downloader against the loopback server: both queues, priorities, caps,
// settings, TLS, hostile answers, stopping.
#include "cinder/cinderui/streaming/download/DynamicDownloadList.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"
#include "cinder/net/TrustAnchors.h"
#include "os/Event.h"
#include "os/OwnedHandle.h"
#include "os/Wait.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "text/StringUtils.h"
#include "tools/cinder/cinderui/streaming/download/DownloaderTestSupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace ZEL::test {
namespace {

// Each test gets a served folder that the loopback server answers from, a local folder for
// downloads, and a logger installed for that test. Members are destroyed in reverse order, so the
// downloader goes first, before the callbacks it reports to and before the server.
class StreamingHttpTest : public ::testing::Test {
protected:
    TempFolder served;
    TempFolder local;
    TestServer server{served.Path().string()};
    ScopedLogger log;
    RecordingCallbacks callbacks;
    std::unique_ptr<StreamingDownloaderHttp> downloader;

    // Trusts the test server's CA, so that TLS verification against its good listener can succeed.
    void SetUp() override { SetTrustAnchorFile(TestServer::CaFile().c_str()); }
    void TearDown() override
    {
        // The log is kept quiet unless the test failed, and then every line is printed to help
        // read the failure.
        if (HasFailure())
            for (const std::string& line : log.logger->Lines())
                std::printf("%s\n", line.c_str());
    }

    // The trailing slash matters: request paths are this folder and the bare file name joined (see
    // GetRequestPath in the first test).
    zel::wstring Folder() const { return zel::wstring(ToWide(local.Path().string() + "/").c_str()); }

    // Destroys any previous downloader before clearing the record, so ids start at 1 again with
    // the new one. The record is cleared of the old downloader's events.
    StreamingDownloaderHttp& Start(const std::string& base, bool httpsAllowed = false, bool localSource = false,
                                   bool verify = true)
    {
        downloader.reset();
        callbacks.Reset();
        downloader = std::make_unique<StreamingDownloaderHttp>();
        downloader->SetVerifySsl(verify);
        zel::vector<zel::string> hosts;
        // EXPECT rather than ASSERT because the function returns a reference. The host list is
        // empty, so names resolve normally.
        EXPECT_TRUE(downloader->Initialize(base.c_str(), Folder(), hosts, localSource, httpsAllowed, &callbacks));
        return *downloader;
    }
    StreamingDownloaderHttp& StartHttp() { return Start(server.HttpUrl("/")); }

    bool WaitEnded(uint32_t id)
    {
        return PollUntil(*downloader, [&] { return callbacks.Ended(id); });
    }
    bool WaitLog(const std::function<bool(const std::vector<ServerRequest>&)>& condition)
    {
        return server.WaitForLog(condition);
    }
    // Counts the requests the server is holding in its log and is true only when that count is
    // exactly the given number.
    bool WaitHeld(int count)
    {
        return WaitLog([&](const std::vector<ServerRequest>& log) {
            int held = 0;
            for (const ServerRequest& r : log)
                held += r.held;
            return held == count;
        });
    }
};

TEST_F(StreamingHttpTest, WholeFileAndRangeArriveOnlyInPollDataBeforeCompletion)
{
    // 3 MiB of pattern bytes, so the whole-file transfer crosses many writes and polls.
    const std::string content = PatternBytes(3 << 20, 7);
    served.Write("v1/core_1.pak", content);
    StreamingDownloaderHttp& d = Start(server.HttpUrl("/v1/"));

    // The query is part of the URL (see GetRequestUrl below) but not of the local file name, which
    // is core_1.pak.
    const uint32_t pak = d.DownloadPak("core_1.pak?sha1=00FF", content.size(), 250, false);
    // Ids are given in call order across both queues: the whole file gets 1 and the range gets 2.
    const uint32_t range = d.DownloadDirect("core_1.pak", 100000, 5000, 0, false);
    // Set before any Poll, so that the range's bytes land at bytes[range] from position 0.
    callbacks.rangeStart[range] = 100000;
    EXPECT_EQ(1u, pak);
    EXPECT_EQ(2u, range);
    ASSERT_TRUE(PollUntil(d, [&] { return callbacks.Ended(pak) && callbacks.Ended(range); }));

    EXPECT_FALSE(callbacks.wrongThread);
    EXPECT_EQ(1, callbacks.Count('c', pak));
    EXPECT_EQ(1, callbacks.Count('c', range));
    // A whole file's bytes go only into its file; its owner hears how many arrived.
    EXPECT_TRUE(callbacks.bytes[pak].empty());
    EXPECT_EQ(content.size(), callbacks.counted[pak]);
    EXPECT_EQ(content.substr(100000, 5000), callbacks.bytes[range]);
    EXPECT_EQ(0u, callbacks.counted[range]);
    EXPECT_EQ(content, TempFolder::Read(local / "core_1.pak"));
    uint64_t written = 0;
    // A whole file whose transfer finished vouches for all its bytes. A range has no file, so it
    // reports nothing.
    EXPECT_TRUE(d.GetFileWritten(pak, written));
    EXPECT_EQ(content.size(), written);
    EXPECT_FALSE(d.GetFileWritten(range, written));
    // Every byte of a request is delivered before its completion.
    for (uint32_t id : {pak, range}) {
        bool completed = false;
        for (const auto& e : callbacks.events) {
            if (e.id != id)
                continue;
            EXPECT_FALSE(completed && e.kind == 'd');
            completed = completed || e.kind == 'c';
        }
    }
    // The whole file and the range both reach the same served path, the query aside.
    const auto requests = server.RequestsFor("/v1/core_1.pak");
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(ToUtf8(Folder().c_str()) + "core_1.pak", ToUtf8(d.GetRequestPath(pak).c_str()));
    EXPECT_TRUE(d.GetRequestPath(range).empty());

    // The record stays until removed; removal may delete the file.
    EXPECT_EQ(server.HttpUrl("/v1/core_1.pak?sha1=00FF"), d.GetRequestUrl(pak).c_str());
    // The second argument also removes the local file, which the exists check below confirms.
    d.RemoveRequest(pak, true);
    d.RemoveRequest(range, false);
    EXPECT_TRUE(d.GetRequestUrl(pak).empty());
    EXPECT_FALSE(std::filesystem::exists(local / "core_1.pak"));
}

// Every request is held at the server and released one at a time: each release frees one
// transfer slot, so the order in which requests reach the server is the queue's order, and the
// most requests held at once is the queue's limit.
TEST_F(StreamingHttpTest, WholeFilesRunFourAtOnceByPriorityThenInOrderQueued)
{
    StreamingDownloaderHttp& d = StartHttp();
    // The expected order is p6 (priority 300) first, then the priority-5 requests in queue order
    // (p1, p2, p4), then p3 (priority 3), then p0 and p5 (priority 1).
    const std::vector<std::pair<std::string, int>> queued = {
        {"b0", 0}, {"b1", 0}, {"b2", 0}, {"b3", 0},  // the blockers: they fill the four slots
        {"p0", 1}, {"p1", 5}, {"p2", 5}, {"p3", 3}, {"p4", 5}, {"p5", 1}, {"p6", 300},
    };
    for (const auto& [name, priority] : queued) {
        served.Write(name + ".pak", PatternBytes(1000));
        server.SetRule("/" + name + ".pak", R"({"hold": 60})");
    }
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < 4; ++i)
        ids.push_back(d.DownloadPak((queued[i].first + ".pak").c_str(), 1000, queued[i].second, false));
    ASSERT_TRUE(WaitHeld(4));
    // The seven requests are queued while paused, so all of them are in the list before the queue
    // picks again.
    d.Pause();
    for (size_t i = 4; i < queued.size(); ++i)
        ids.push_back(d.DownloadPak((queued[i].first + ".pak").c_str(), 1000, queued[i].second, false));
    d.Resume();

    // The four blockers start together, in any order; the rest one at a time.
    const std::vector<std::string> expected = {"b*", "b*", "b*", "b*", "p6", "p1", "p2", "p4", "p3", "p0", "p5"};
    for (size_t seen = 4; seen < expected.size(); ++seen) {
        // Frees exactly one held request, and the loop waits until the server log grows by one
        // before freeing the next.
        ASSERT_EQ(1, server.Release("", 1));
        ASSERT_TRUE(WaitLog([&](const std::vector<ServerRequest>& r) { return r.size() > seen; }));
    }
    server.Release();
    ASSERT_TRUE(PollUntil(d, [&] {
        for (uint32_t id : ids)
            if (!callbacks.Ended(id))
                return false;
        return true;
    }));
    for (uint32_t id : ids)
        EXPECT_EQ(1, callbacks.Count('c', id));
    std::vector<std::string> order;
    for (const ServerRequest& r : server.Requests())
        order.push_back(r.path[1] == 'b' ? "b*" : r.path.substr(1, 2));
    EXPECT_EQ(expected, order);
    // No more than four whole files ever ran at once.
    EXPECT_EQ(4, server.MaxHeld());
}

TEST_F(StreamingHttpTest, RangesRunEightAtOnceBesideWholeFiles)
{
    served.Write("big.pak", PatternBytes(1 << 20));
    served.Write("whole.pak", PatternBytes(1 << 20));
    server.SetRule("/big.pak", R"({"hold": 60})");
    server.SetRule("/whole.pak", R"({"hold": 60})");
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t whole = d.DownloadPak("whole.pak", 1 << 20, 0, false);
    std::vector<uint32_t> ranges;
    // Twelve 4 KiB ranges of big.pak at the same priority as the whole file.
    for (int i = 0; i < 12; ++i)
        ranges.push_back(d.DownloadDirect("big.pak", i * 4096, 4096, 0, false));
    // One whole file and eight ranges: the ranges do not wait for the file.
    ASSERT_TRUE(WaitHeld(9));
    for (size_t released = 0; released < 4; ++released) {
        ASSERT_EQ(1, server.Release("/big.pak", 1));
        // 9 requests at first, plus one new range for each release. After four releases all 12
        // ranges have reached the server.
        ASSERT_TRUE(WaitLog([&](const std::vector<ServerRequest>& r) { return r.size() >= 10 + released; }));
    }
    server.Release();
    ASSERT_TRUE(PollUntil(d, [&] {
        for (uint32_t id : ranges)
            if (!callbacks.Ended(id))
                return false;
        return callbacks.Ended(whole);
    }));
    for (uint32_t id : ranges)
        EXPECT_EQ(1, callbacks.Count('c', id));
    // Nine at once is the whole file plus eight ranges. The ranges never took a ninth slot.
    EXPECT_EQ(9, server.MaxHeld());
}

TEST_F(StreamingHttpTest, RangesOneAfterTheOtherGoOnOneConnection)
{
    // A game client's requests come one at a time, each after the last one's answer: the queue
    // keeps its connection between them rather than connecting anew for every range.
    const std::string content = PatternBytes(100000, 3);
    served.Write("v1/ondemand.pak", content);
    StreamingDownloaderHttp& d = Start(server.HttpUrl("/v1/"));
    // Thirteen 5,000-byte ranges cover the first 65,000 bytes. Each one must end before the next
    // is asked for.
    for (uint32_t i = 0; i < 13; ++i) {
        const uint32_t id = d.DownloadDirect("ondemand.pak", i * 5000, 5000, 250, false);
        callbacks.rangeStart[id] = i * 5000;
        ASSERT_TRUE(WaitEnded(id));
        ASSERT_EQ(1, callbacks.Count('c', id));
        EXPECT_EQ(content.substr(i * 5000, 5000), callbacks.bytes[id]);
    }
    const std::vector<ServerRequest> requests = server.RequestsFor("/v1/ondemand.pak");
    ASSERT_EQ(13u, requests.size());
    // All 13 requests arrived over one connection.
    EXPECT_EQ(1u, CountConnections(requests));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
// The owner sleeps until the wake event says that something waits for Poll, as the streaming
// manager's thread does: a range's bytes, whether the range is whole or its transfer stops half
// way, and its outcome must each set the event, or the owner would sleep on them.
struct OwnerWakeCase {
    // Names the parameter in test output through PrintTo.
    const char* name;
    const char* rule;   // how the server answers ("" for a plain answer)
    uint32_t arriving;  // bytes of the 200,000-byte range that arrive
    bool completes;     // whether its completion arrives too
};

// gtest prints the case by its name instead of dumping the struct's bytes.
void PrintTo(const OwnerWakeCase& c, std::ostream* out)
{
    *out << c.name;
}

class OwnerWakeTest : public StreamingHttpTest, public ::testing::WithParamInterface<OwnerWakeCase> {};

TEST_P(OwnerWakeTest, WhatWaitsForPollWakesTheOwner)
{
    const OwnerWakeCase& c = GetParam();
    const std::string content = PatternBytes(1 << 20, 3);
    served.Write("w.pak", content);
    if (*c.rule != 0)
        server.SetRule("/w.pak", c.rule);
    StreamingDownloaderHttp& d = StartHttp();
    // The owner's event, which the downloader must set whenever something waits for Poll.
    const os::OwnedHandle wake(os::CreateEvent());
    ASSERT_TRUE(wake);
    d.SetWakeEvent(wake.get());
    // A 200,000-byte range starting at 4,096 in a 1 MiB file.
    const uint32_t range = d.DownloadDirect("w.pak", 4096, 200000, 0, false);
    callbacks.rangeStart[range] = 4096;
    const os::Handle handle = wake.get();
    // Keeps waiting until the row's bytes have arrived and, where the row expects it, the
    // completion too. Each pass must be woken by the event within 60 seconds or the test fails.
    while (callbacks.DataBytes(range) < c.arriving || (c.completes && !callbacks.Ended(range))) {
        ASSERT_EQ(0, os::WaitForAny(&handle, 1, 60.0f))
            << "the owner was not woken with " << callbacks.DataBytes(range) << " bytes delivered";
        // Reset before polling: a signal set during or after this Poll stays set for the next
        // wait. Resetting after the Poll could drop the wake for data that arrived meanwhile.
        os::ResetEvent(handle);
        d.Poll();
    }
    EXPECT_EQ(content.substr(4096, c.arriving), callbacks.bytes[range]);
    EXPECT_EQ(c.completes ? 1 : 0, callbacks.Count('c', range));
    EXPECT_EQ(0, callbacks.Count('f', range));
    // The stalled row's range is still running, so it is stopped here.
    d.Stop();
}

INSTANTIATE_TEST_SUITE_P(Answers, OwnerWakeTest,
                         ::testing::Values(OwnerWakeCase{"Whole", "", 200000, true},
                                           OwnerWakeCase{"Throttled", R"({"throttle": 2000000})", 200000, true},
                                           OwnerWakeCase{"StalledHalfWay", R"({"stall_after": 70000, "stall": 30})",
                                                         70000, false}),
                         [](const ::testing::TestParamInfo<OwnerWakeCase>& info) { return info.param.name; });

TEST_F(StreamingHttpTest, UnqueueTakesOutOnlyWhatHasNotStarted)
{
    for (int i = 0; i < 5; ++i) {
        served.Write("f" + std::to_string(i) + ".pak", PatternBytes(100));
        server.SetRule("/f" + std::to_string(i) + ".pak", R"({"hold": 60})");
    }
    StreamingDownloaderHttp& d = StartHttp();
    std::vector<uint32_t> ids;
    // Five held files: four fill the whole-file slots and the fifth stays queued.
    for (int i = 0; i < 5; ++i)
        ids.push_back(d.DownloadPak(("f" + std::to_string(i) + ".pak").c_str(), 100, 0, false));
    ASSERT_TRUE(WaitHeld(4));
    // Unqueue succeeds once for the queued request. The second call finds nothing left to take
    // out.
    EXPECT_TRUE(d.Unqueue(ids[4]));
    EXPECT_FALSE(d.Unqueue(ids[4]));
    EXPECT_FALSE(d.Unqueue(ids[0]));  // running: not stopped either
    server.Release();
    ASSERT_TRUE(PollUntil(d, [&] {
        return callbacks.Ended(ids[0]) && callbacks.Ended(ids[1]) && callbacks.Ended(ids[2]) && callbacks.Ended(ids[3]);
    }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(1, callbacks.Count('c', ids[i]));
    // The unqueued request never ends: it reports neither completion nor failure.
    EXPECT_FALSE(callbacks.Ended(ids[4]));
    EXPECT_TRUE(server.RequestsFor("/f4.pak").empty());
    EXPECT_FALSE(d.GetRequestUrl(ids[4]).empty());  // the record stays until removed
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(StreamingRateTest, CapIsAtLeastFourKiBPerSecondAndMinusOneIsNone)
{
    // -1 maps to 0, while 0 to 3 are raised to 4 and 100 stays 100. -2 comes back unchanged.
    const std::pair<int32_t, int32_t> cases[] = {{-1, 0}, {0, 4}, {3, 4}, {4, 4}, {100, 100}, {-2, -2}};
    for (const auto& [rate, cap] : cases)
        EXPECT_EQ(cap, StreamingDownloaderHttp::CapForRate(rate)) << rate;
}

TEST_F(StreamingHttpTest, PendingRateReachesTheTransfersAndMinusOneLiftsIt)
{
    served.Write("slow.pak", PatternBytes(1 << 20));
    served.Write("fast.pak", PatternBytes(2 << 20));
    StreamingDownloaderHttp& d = StartHttp();
    // 256 KiB/s, which (after a first burst of at most 100 KiB) leaves about 924 KiB to pace at
    // 256 KiB/s, roughly 3.6 seconds.
    d.SetDownloadLimit(256);
    const auto start = std::chrono::steady_clock::now();
    const uint32_t slow = d.DownloadPak("slow.pak", 1 << 20, 0, false);
    ASSERT_TRUE(WaitEnded(slow));
    // 1 MiB at 256 KiB/s after a first burst of at most 100 KiB: a lower bound only, which
    // load cannot break.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(1, callbacks.Count('c', slow));

    // -1 removes the cap for the next transfer.
    d.SetDownloadLimit(-1);
    const uint32_t fast = d.DownloadPak("fast.pak", 2 << 20, 0, false);
    // 2 MiB would take more than eight minutes under the cap.
    ASSERT_TRUE(PollUntil(
        d, [&] { return callbacks.Ended(fast); }, 60));
    EXPECT_EQ(1, callbacks.Count('c', fast));
}

TEST_F(StreamingHttpTest, CookieGoesWithBothQueuesAndIsNeverLogged)
{
    served.Write("c.pak", PatternBytes(5000));
    StreamingDownloaderHttp& d = StartHttp();
    // The cookie is set once and must go out with requests from both queues.
    d.SetCookie("session=s3cr3t-value");
    const uint32_t whole = d.DownloadPak("c.pak", 5000, 0, false);
    const uint32_t range = d.DownloadDirect("c.pak", 10, 10, 0, false);
    ASSERT_TRUE(PollUntil(d, [&] { return callbacks.Ended(whole) && callbacks.Ended(range); }));
    const auto requests = server.RequestsFor("/c.pak");
    ASSERT_EQ(2u, requests.size());
    for (const ServerRequest& r : requests)
        EXPECT_EQ("session=s3cr3t-value", r.cookie);
    // The value must not appear in any logged line.
    EXPECT_EQ(0, log.logger->CountContaining("s3cr3t"));
}

TEST_F(StreamingHttpTest, HttpsAllowedIsUsedFromTheFirstAttempt)
{
    served.Write("s.pak", PatternBytes(2000));
    // An http:// base on the TLS listener's port: only a request made over TLS gets an answer.
    const std::string base = "http://localhost:" + std::to_string(server.HttpsPort()) + "/";
    for (bool retry : {false, true}) {
        StreamingDownloaderHttp& d = Start(base, /*httpsAllowed=*/true);
        const uint32_t id = d.DownloadPak("s.pak", 2000, 0, retry);
        ASSERT_TRUE(WaitEnded(id));
        EXPECT_EQ(1, callbacks.Count('c', id)) << retry;
        EXPECT_EQ(0u, std::string(d.GetRequestUrl(id).c_str()).find("https://")) << retry;
        // Removes the downloaded file so the next round starts without it.
        std::filesystem::remove(local / "s.pak");
    }
    StreamingDownloaderHttp& plain = Start(base, /*httpsAllowed=*/false);
    const uint32_t id = plain.DownloadPak("s.pak", 2000, 0, true);
    ASSERT_TRUE(WaitEnded(id));
    EXPECT_EQ(1, callbacks.Count('f', id));
    EXPECT_EQ(0u, std::string(plain.GetRequestUrl(id).c_str()).find("http://"));
}

TEST_F(StreamingHttpTest, TlsPeerIsVerifiedUnlessSwitchedOff)
{
    served.Write("t.pak", PatternBytes(100));
    for (bool verify : {true, false}) {
        // The TLS address whose certificate does not verify: with checking on, both queues fail,
        // and the whole file fails with CURLE_PEER_FAILED_VERIFICATION.
        StreamingDownloaderHttp& d = Start(server.HttpsBadUrl("/"), true, false, verify);
        const uint32_t pak = d.DownloadPak("t.pak", 100, 0, false);
        const uint32_t range = d.DownloadDirect("t.pak", 0, 10, 0, false);
        ASSERT_TRUE(PollUntil(d, [&] { return callbacks.Ended(pak) && callbacks.Ended(range); }));
        // With checking off, both requests complete.
        EXPECT_EQ(verify ? 1 : 0, callbacks.Count('f', pak));
        EXPECT_EQ(verify ? 1 : 0, callbacks.Count('f', range));
        if (verify) {
            EXPECT_EQ(CURLE_PEER_FAILED_VERIFICATION, callbacks.FailureCode(pak));
        }
        std::filesystem::remove(local / "t.pak");
    }
}

// A range is taken only from a 206 answer whose Content-Range is the range asked for.
struct RangeAnswerCase {
    const char* name;
    const char* rule;
    bool accepted;
};

class RangeAnswerTest : public StreamingHttpTest, public ::testing::WithParamInterface<RangeAnswerCase> {};

TEST_P(RangeAnswerTest, OnlyTheRangeAskedForIsTaken)
{
    const std::string content = PatternBytes(100000, 3);
    served.Write("r.pak", content);
    // Each row sets how the server answers a range request.
    server.SetRule("/r.pak", GetParam().rule);
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t id = d.DownloadDirect("r.pak", 5000, 1000, 0, false);
    callbacks.rangeStart[id] = 5000;
    ASSERT_TRUE(WaitEnded(id));
    if (GetParam().accepted) {
        EXPECT_EQ(1, callbacks.Count('c', id));
        EXPECT_EQ(content.substr(5000, 1000), callbacks.bytes[id]);
        return;
    }
    // A refused answer delivers none of its bytes and ends with CURLE_RANGE_ERROR.
    EXPECT_EQ(CURLE_RANGE_ERROR, callbacks.FailureCode(id));
    EXPECT_EQ(0u, callbacks.DataBytes(id));
    PatchResultInfo::ValueMap values;
    d.GetStatistics(values);
    // Statistics name the failed URL and give a non-empty message.
    EXPECT_EQ(server.HttpUrl("/r.pak"), values["errorurl"].c_str());
    EXPECT_FALSE(values["errormessage"].empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, RangeAnswerTest,
                         ::testing::Values(RangeAnswerCase{"Honoured", "{}", true},
                                           RangeAnswerCase{"IgnoredWholeFile", R"({"ignore_range": true})", false},
                                           RangeAnswerCase{"OtherRange", R"({"range_start": 0})", false},
                                           RangeAnswerCase{"PartialWithoutRange",
                                                           R"({"status": 206, "body": "0123456789"})", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingHttpTest, WhatAFileHoldsForGoodIsInItWhileTheTransferRuns)
{
    // The server sends 300,000 bytes and then stalls: whatever the downloader vouches for by
    // then must be in the file already, byte for byte, for a reader beside the transfer.
    const std::string content = PatternBytes(600000, 9);
    served.Write("s.pak", content);
    server.SetRule("/s.pak", R"({"stall_after": 300000, "stall": 30})");
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t id = d.DownloadPak("s.pak", content.size(), 0, false);
    // Waits until 300,000 bytes have been counted. The stall then holds the transfer for 30
    // seconds, so the file is read while the transfer is still running.
    ASSERT_TRUE(PollUntil(d, [&] { return callbacks.counted[id] >= 300000; }));
    uint64_t written = 0;
    ASSERT_TRUE(d.GetFileWritten(id, written));
    EXPECT_GT(written, 0u);
    // What the downloader vouches for may lag behind what it received, but it can never run ahead
    // of the 300,000 bytes sent.
    EXPECT_LE(written, 300000u);
    const std::string file = TempFolder::Read(local / "s.pak");
    ASSERT_GE(file.size(), written);
    EXPECT_EQ(content.substr(0, written), file.substr(0, written));
    // Stops the transfer that is still stalled.
    d.Stop();
}

TEST_F(StreamingHttpTest, ConnectionDroppedMidTransferIsFetchedAgain)
{
    const std::string content = PatternBytes(600000, 5);
    served.Write("d.pak", content);
    // The first attempt is cut after 200,000 bytes and the second is reset after 1,000. Later
    // attempts get the plain answer.
    server.SetRule("/d.pak", R"({"attempts": [{"cut_after": 200000}, {"reset_after": 1000}]})");
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t whole = d.DownloadPak("d.pak", content.size(), 0, false);
    ASSERT_TRUE(WaitEnded(whole));
    EXPECT_EQ(1, callbacks.Count('c', whole));
    EXPECT_EQ(content, TempFolder::Read(local / "d.pak"));
    // Each byte counted once, also those sent again; the file was written twice in places, so
    // the downloader vouches for none of it before it is read whole.
    EXPECT_EQ(content.size(), callbacks.counted[whole]);
    uint64_t written = 0;
    EXPECT_FALSE(d.GetFileWritten(whole, written));

    server.SetRule("/d.pak", R"({"attempts": [{"cut_after": 3000}]})");
    // A range cut after 3,000 bytes is also asked for again and still delivers exactly its 100,000
    // bytes.
    const uint32_t range = d.DownloadDirect("d.pak", 1000, 100000, 0, false);
    callbacks.rangeStart[range] = 1000;
    ASSERT_TRUE(WaitEnded(range));
    EXPECT_EQ(1, callbacks.Count('c', range));
    EXPECT_EQ(content.substr(1000, 100000), callbacks.bytes[range]);
}

TEST_F(StreamingHttpTest, DataRefusedByTheCallbacksAbortsTheRequest)
{
    served.Write("a.pak", PatternBytes(400000));
    // Throttled so the transfer is still running when its data is refused.
    server.SetRule("/a.pak", R"({"throttle": 400000})");
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t id = d.DownloadPak("a.pak", 400000, 0, false);
    // Set after queuing but before any Poll; callbacks run only inside Poll, so no data has been
    // accepted before this.
    callbacks.accept = [&](uint32_t) { return false; };
    ASSERT_TRUE(WaitEnded(id));
    EXPECT_EQ(CURLE_WRITE_ERROR, callbacks.FailureCode(id));
    EXPECT_LT(callbacks.DataBytes(id), 400000u);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
TEST_F(StreamingHttpTest, StopEndsEveryRequestAndWaitsOnlyOnce)
{
    for (int i = 0; i < 6; ++i) {
        served.Write("s" + std::to_string(i) + ".pak", PatternBytes(100));
        server.SetRule("/s" + std::to_string(i) + ".pak", R"({"hold": 60})");
    }
    StreamingDownloaderHttp& d = StartHttp();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(d.DownloadPak(("s" + std::to_string(i) + ".pak").c_str(), 100, 0, false));
    // Four requests run and are held by the server; two are still queued.
    ASSERT_TRUE(WaitHeld(4));
    d.Stop();
    // Running transfers were cancelled, queued ones never started: each is reported once.
    for (uint32_t id : ids) {
        EXPECT_EQ(1, callbacks.Count('f', id)) << id;
        // Running and queued requests alike end with CURLE_ABORTED_BY_CALLBACK.
        EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, callbacks.FailureCode(id)) << id;
    }
    // Two "thread exiting" lines after the first Stop. The second Stop adds none.
    EXPECT_EQ(2, log.logger->CountContaining("Background downloader thread exiting."));
    d.Stop();
    EXPECT_EQ(2, log.logger->CountContaining("Background downloader thread exiting."));
    // A request made after the stop ends at once.
    const uint32_t late = d.DownloadPak("s0.pak", 100, 0, false);
    // One Poll delivers the failure of a request made after the stop.
    d.Poll();
    EXPECT_EQ(1, callbacks.Count('f', late));
    // Releases the server's held answers.
    server.Release();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST_F(StreamingHttpTest, FileNamesThatWouldLeaveTheFolderAreRefused)
{
    StreamingDownloaderHttp& d = StartHttp();
    // Names with "..", ".", backslashes, a trailing slash or a drive prefix are all refused.
    for (const char* path : {"x/..", "x/.", "a/..\\..\\evil.pak", "dir/", "c:evil.pak?q=1"}) {
        const uint32_t id = d.DownloadPak(path, 10, 0, false);
        ASSERT_TRUE(WaitEnded(id)) << path;
        // Refused as CURLE_URL_MALFORMAT, with no local path, before anything is sent.
        EXPECT_EQ(CURLE_URL_MALFORMAT, callbacks.FailureCode(id)) << path;
        EXPECT_TRUE(d.GetRequestPath(id).empty()) << path;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(StreamingHttpTest, UnopenableLocalFileFailsAndTheQueueGoesOn)
{
    served.Write("blocked.pak", PatternBytes(10));
    served.Write("fine.pak", PatternBytes(10));
    // A folder in the file's place makes opening the local file fail.
    std::filesystem::create_directories(local.Path() / "blocked.pak");  // a folder where the file goes
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t blocked = d.DownloadPak("blocked.pak", 10, 0, false);
    ASSERT_TRUE(WaitEnded(blocked));
    // Failing to open the file ends the request with CURLE_WRITE_ERROR.
    EXPECT_EQ(CURLE_WRITE_ERROR, callbacks.FailureCode(blocked));
    const uint32_t fine = d.DownloadPak("fine.pak", 10, 0, false);
    ASSERT_TRUE(WaitEnded(fine));
    EXPECT_EQ(1, callbacks.Count('c', fine));
}

TEST_F(StreamingHttpTest, FailedRequestLeavesTheOthersRunning)
{
    served.Write("ok.pak", PatternBytes(50000));
    server.SetRule("/ok.pak", R"({"hold": 60})");
    StreamingDownloaderHttp& d = StartHttp();
    const uint32_t ok = d.DownloadPak("ok.pak", 50000, 0, false);
    ASSERT_TRUE(WaitHeld(1));
    // The missing file fails while ok.pak is still held, and the held transfer still completes.
    const uint32_t missing = d.DownloadPak("missing.pak", 10, 0, false);
    ASSERT_TRUE(WaitEnded(missing));
    server.Release();
    ASSERT_TRUE(WaitEnded(ok));
    EXPECT_EQ(1, callbacks.Count('c', ok));
    // The queue still serves later requests.
    const uint32_t again = d.DownloadPak("ok.pak", 50000, 0, true);
    ASSERT_TRUE(WaitEnded(again));
    EXPECT_EQ(1, callbacks.Count('c', again));
}

TEST_F(StreamingHttpTest, LocalFolderServesFilesAndRanges)
{
    const std::string content = PatternBytes(70000, 9);
    served.Write("depot/v1/l.pak", content);
    StreamingDownloaderHttp& d = Start("file://" + (served / "depot/v1") + "/", false, true);
    const uint32_t whole = d.DownloadPak("l.pak", content.size(), 0, false);
    const uint32_t range = d.DownloadDirect("l.pak", 60000, 10000, 0, false);
    callbacks.rangeStart[range] = 60000;
    ASSERT_TRUE(PollUntil(d, [&] { return callbacks.Ended(whole) && callbacks.Ended(range); }));
    EXPECT_EQ(content, TempFolder::Read(local / "l.pak"));
    // 60,000 + 10,000 is the file's 70,000-byte end, so the range is the whole tail.
    EXPECT_EQ(content.substr(60000), callbacks.bytes[range]);
}

TEST_F(StreamingHttpTest, StatisticsNameTheHostAndTheLastFailure)
{
    served.Write("g.pak", PatternBytes(10));
    StreamingDownloaderHttp& d = StartHttp();
    PatchResultInfo::ValueMap values;
    d.GetStatistics(values);
    // Nothing has been transferred yet, so there are no statistics.
    EXPECT_TRUE(values.empty());

    const uint32_t good = d.DownloadDirect("g.pak", 0, 10, 0, false);
    ASSERT_TRUE(WaitEnded(good));
    d.GetStatistics(values);
    // After a good range the only value is the host's address.
    EXPECT_EQ(1u, values.size());
    EXPECT_EQ("127.0.0.1", std::string(values["hostip"].c_str()));

    const uint32_t bad = d.DownloadPak("gone.pak", 10, 0, false);
    ASSERT_TRUE(WaitEnded(bad));
    d.GetStatistics(values);
    // A failing whole file adds the failed URL and a message.
    EXPECT_EQ(server.HttpUrl("/gone.pak"), values["errorurl"].c_str());
    EXPECT_TRUE(values.contains("errormessage"));
}

// Request URLs and local names, without any transfer succeeding (nothing listens).
struct UrlCase {
    const char* name;
    const char* base;
    bool httpsAllowed;
    const char* path;
    const char* url;
    const char* fileName;
};

class RequestUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RequestUrlTest, UrlAndLocalName)
{
    const UrlCase& c = GetParam();
    TempFolder local;
    RecordingCallbacks callbacks;
    StreamingDownloaderHttp d;
    // The names lead to a loopback port where nothing listens: every transfer ends at once.
    zel::vector<zel::string> hosts;
    // Each host entry maps cdn.test on port 80 or 443 to 127.0.0.1.
    hosts.push_back("cdn.test:80:127.0.0.1");
    hosts.push_back("cdn.test:443:127.0.0.1");
    const zel::wstring folder(ToWide(local.Path().string() + "/").c_str());
    ASSERT_TRUE(d.Initialize(c.base, folder, hosts, false, c.httpsAllowed, &callbacks));
    const uint32_t whole = d.DownloadPak(c.path, 1, 0, false);
    // The range uses the same path and gets the same URL, but it has no local file.
    const uint32_t range = d.DownloadDirect(c.path, 0, 1, 0, true);
    EXPECT_EQ(1u, whole);
    EXPECT_EQ(2u, range);
    EXPECT_STREQ(c.url, d.GetRequestUrl(whole).c_str());
    EXPECT_STREQ(c.url, d.GetRequestUrl(range).c_str());
    EXPECT_EQ(local.Path().string() + "/" + c.fileName, ToUtf8(d.GetRequestPath(whole).c_str()));
    EXPECT_TRUE(d.GetRequestPath(range).empty());
    d.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestUrlTest,
    ::testing::Values(UrlCase{"Query", "http://cdn.test/v/", false, "assets/a.pak?sha1=AB",
                              "http://cdn.test/v/assets/a.pak?sha1=AB", "a.pak"},
                      UrlCase{"LastQuestionMark", "http://cdn.test/v/", false, "a.pak?x=1?sha1=AB",
                              "http://cdn.test/v/a.pak%3Fx%3D1?sha1=AB", "a.pak?x=1"},
                      UrlCase{"HttpsAllowed", "http://cdn.test/v/", true, "b/c.pak", "https://cdn.test/v/b/c.pak",
                              "c.pak"},
                      UrlCase{"HttpsBase", "https://cdn.test/v/", false, "c.pak", "https://cdn.test/v/c.pak", "c.pak"},
                      UrlCase{"FileBase", "file:///srv/depot/", true, "c.pak", "file:///srv/depot/c.pak", "c.pak"},
                      UrlCase{"NameWithSpace", "http://cdn.test/v/", false, "x/my file.pak",
                              "http://cdn.test/v/x/my%20file.pak", "my file.pak"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynamicDownloadListTest, HighestPriorityFirstThenOldest)
{
    // Ids 1 to 7 get priorities 1, 5, 5, -3, 5, 250 and 1, and each carries offset id × 10 and
    // length id.
    StreamingDownloaderHttp::DynamicDownloadList list;
    const int priorities[] = {1, 5, 5, -3, 5, 250, 1};
    for (uint32_t id = 1; id <= 7; ++id) {
        StreamingDownloaderHttp::Request request;
        request.id = id;
        request.url = "u";
        request.offset = id * 10;
        request.length = id;
        list.Add(request, priorities[id - 1]);
    }
    // Removing id 3 takes out one priority-5 entry. A second removal finds nothing.
    EXPECT_TRUE(list.Remove(3));
    EXPECT_FALSE(list.Remove(3));
    EXPECT_EQ(6, list.Count());
    std::vector<int32_t> order;
    DownloadListEntry entry;
    while (list.HasNext()) {
        list.Next(entry);
        order.push_back(entry.m_tag);
        EXPECT_EQ(static_cast<uint64_t>(entry.m_tag) * 10, entry.m_offset);
        EXPECT_EQ(static_cast<uint64_t>(entry.m_tag), entry.m_expectedSize);
    }
    // Id 6 (priority 250) comes first, then 2 and 5 (priority 5, older first), then 1 and 7
    // (priority 1), and last 4 (priority -3).
    EXPECT_EQ((std::vector<int32_t>{6, 2, 5, 1, 7, 4}), order);
    // Next on an empty list gives an entry with an empty path.
    EXPECT_TRUE(list.Next(entry).m_path.empty());
}

}  // namespace
}  // namespace ZEL::test
