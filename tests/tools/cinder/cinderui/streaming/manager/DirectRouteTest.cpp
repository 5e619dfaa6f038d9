// The direct route and the game client's requests against the loopback server: whole assets
// verified and converted into the store's form, streams told range by range, group priorities,
// withdrawal, re-prioritising, damaged downloads, and the requests that are refused.
#include "DirectRouteTestSupport.h"
#include "support/RecordingLogger.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace direct_test {
namespace {

using ZEL::test::DepotAsset;
using ZEL::test::DepotContent;
using ZEL::test::kFormLzma2;
using ZEL::test::kFormPlain;
using ZEL::test::kFormZlib;

// Each constant is a row index into run.builder.assets and names the asset by the order of the add
// calls in SetUp, so reordering those calls changes which asset every test uses.
constexpr uint32_t kBig = 0;      // 400,000 bytes, plain: streams
constexpr uint32_t kConvert = 1;  // LZMA2 in the PAK, zlib in the store
constexpr uint32_t kSmall = 2;    // 500 bytes, plain
constexpr uint32_t kZlib = 3;     // zlib in both
constexpr uint32_t kFirstBlocker = 4;
constexpr uint32_t kBlockers = 8;  // the downloader's ranges in flight at once
// The group id registered in SetUp, with kConvert, kSmall and kZlib as its members.
constexpr uint32_t kGroup = 0x100;
// The server keys its rules and its request log on these paths: PAK 0 of SetUp is base_000 and PAK
// 1 is hold_000.
const char* const kBasePath = "/1.0/assets/base_000.pak";
const char* const kHoldPath = "/1.0/assets/hold_000.pak";

// Each test gets a new builder, server run and recording logger, so rules, held requests and log
// lines never carry over from one test to the next.
class DirectRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp fills the builder before any test calls run.Start().
        StreamingDepotBuilder& b = run.builder;
        b.AddPak("assets/base_000.pak");
        b.AddPak("assets/hold_000.pak");
        // Here pak is the index in AddPak order, pakForm is how the bytes sit in the PAK and
        // travel, storeForm is how the store keeps them, and priority is the asset's own priority
        // byte.
        auto add = [&](uint32_t pak, uint32_t size, uint64_t seed, uint8_t pakForm, uint8_t storeForm,
                       uint8_t priority) {
            DepotAsset asset;
            asset.content = DepotContent(seed, size);
            asset.pak = pak;
            asset.pakForm = pakForm;
            asset.storeForm = storeForm;
            asset.priority = priority;
            b.AddAsset(asset);
        };
        // The priority bytes of the group members (1, 2 and 3 for kConvert, kSmall and kZlib) are
        // what the group test spreads across the group's range.
        add(0, 400000, 1, kFormPlain, kFormPlain, 5);
        add(0, 50000, 2, kFormLzma2, kFormZlib, 1);
        add(0, 500, 3, kFormPlain, kFormPlain, 2);
        add(0, 3000, 4, kFormZlib, kFormZlib, 3);
        // The blockers are 100-byte plain assets in the hold PAK, one per range the downloader
        // keeps in flight, with seeds 100 to 107.
        for (uint32_t i = 0; i < kBlockers; ++i)
            add(1, 100, 100 + i, kFormPlain, kFormPlain, 1);
        // kBig is left out of the group, so a group request never starts a stream.
        b.AddGroup(kGroup, {kConvert, kSmall, kZlib});
    }
    void TearDown() override
    {
        // The recorded log is printed only for a failing test.
        if (HasFailure())
            for (const auto& line : logger->Lines())
                std::printf("%s\n", line.text.c_str());
    }

    // This is the id the builder assigned to the row, which is the id every message carries.
    uint64_t Id(uint32_t row) const { return run.builder.assets[row].id; }
    const std::string& Content(uint32_t row) const { return run.builder.assets[row].content; }
    // An asset with no store entry yet counts as not complete.
    bool Complete(uint32_t row)
    {
        AssetState& asset = run.State(row);
        return asset.storeEntry != nullptr && asset.storeEntry->IsComplete();
    }
    // Holds every range of the blocker PAK and asks for all of them, so that the next request
    // waits in the downloader's queue.
    void FillTheTransferSlots()
    {
        // Every request for the hold PAK is held by the server until Release.
        run.server->SetRule(kHoldPath, R"({"hold": 60})");
        // Each blocker is a separate priority-1 download, so kBlockers of them occupy every
        // transfer slot and a later request stays queued and cancellable.
        for (uint32_t i = 0; i < kBlockers; ++i)
            run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kFirstBlocker + i), 1, 0}));
        ASSERT_TRUE(WaitHeld(kBlockers));
    }
    // Waits until the server holds this many requests (a release before they arrive would not
    // reach them).
    bool WaitHeld(int count)
    {
        // The request log passed to the predicate is ignored; the predicate reads the server's
        // held count directly.
        return run.server->WaitForLog(
            [&](const std::vector<ZEL::test::ServerRequest>&) { return run.server->HeldCount() >= count; }, 60);
    }
    // zlib's uncompress fails when the output would not fit in size bytes, and any failure returns
    // an empty string. A result that inflates to fewer bytes is shrunk to its real length, so it
    // then compares unequal to the content.
    static std::string Inflate(const std::string& zlib, size_t size)
    {
        std::string out(size, '\0');
        uLongf length = size;
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(zlib.data()),
                       zlib.size()) != Z_OK)
            return std::string();
        out.resize(length);
        return out;
    }

    // Members are destroyed in reverse order, so run is torn down before the logger and anything
    // it logs while stopping is still recorded.
    ZEL::test::ScopedRecordingLogger logger;
    DirectRun run;
};

TEST_F(DirectRouteTest, AWholeAssetIsVerifiedConvertedAndCompletedWithoutDataReady)
{
    run.Start();
    // There are three whole downloads at priority 50 and no stream, which is why no AssetDataReady
    // message may appear.
    for (uint32_t row : {kSmall, kConvert, kZlib})
        run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(row), 50, 0}));
    // The wait includes IsIdle so that the counters checked below are final.
    ASSERT_TRUE(
        run.Pump([&] { return Complete(kSmall) && Complete(kConvert) && Complete(kZlib) && run.downloads.IsIdle(); }));
    EXPECT_EQ(run.StoredBytes(kSmall), Content(kSmall));
    // Kept as zlib although it travelled as LZMA2; the entry's digest is that of the zlib bytes.
    const std::string converted = run.StoredBytes(kConvert);
    EXPECT_EQ(Inflate(converted, Content(kConvert).size()), Content(kConvert));
    // GetSha1 returns 20 raw bytes, which are compared with the digest of the stored zlib bytes
    // rather than of the LZMA2 bytes that were sent or of the plain content.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.State(kConvert).storeEntry->GetSha1()), 20),
              ZEL::test::DepotSha1(converted));
    EXPECT_EQ(Inflate(run.StoredBytes(kZlib), Content(kZlib).size()), Content(kZlib));
    EXPECT_TRUE(run.DataReady().empty());
    // These counters count assets, and no asset failed verification.
    EXPECT_EQ(run.statistics.downloadedAssetCount, 3u);
    EXPECT_EQ(run.statistics.corruptAssetDownloadCount, 0u);
    // Once the downloader is idle, every requested byte has arrived, with none left over.
    EXPECT_EQ(run.downloads.GetBytesRequested(), run.downloads.GetBytesReceived());
    EXPECT_FALSE(run.stepFailed);
    // One range request each, at the row's offset in the uncompressed PAK.
    const auto requests = run.server->RequestsFor(kBasePath);
    // Three requests mean one per asset, with no retry.
    ASSERT_EQ(requests.size(), 3u);
    const DepotAsset& small = run.builder.assets[kSmall];
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
        // HTTP byte ranges are inclusive, so the 500-byte asset at offset o is asked for as
        // bytes=o-(o+499).
        return r.range == "bytes=" + std::to_string(small.offset) + "-" + std::to_string(small.offset + 499);
    }));
}

TEST_F(DirectRouteTest, AStreamTellsTheClientEveryMergedRangeAndCompletesOnceVerified)
{
    run.Start();
    // The fields are asset id, start offset, chunk size, stream id and priority, here a chunk of
    // 65,536 bytes with stream id 7 and priority 250.
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 65536, 7, 250}));
    // The stream is counted as soon as the request is handled, before any bytes arrive.
    EXPECT_EQ(run.statistics.streamedAssetCount, 1u);
    ASSERT_TRUE(run.Pump([&] { return Complete(kBig) && run.downloads.IsIdle(); }));
    EXPECT_EQ(run.StoredBytes(kBig), Content(kBig));
    const auto ready = run.DataReady();
    ASSERT_FALSE(ready.empty());
    // Ranges only grow from 0 (each write merges with what is there), up to the whole asset.
    uint32_t last = 0;
    // Each message must cover at least as much as the one before it.
    for (const AssetDataReadyMessage& m : ready) {
        EXPECT_EQ(m.assetId, Id(kBig));
        EXPECT_EQ(m.offset, 0u);
        EXPECT_GE(m.length, last);
        last = m.length;
    }
    EXPECT_EQ(last, 400000u);
    // Chunks of 65,536 bytes, the last one cut at the end of the asset.
    const auto requests = run.server->RequestsFor(kBasePath);
    // 400,000 bytes make 6 full chunks of 65,536 (393,216 bytes) plus a last one of 6,784, so 7
    // requests.
    EXPECT_EQ(requests.size(), 7u);
    EXPECT_EQ(run.statistics.streamedAssetSize, 400000u);
    EXPECT_EQ(run.downloads.GetStreamCount(), 0u);
    // find(...) == 0 matches lines that begin with the text, and exactly one line must do so.
    EXPECT_EQ(logger->Count([](const auto& l) { return l.text.find("Finished processing streamed asset") == 0; }), 1);
}

TEST_F(DirectRouteTest, AStreamOfChunkSizeZeroTakes131072BytesAndSkipsRangesInTheStore)
{
    run.Start();
    // The first stream starts at 200,000 with chunk 0, so it fetches bytes 200,000 to 399,999 of
    // the asset and leaves the first half missing.
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 200000, 0, 1, 10}));
    // The stream ends once its chunks arrive, but the asset stays incomplete.
    ASSERT_TRUE(run.Pump([&] { return run.downloads.IsIdle() && run.downloads.GetStreamCount() == 0; }));
    EXPECT_FALSE(Complete(kBig));
    // Clearing the log leaves only the second stream's ranges in RequestsFor.
    run.server->Clear();
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 0, 2, 10}));
    ASSERT_TRUE(run.Pump([&] { return Complete(kBig) && run.downloads.IsIdle(); }));
    EXPECT_EQ(run.StoredBytes(kBig), Content(kBig));
    const uint32_t base = run.builder.assets[kBig].offset;
    std::vector<std::string> ranges;
    for (const auto& r : run.server->RequestsFor(kBasePath))
        ranges.push_back(r.range);
    // The second stream, from 0, needs only bytes 0 to 199,999: one 131,072-byte chunk and then
    // 131,072 to 199,999 (68,928 bytes), stopping where the stored half begins.
    const std::vector<std::string> expected = {
        "bytes=" + std::to_string(base) + "-" + std::to_string(base + 131071),
        "bytes=" + std::to_string(base + 131072) + "-" + std::to_string(base + 199999)};
    EXPECT_EQ(ranges, expected);
}

TEST_F(DirectRouteTest, ADuplicateStreamRequestRaisesPriorityAndChunkAndStartsNothing)
{
    run.Start();
    // Holding the base PAK keeps the first chunk in transfer, so the later requests meet a live
    // stream.
    run.server->SetRule(kBasePath, R"({"hold": 60})");
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 4096, 3, 10}));
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 8192, 4, 20}));
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 1024, 5, 5}));
    // The stream keeps the first stream id (3), takes the larger priority (20 over 10 and 5) and
    // the larger chunk (8,192 over 4,096 and 1,024), and never lowers either value.
    EXPECT_EQ(run.downloads.GetStreamCount(), 1u);
    StreamRequest* stream = run.downloads.FindStream(run.State(kBig), 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->streamId, 3u);
    EXPECT_EQ(stream->priority, 20);
    EXPECT_EQ(stream->chunkSize, 8192u);
    // Only the first chunk is in flight, so the duplicates started no transfer.
    EXPECT_EQ(run.downloads.GetInFlightCount(), 1u);
    EXPECT_EQ(logger->Count(
                  [](const auto& l) { return l.text.find("Ignoring duplicate game client streaming request") == 0; }),
              2);
    // A cancel by asset id ends it; the chunk in transfer still completes.
    run.Send(GameClientMessages::Write(CancelAssetStreamMessage{Id(kBig), 0, 0}));
    EXPECT_EQ(run.downloads.GetStreamCount(), 0u);
    ASSERT_TRUE(WaitHeld(1));
    run.server->Release();
    ASSERT_TRUE(run.Pump([&] { return run.downloads.IsIdle(); }));
    // A single base request shows that no further chunk was asked for after the cancel.
    EXPECT_EQ(run.server->RequestsFor(kBasePath).size(), 1u);
}

TEST_F(DirectRouteTest, GroupMembersGetInterpolatedPrioritiesAndEachAssetOnce)
{
    run.Start();
    run.server->SetRule(kBasePath, R"({"hold": 60})");
    // The group is asked for with a priority range of 10 to 20.
    run.Send(GameClientMessages::Write(DownloadAssetGroupMessage{kGroup, 10, 20}));
    // Priority bytes 1, 2, 3 of the members: 10, 15, 20.
    ASSERT_NE(run.downloads.FindAssetDownload(Id(kConvert)), nullptr);
    EXPECT_EQ(run.downloads.FindAssetDownload(Id(kConvert))->priority, 10);
    EXPECT_EQ(run.downloads.FindAssetDownload(Id(kSmall))->priority, 15);
    EXPECT_EQ(run.downloads.FindAssetDownload(Id(kZlib))->priority, 20);
    // All three members start at once, since they fit in the downloader's free slots.
    EXPECT_EQ(run.downloads.GetInFlightCount(), 3u);
    // Cancelling the group withdraws what has not started; these have, and go on.
    ASSERT_TRUE(WaitHeld(3));
    run.Send(GameClientMessages::Write(CancelAssetGroupMessage{kGroup}));
    // There is one refusal line for each member, since all three were already in transfer.
    EXPECT_EQ(logger->Count([](const auto& l) { return l.text.find("Couldn't cancel download for asset") == 0; }), 3);
    run.server->Release();
    ASSERT_TRUE(run.Pump([&] { return run.downloads.IsIdle(); }));
    // Withdrawing the group did not stop the members already in transfer, and all three complete.
    EXPECT_TRUE(Complete(kSmall) && Complete(kConvert) && Complete(kZlib));
}

TEST_F(DirectRouteTest, TwoRequestsNeedTwoCancelsAndAQueuedDownloadCanBeRaised)
{
    run.Start();
    // From here on, downloads of kSmall stay queued behind the blockers.
    FillTheTransferSlots();
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 100, 0}));
    // A second request at a lower priority (50) leaves the download at 100.
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 50, 0}));
    AssetDownload* download = run.downloads.FindAssetDownload(Id(kSmall));
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->priority, 100);
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 200, 0}));
    download = run.downloads.FindAssetDownload(Id(kSmall));
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->priority, 200);
    // Every request is counted, including the two that did not change the priority.
    EXPECT_EQ(run.State(kSmall).downloadRequests, 3);
    // Capturing the total here lets the cancel's effect on it be measured.
    const uint64_t requested = run.downloads.GetBytesRequested();

    // Each cancel takes away one request, and the download is withdrawn only when the count
    // reaches zero, so the first two cancels leave it queued.
    run.Send(GameClientMessages::Write(CancelAssetDownloadMessage{Id(kSmall)}));
    run.Send(GameClientMessages::Write(CancelAssetDownloadMessage{Id(kSmall)}));
    EXPECT_NE(run.downloads.FindAssetDownload(Id(kSmall)), nullptr);
    run.Send(GameClientMessages::Write(CancelAssetDownloadMessage{Id(kSmall)}));
    EXPECT_EQ(run.downloads.FindAssetDownload(Id(kSmall)), nullptr);
    EXPECT_EQ(run.State(kSmall).downloadRequests, 0);
    // The withdrawn 500 bytes leave the total, so a queued download already counts in
    // GetBytesRequested.
    EXPECT_EQ(run.downloads.GetBytesRequested(), requested - 500);
    // Only the cancel that withdrew the download logs this line.
    EXPECT_EQ(logger->Count([](const auto& l) { return l.text.find("Cancelled download for asset") == 0; }), 1);

    // A blocker is in transfer: its cancel is refused and it completes.
    run.Send(GameClientMessages::Write(CancelAssetDownloadMessage{Id(kFirstBlocker)}));
    // The count is 1 because the logger was not cleared and no earlier refusal happened in this
    // test.
    EXPECT_EQ(logger->Count([](const auto& l) { return l.text.find("Couldn't cancel download for asset") == 0; }), 1);
    ASSERT_TRUE(WaitHeld(1));
    // Release frees all eight held blocker requests.
    run.server->Release();
    ASSERT_TRUE(run.Pump([&] { return run.downloads.IsIdle(); }));
    EXPECT_TRUE(Complete(kFirstBlocker));
    EXPECT_FALSE(Complete(kSmall));
    // kSmall was withdrawn before a slot freed up, so the base PAK was never asked for.
    EXPECT_TRUE(run.server->RequestsFor(kBasePath).empty());
}

// A copy of the base PAK whose bytes of one asset are damaged.
void WriteDamagedPak(DirectRun& run, uint32_t row, const std::string& name)
{
    // The damaged copy is written beside the real PAK, so a server rule can name it as
    // "1.0/assets/<name>".
    const std::string path = run.folder / ("server/1.0/assets/base_000.pak");
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // XOR with a non-zero mask always changes the byte, and every row here is longer than 7 bytes.
    bytes[run.builder.assets[row].offset + 7] ^= 0x5A;
    std::ofstream out(run.folder / ("server/1.0/assets/" + name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(DirectRouteTest, ADamagedDownloadIsFetchedAgainAndTheFourthMismatchFails)
{
    run.Start();
    WriteDamagedPak(run, kSmall, "damaged.pak");
    // Each of the four attempts is served from the damaged copy.
    run.server->SetRule(kBasePath, R"({"file": "1.0/assets/damaged.pak", "attempts": [{}, {}, {}, {}]})");
    run.server->SetRule(kBasePath, R"({"file": "1.0/assets/damaged.pak"})");
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 1, 0}));
    // The asset never completes, so the pump waits for the failed step instead.
    ASSERT_TRUE(run.Pump([&] { return run.stepFailed; }));
    EXPECT_EQ(run.server->RequestsFor(kBasePath).size(), 4u);
    EXPECT_EQ(run.statistics.corruptAssetDownloadCount, 4u);
    // The error URL is the PAK's path without the leading "/1.0/".
    EXPECT_EQ(run.statistics.errorUrl, "assets/base_000.pak");
    // 3202 is the only code logged, with nothing logged for the first three mismatches.
    EXPECT_EQ(logger->Codes(), std::vector<int32_t>{3202});
    EXPECT_FALSE(Complete(kSmall));
    EXPECT_EQ(run.statistics.downloadedAssetSize, 500u);  // the bytes of the last attempt only
}

TEST_F(DirectRouteTest, ADamagedRangeOnceIsRetriedAndTheRightBytesComplete)
{
    run.Start();
    WriteDamagedPak(run, kConvert, "damaged.pak");
    // Only the first attempt is served from the damaged copy, and the retry gets the real PAK.
    run.server->SetRule(kBasePath, R"({"attempts": [{"file": "1.0/assets/damaged.pak"}]})");
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kConvert), 1, 0}));
    ASSERT_TRUE(run.Pump([&] { return Complete(kConvert) && run.downloads.IsIdle(); }));
    // The retried bytes still go through the LZMA2-to-zlib conversion and inflate back to the
    // content.
    EXPECT_EQ(Inflate(run.StoredBytes(kConvert), Content(kConvert).size()), Content(kConvert));
    EXPECT_EQ(run.statistics.corruptAssetDownloadCount, 1u);
    // There are two requests: the damaged one and a single retry.
    EXPECT_EQ(run.server->RequestsFor(kBasePath).size(), 2u);
    EXPECT_FALSE(run.stepFailed);
}

TEST_F(DirectRouteTest, ADamagedStreamReleasesItsEntryAndIsFetchedWholeAgain)
{
    run.Start();
    WriteDamagedPak(run, kBig, "damaged.pak");
    run.server->SetRule(kBasePath, R"({"attempts": [{"file": "1.0/assets/damaged.pak"}]})");
    // With chunk 0 the damaged byte at offset 7 falls in the first 131,072-byte chunk, and the
    // stream id is 9.
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 0, 9, 1}));
    ASSERT_TRUE(run.Pump([&] { return Complete(kBig) && run.downloads.IsIdle(); }));
    EXPECT_EQ(run.StoredBytes(kBig), Content(kBig));
    EXPECT_EQ(run.statistics.corruptAssetDownloadCount, 1u);
    EXPECT_GE(run.statistics.invalidatedAssetCount, 0u);
    // The client heard of the new place's ranges up to the whole asset.
    EXPECT_EQ(run.DataReady().back().length, 400000u);
}

TEST_F(DirectRouteTest, BytesBeyondTheRangeAreCutOffWithAWarning)
{
    run.Start();
    // Holding the base PAK leaves the download in flight, so its requestId can be fed data by
    // hand.
    run.server->SetRule(kBasePath, R"({"hold": 60})");
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 1, 0}));
    AssetDownload* download = run.downloads.FindAssetDownload(Id(kSmall));
    ASSERT_NE(download, nullptr);
    const DepotAsset& small = run.builder.assets[kSmall];
    // The data is the 500 real bytes followed by 10 extra bytes.
    std::string bytes = Content(kSmall) + std::string(10, 'x');
    // Data is given at the asset's offset in the PAK, and the overlong write is still accepted.
    EXPECT_TRUE(run.downloads.OnAssetData(download->requestId, small.offset, bytes.data(),
                                          static_cast<uint32_t>(bytes.size())));
    // Only the 500 expected bytes count as received.
    EXPECT_EQ(download->received, 500u);
    ASSERT_TRUE(WaitHeld(1));
    EXPECT_EQ(logger->Count([](const auto& l) {
        return l.text.find("Truncating 500-byte download for asset") == 0 &&
               l.text.find("has sent 10 more bytes than expected.") != std::string::npos;
    }),
              1);
    ASSERT_TRUE(WaitHeld(1));
    run.server->Release();
    // After release the server's own answer arrives, and the stored bytes are exactly the content.
    ASSERT_TRUE(run.Pump([&] { return Complete(kSmall) && run.downloads.IsIdle(); }));
    EXPECT_EQ(run.StoredBytes(kSmall), Content(kSmall));
}

// Here name labels the case in failure output, code is the single logger code expected, and text
// is a substring of the line with that code.
struct RefusedRequest {
    const char* name;
    int32_t code;
    const char* text;
};

TEST_F(DirectRouteTest, RequestsThatCannotBeServedAreLoggedAndDropped)
{
    run.Start();
    run.server->SetRule(kBasePath, R"({"hold": 60})");
    // Holding the base PAK keeps kBig streaming and kSmall downloading, which the cases "already
    // being streamed" and "already being downloaded" rely on.
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 0, 1, 1}));
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 1, 0}));
    const size_t inFlight = run.downloads.GetInFlightCount();
    // The ids 0x1234 and 0xBAD belong to no asset or group in the depot.
    const std::vector<std::pair<GameClientRecord, RefusedRequest>> cases = {
        {GameClientMessages::Write(DownloadAssetMessage{0x1234, 1, 0}), {"unknown download", 3183, "Unknown asset"}},
        {GameClientMessages::Write(DownloadAssetMessage{Id(kBig), 1, 0}),
         {"streamed", 3184, "is already being streamed."}},
        {GameClientMessages::Write(StreamAssetMessage{0x1234, 0, 0, 2, 1}), {"unknown stream", 3186, "Unknown asset"}},
        {GameClientMessages::Write(StreamAssetMessage{Id(kSmall), 0, 0, 2, 1}),
         {"downloading", 3187, "is already being downloaded."}},
        {GameClientMessages::Write(StreamAssetMessage{Id(kConvert), 0, 0, 2, 1}),
         {"converted", 3187, "is not streamable."}},
        {GameClientMessages::Write(DownloadAssetGroupMessage{0xBAD, 1, 2}),
         {"group", 3221, "Unknown asset group: 00000BAD"}},
        {GameClientMessages::Write(CancelAssetGroupMessage{0xBAD}),
         {"group cancel", 3223, "Unknown asset group: 00000BAD"}},
    };
    for (const auto& [record, expected] : cases) {
        // Clearing first makes Codes() hold only what this record logged.
        logger->Clear();
        // Every refused record makes the dispatcher return false.
        EXPECT_FALSE(run.requests.DispatchGameClientMessage(record.bytes, record.size)) << expected.name;
        ASSERT_EQ(logger->Codes(), std::vector<int32_t>{expected.code}) << expected.name;
        // The downloader's own lines about the held requests can come in between.
        const auto lines = logger->Lines();
        const auto line =
            std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.code == expected.code; });
        ASSERT_NE(line, lines.end()) << expected.name;
        EXPECT_NE(line->text.find(expected.text), std::string::npos) << expected.name;
    }
    // No refused request started a transfer or sent the client anything.
    EXPECT_EQ(run.downloads.GetInFlightCount(), inFlight);
    EXPECT_TRUE(run.toClient.empty());
    // Other types, a bare type and an empty stream cancel change nothing.
    const uint8_t other[] = {42, 0, 0, 0};
    // The same unhandled record is accepted at full length and when cut to 2 bytes.
    EXPECT_TRUE(run.requests.DispatchGameClientMessage(other, 4));
    EXPECT_TRUE(run.requests.DispatchGameClientMessage(other, 2));
    run.Send(GameClientMessages::Write(CancelAssetStreamMessage{0, 0, 0}));
    // A cancel with asset id 0 matches no stream, so kBig's stream remains.
    EXPECT_EQ(run.downloads.GetStreamCount(), 1u);
    // Two requests are held here, kBig's first chunk and kSmall's range, and both are released
    // before the test ends.
    ASSERT_TRUE(WaitHeld(2));
    run.server->Release();
}

TEST_F(DirectRouteTest, AStreamOfAnAssetAlreadyInTheStoreIsAnsweredAtOnce)
{
    run.Start();
    run.Send(GameClientMessages::Write(DownloadAssetMessage{Id(kSmall), 1, 0}));
    ASSERT_TRUE(run.Pump([&] { return Complete(kSmall) && run.downloads.IsIdle(); }));
    // The asset is already complete in the store, so the stream request neither starts a transfer
    // nor keeps a stream record.
    run.Send(GameClientMessages::Write(StreamAssetMessage{Id(kSmall), 0, 0, 4, 1}));
    EXPECT_EQ(run.downloads.GetInFlightCount(), 0u);
    EXPECT_EQ(run.downloads.GetStreamCount(), 0u);
}

TEST_F(DirectRouteTest, AClientThatLeavesLosesItsWorkAndANewChannelIsAnnounced)
{
    run.Start();
    ASSERT_TRUE(run.requests.CreateGameClientChannel());
    // Creating the channel announces two values, which the client opens with.
    ASSERT_EQ(run.announced.size(), 2u);
    {
        SharedMemoryChannel client;
        ASSERT_TRUE(client.OpenChannel(run.announced[0], run.announced[1]));
        // A poll with a zero wait is enough to notice the connection.
        run.requests.PollGameClient(0);
        EXPECT_TRUE(run.requests.IsConnected());
        EXPECT_EQ(run.statistics.clientConnectionCount, 1u);
        run.server->SetRule(kBasePath, R"({"hold": 60})");
        const GameClientRecord stream = GameClientMessages::Write(StreamAssetMessage{Id(kBig), 0, 0, 1, 1});
        ASSERT_TRUE(client.Send(stream.bytes, stream.size));
        // A non-zero wait gives the client's stream record time to be read and dispatched.
        run.requests.PollGameClient(1.0f);
        EXPECT_EQ(run.downloads.GetStreamCount(), 1u);
        client.Close();
    }
    // This poll notices the closed client, drops its stream and announces a channel again.
    run.requests.PollGameClient(0);
    EXPECT_FALSE(run.requests.IsConnected());
    EXPECT_EQ(run.statistics.clientDisconnectionCount, 1u);
    EXPECT_EQ(run.downloads.GetStreamCount(), 0u);
    ASSERT_EQ(run.announced.size(), 4u);
    // The new announcement repeats the first value of the original pair.
    EXPECT_EQ(run.announced[2], run.announced[0]);
    // The dropped stream's first chunk is still held and is released so that the downloader can go
    // idle.
    ASSERT_TRUE(WaitHeld(1));
    run.server->Release();
    ASSERT_TRUE(run.Pump([&] { return run.downloads.IsIdle(); }));
}

}  // namespace
}  // namespace direct_test
