// The streaming manager's parts: thread counts, settings, the downloader choice, PAK URLs, the
// asset codecs, the statistics text, termination, the disk check, the remote logger, the
// launcher's commands and the PAK transfer throttle.
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <cstring>
#include <sstream>

#include "cinder/cinderui/streaming/StreamingHex.h"
#include "cinder/cinderui/streaming/StreamingSha1.h"
#include "cinder/cinderui/streaming/manager/AssetCodec.h"
#include "cinder/cinderui/streaming/manager/RemoteLogger.h"
#include "support/RecordingLogger.h"
#include "tools/cinder/cinderui/streaming/StreamingTestSupport.h"
#include "tools/cinder/cinderui/streaming/manager/ManagerTestSupport.h"

namespace ZEL {

// The manager with its protected steps and fields open to the tests.
class ProbeManager : public StreamingManager {
public:
    using StreamingManager::CreateDownloader;
    using StreamingManager::m_depot;
    using StreamingManager::m_paused;
    using StreamingManager::m_statistics;
    using StreamingManager::m_throttled;
    using StreamingManager::StartPakInsertion;

    // Direct downloads in flight as the throttle sees them.
    uint32_t GetDirectDownloadCount() const override { return directDownloads; }
    // The count that the overridden GetDirectDownloadCount reports; the throttle tests assign it
    // directly and then call UpdateThrottle, so no real direct downloads are needed to reach each
    // throttle state.
    uint32_t directDownloads = 0;
};

}  // namespace ZEL

namespace {

using namespace manager_test;
using ZEL::AssetCodec;
using ZEL::ProbeManager;
using ZEL::StreamingManager;

// Builds the bytes of one launcher command as the channel carries it: a single U32 holding the
// command type. The bytes are copied out of the writer, so the vector stays valid after the writer
// is gone, and it can be passed to channel.SendCommand.
std::vector<uint8_t> Command(uint32_t type)
{
    ZEL::MessageWriter writer(8);
    writer.AppendU32(type);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetSize());
}

// ---- Thread counts --------------------------------------------------------------------------

struct ThreadRow {
    // The processor count injected into the thread-count functions, so the results do not depend
    // on the machine running the test.
    uint32_t processors;
    // A PAK thread setting; 0 in a row leaves the count to the processor rule, any other value is
    // taken as it stands.
    int32_t pakSetting;
    int32_t assetSetting;
    // The PAK pool size expected for the row, e.g. 8 processors and no setting give 7.
    uint32_t pakThreads;
    // The asset pool size expected for the row, e.g. 8 processors and no setting give 4.
    uint32_t assetThreads;
};

class ThreadCounts : public ::testing::TestWithParam<ThreadRow> {};

// Both counts are pure functions of the processor count and the setting, so they are checked here
// without a manager.
TEST_P(ThreadCounts, FollowTheProcessorsUnlessSet)
{
    const ThreadRow& row = GetParam();
    EXPECT_EQ(row.pakThreads, StreamingManager::PakThreadCount(row.processors, row.pakSetting));
    EXPECT_EQ(row.assetThreads, StreamingManager::AssetThreadCount(row.processors, row.assetSetting));
}

// Without settings, 1 and 2 processors give one thread each, 3 give 2 PAK and 1 asset, 8 give 7
// and 4, and 64 and 80 both give 31 and 32, so the counts stop growing. A nonzero setting is used
// as it stands: 5 and 9 on a single processor, 40 and 40 on 64, which is above both of those
// limits.
INSTANTIATE_TEST_SUITE_P(Rows, ThreadCounts,
                         ::testing::Values(ThreadRow{1, 0, 0, 1, 1}, ThreadRow{2, 0, 0, 1, 1}, ThreadRow{3, 0, 0, 2, 1},
                                           ThreadRow{8, 0, 0, 7, 4}, ThreadRow{64, 0, 0, 31, 32},
                                           ThreadRow{80, 0, 0, 31, 32}, ThreadRow{1, 5, 9, 5, 9},
                                           ThreadRow{64, 40, 40, 40, 40}));

// The counts reach the pools that Initialize starts, on injected processor counts.
TEST(StreamingManagerStart, InitializeSizesBothPoolsAndReadsTheSettings)
{
    DepotFolders folders;
    struct Case {
        uint32_t processors;
        uint32_t pak;
        uint32_t asset;
    };
    // For each injected processor count, Initialize must size both pools from the same rule as the
    // table above. The active PAK job limit starts equal to the PAK thread count, and the
    // processor count is recorded in the run statistics.
    for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 1}, Case{8, 7, 4}}) {
        ProbeManager manager;
        // The count is set before Initialize because Initialize is the call that sizes the pools.
        manager.SetProcessorCount(c.processors);
        // The depot URL points at port 1 of the loopback address; this test checks only what
        // Initialize sets up.
        ASSERT_TRUE(manager.Initialize(MakeDepot(folders, "http://127.0.0.1:1/"), "v1", "v1", {}, nullptr));
        EXPECT_EQ(c.pak, manager.GetPakThreadCount()) << c.processors;
        EXPECT_EQ(c.asset, manager.GetAssetThreadCount()) << c.processors;
        EXPECT_EQ(c.pak, manager.GetActivePakJobLimit());
        EXPECT_EQ(c.processors, manager.GetRunStatistics().processorCount);
    }
    // The settings win; the language comes from the settings when the depot names none.
    DepotFolders::SetPatcherSetting("Patcher/PakProcessorThreads", 3);
    DepotFolders::SetPatcherSetting("Patcher/AssetProcessorThreads", 2);
    // With the depot's AssetLanguage emptied below, this setting is where the language comes from;
    // the statistics record it as 3.
    DepotFolders::SetPatcherSetting("Patcher/Language", "German");
    // AllowP2P 0 shows up as p2pDisabled 1 in the run statistics.
    DepotFolders::SetPatcherSetting("Patcher/AllowP2P", 0);
    ZEL::PatchDepotConfig depot = MakeDepot(folders, "http://127.0.0.1:1/");
    depot.AssetLanguage = "";
    ProbeManager manager;
    manager.SetProcessorCount(8);
    ASSERT_TRUE(manager.Initialize(depot, "v1", "v1", {}, nullptr));
    EXPECT_EQ(3u, manager.GetPakThreadCount());
    EXPECT_EQ(2u, manager.GetAssetThreadCount());
    EXPECT_EQ(3u, manager.GetRunStatistics().language);
    EXPECT_EQ(1u, manager.GetRunStatistics().p2pDisabled);
    // The asset folder is the depot's local folder plus "/assets", and the download folder is
    // taken as the depot folders give it.
    EXPECT_EQ(folders.local + "/assets", manager.GetAssetFolder());
    EXPECT_EQ(folders.download, manager.GetDownloadFolder());
}

// ---- The downloader choice ------------------------------------------------------------------

struct ChoiceRow {
    const char* name;
    int32_t patchType;
    // The Patcher/StreamingMode setting, written before Initialize so that the choice made in
    // CreateDownloader sees it.
    int32_t mode;
    int32_t allowP2p;
    // The downloader kind expected in the statistics; in the table, rows in local mode give 1 and
    // rows that end up on HTTP give 2.
    uint32_t kind;  // 0: no downloader, the choice fails
};

class DownloaderChoice : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(DownloaderChoice, FollowsPatchTypeAndMode)
{
    DepotFolders folders;
    const ChoiceRow& row = GetParam();
    DepotFolders::SetPatcherSetting("Patcher/StreamingMode", row.mode);
    DepotFolders::SetPatcherSetting("Patcher/AllowP2P", row.allowP2p);
    // Catches the lines the choice logs, so that a failed choice does not reach any other logger.
    ZEL::test::ScopedRecordingLogger log;
    ProbeManager manager;
    manager.SetProcessorCount(1);
    ZEL::PatchDepotConfig depot = MakeDepot(folders, "http://127.0.0.1:1");
    depot.PatchType = row.patchType;
    ASSERT_TRUE(manager.Initialize(depot, "v1", "v1", {}, nullptr));
    // CreateDownloader returns true exactly when a kind is chosen; the statistic holds the kind,
    // which is 0 when the choice fails, and GetDownloader is null in that case.
    EXPECT_EQ(row.kind != 0, manager.CreateDownloader());
    EXPECT_EQ(row.kind, manager.GetRunStatistics().downloader);
    EXPECT_EQ(row.kind != 0, manager.GetDownloader() != nullptr);
}

// The HTTP patch type (1) gets kind 2 in automatic, HTTP and peer mode, and kind 1 in local mode.
// Types 2 and 3 in automatic mode fall back to kind 2 when P2P is not allowed. Type 3 has no
// downloader in automatic mode with P2P allowed, nor in peer mode. Type 0 has none, and neither
// does any mode outside the table, such as 7.
INSTANTIATE_TEST_SUITE_P(Rows, DownloaderChoice,
                         ::testing::Values(ChoiceRow{"HttpAutomatic", 1, 0, 1, 2}, ChoiceRow{"HttpLocal", 1, 1, 1, 1},
                                           ChoiceRow{"HttpHttp", 1, 2, 1, 2}, ChoiceRow{"HttpPeer", 1, 3, 1, 2},
                                           ChoiceRow{"PeerAutomaticWithoutP2p", 2, 0, 0, 2},
                                           ChoiceRow{"PeerLocal", 2, 1, 1, 1}, ChoiceRow{"PeerHttp", 2, 2, 1, 2},
                                           ChoiceRow{"GridAutomaticWithoutP2p", 3, 0, 0, 2},
                                           ChoiceRow{"GridAutomatic", 3, 0, 1, 0}, ChoiceRow{"GridPeer", 3, 3, 1, 0},
                                           ChoiceRow{"GridLocal", 3, 1, 1, 1}, ChoiceRow{"Classic", 0, 2, 1, 0},
                                           ChoiceRow{"ModeOutsideTheTable", 1, 7, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A combination without a downloader ends the run with 207 and says why.
TEST(StreamingManagerStart, NoDownloaderFailsTheRunWith207)
{
    DepotFolders folders;
    StreamingDepotBuilder builder;
    builder.AddPak("assets/core_000.pak");
    builder.AddAsset(0, "content");
    std::string error;
    ASSERT_TRUE(builder.WritePaks(folders.server + "/v1", error)) << error;
    ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
    // Streaming mode 3 with the grid patch type is the GridPeer row of the table above, a
    // combination that has no downloader.
    DepotFolders::SetPatcherSetting("Patcher/StreamingMode", 3);
    ZEL::PatchDepotConfig depot = MakeDepot(folders, "http://127.0.0.1:1/");
    depot.PatchType = kPatchTypeGridLoadStreaming;
    StreamingManager manager;
    LauncherSide launcher;
    // The run fails while it is being set up; the launcher side still receives the log line giving
    // the patch type and mode.
    EXPECT_FALSE(launcher.Run(manager, depot));
    EXPECT_EQ(ZEL::kResultWorkerFailed, manager.GetResultCode());
    EXPECT_TRUE(launcher.HasLine("No streaming downloader for patch type 3 in streaming mode 3."));
}

// ---- URLs -----------------------------------------------------------------------------------

TEST(PakUrls, NameSuffixAndDigestOfTheFileSent)
{
    DepotFolders folders;
    StreamingDepotBuilder builder;
    builder.AddPak("assets/a.pak");
    // b is sent zlib-compressed and c LZMA2-compressed, so the three URLs differ in their suffix
    // and in which digest they carry.
    builder.AddPak("assets/b.pak", ZEL::test::kFormZlib);
    builder.AddPak("assets/c.pak", ZEL::test::kFormLzma2);
    for (uint32_t pak = 0; pak < 3; ++pak)
        builder.AddAsset(pak, ZEL::test::DepotContent(pak + 1, 5000));
    std::string error;
    ASSERT_TRUE(builder.WritePaks(folders.server, error)) << error;
    ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
    ProbeManager manager;
    // The asset map reads the manifest without Initialize; PakUrl and PakRangeUrl work from its
    // PakState entries.
    ASSERT_TRUE(manager.GetAssetMap().InitializeManifest(folders.local + "/assets.manifest"));
    const auto& paks = manager.GetAssetMap().GetPaks();
    auto hex = [](const std::string& digest) {
        return ZEL::DigestToHex(reinterpret_cast<const uint8_t*>(digest.data()));
    };

    // Setting the downloader kind and the patch type directly selects the URL form without running
    // a choice.
    manager.m_statistics.downloader = StreamingManager::kDownloaderHttp;
    manager.m_depot.PatchType = kPatchTypeHttpStreaming;
    // HTTP downloader on the HTTP patch type: the PAK name, the suffix of its compression, and
    // "?sha1=" with the digest of the bytes actually sent, which is the compressed digest for b
    // and c.
    EXPECT_EQ("assets/a.pak?sha1=" + hex(builder.paks[0].sha1), manager.PakUrl(paks[0]));
    EXPECT_EQ("assets/b.pak.zlib?sha1=" + hex(builder.paks[1].compressedSha1), manager.PakUrl(paks[1]));
    EXPECT_EQ("assets/c.pak.lzma2?sha1=" + hex(builder.paks[2].compressedSha1), manager.PakUrl(paks[2]));
    // Byte ranges come from the uncompressed file.
    EXPECT_EQ("assets/c.pak?sha1=" + hex(builder.paks[2].sha1), manager.PakRangeUrl(paks[2]));

    // The local downloader gets the same name and suffix but no digest query, for a full fetch and
    // for a range fetch alike.
    manager.m_statistics.downloader = StreamingManager::kDownloaderLocal;
    EXPECT_EQ("assets/c.pak.lzma2", manager.PakUrl(paks[2]));
    EXPECT_EQ("assets/c.pak", manager.PakRangeUrl(paks[2]));
    // The HTTP downloader on the grid patch type also drops the query, so the query depends on
    // both the downloader and the patch type.
    manager.m_statistics.downloader = StreamingManager::kDownloaderHttp;
    manager.m_depot.PatchType = kPatchTypeGridLoadStreaming;
    EXPECT_EQ("assets/b.pak.zlib", manager.PakUrl(paks[1]));
}

// ---- Codecs ---------------------------------------------------------------------------------

struct CodecRow {
    const char* name;
    // The codec number: 1 is zlib and 2 is LZMA2 (AssetCodec::kZlib and kLzma2); other numbers
    // pass bytes through unchanged.
    uint8_t code;
    uint32_t size;
};

class AssetCodecs : public ::testing::TestWithParam<CodecRow> {};

TEST_P(AssetCodecs, EncodeThenDecodeGivesTheBytesBack)
{
    const CodecRow& row = GetParam();
    const std::string content = ZEL::test::DepotContent(7, row.size);
    const auto* input = reinterpret_cast<const uint8_t*>(content.data());
    // EncodeCapacity gives the output room for encoding row.size bytes; the encoder reports the
    // size it actually used in encodedSize.
    std::vector<uint8_t> encoded(AssetCodec::EncodeCapacity(row.size));
    uint32_t encodedSize = 0;
    uint8_t sha1[20];
    const uint8_t rowSha1[20] = {};
    ASSERT_TRUE(AssetCodec::CompressAsset(row.code, input, row.size, encoded.data(),
                                          static_cast<uint32_t>(encoded.size()), encodedSize, sha1, rowSha1));
    // Trimmed to the encoded length, so the digest check and both decoders see only the stream.
    encoded.resize(encodedSize);
    uint8_t expected[20];
    // The digest CompressAsset hands back is that of the encoded bytes, not of the content.
    ZEL::StreamingSha1::Digest(encoded.data(), encoded.size(), expected);
    EXPECT_EQ(0, std::memcmp(expected, sha1, 20));
    if (row.code == AssetCodec::kLzma2) {
        // The property byte names the dictionary the size hint chose.
        uint32_t dictionary = 0;
        // lzma_properties_decode reads the LZMA2 property byte that starts the stream into options
        // allocated with the default allocator, which is why free releases them.
        lzma_filter filter = {LZMA_FILTER_LZMA2, nullptr};
        ASSERT_EQ(LZMA_OK, lzma_properties_decode(&filter, nullptr, encoded.data(), 1));
        dictionary = static_cast<lzma_options_lzma*>(filter.options)->dict_size;
        free(filter.options);
        // The dictionary is at least the asset size and at least 4096 bytes, and no more than
        // kLzmaDictionary; for example, the 100-byte and empty rows must still give at least 4096.
        EXPECT_EQ(AssetCodec::DictionaryFor(row.size), dictionary);
        EXPECT_GE(dictionary, std::max<uint32_t>(row.size, 4096));
        EXPECT_LE(dictionary, AssetCodec::kLzmaDictionary);
    }
    // The output is exactly the content size, since DecompressAsset fails when the size asked for
    // is one byte more or less (see the failure test).
    std::string decoded(row.size, '\0');
    ASSERT_TRUE(AssetCodec::DecompressAsset(row.code, encoded.data(), encodedSize,
                                            reinterpret_cast<uint8_t*>(decoded.data()), row.size, rowSha1));
    EXPECT_EQ(content, decoded);
    // The decoders of the test support (zlib, liblzma directly) agree.
    std::string independent;
    // Decoding with the test support's own zlib and liblzma calls shows that the stream is
    // standard and not only readable by AssetCodec.
    ASSERT_TRUE(streaming_test::Decode(std::string(encoded.begin(), encoded.end()), row.code, row.size, independent));
    EXPECT_EQ(content, independent);
}

// Zlib at 10 and 300000 bytes; LZMA2 at 0, 100, 6000 and 700000 bytes, so the dictionary hint is
// checked both below and above the 4096 floor.
INSTANTIATE_TEST_SUITE_P(Rows, AssetCodecs,
                         ::testing::Values(CodecRow{"ZlibSmall", 1, 10}, CodecRow{"ZlibLarge", 1, 300000},
                                           CodecRow{"Lzma2Empty", 2, 0}, CodecRow{"Lzma2Small", 2, 100},
                                           CodecRow{"Lzma2Medium", 2, 6000}, CodecRow{"Lzma2Large", 2, 700000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssetCodecFailures, WrongSizesAndDamagedStreamsAreLogged)
{
    ZEL::test::ScopedRecordingLogger log;
    const std::string content = ZEL::test::DepotContent(3, 20000);
    const auto* input = reinterpret_cast<const uint8_t*>(content.data());
    uint8_t rowSha1[20];
    // The content's digest, which the failure lines name the asset by (see the text checked at the
    // end).
    ZEL::StreamingSha1::Digest(input, content.size(), rowSha1);
    for (uint8_t code : {AssetCodec::kZlib, AssetCodec::kLzma2}) {
        std::vector<uint8_t> encoded(AssetCodec::EncodeCapacity(20000));
        uint32_t size = 0;
        uint8_t sha1[20];
        ASSERT_TRUE(AssetCodec::CompressAsset(code, input, 20000, encoded.data(), static_cast<uint32_t>(encoded.size()),
                                              size, sha1, rowSha1));
        // One byte of room beyond the content, so that the request for one byte too many can be
        // made at all.
        std::vector<uint8_t> out(20001);
        // The log code each decoder's failures carry. The log collects both passes of the loop, so
        // counting by code counts only the current codec's lines.
        const int32_t failure = code == AssetCodec::kZlib ? 3170 : 3171;
        // One byte more than the content, one byte less, a damaged stream, a stream cut short.
        EXPECT_FALSE(AssetCodec::DecompressAsset(code, encoded.data(), size, out.data(), 20001, rowSha1));
        EXPECT_FALSE(AssetCodec::DecompressAsset(code, encoded.data(), size, out.data(), 19999, rowSha1));
        std::vector<uint8_t> damaged(encoded.begin(), encoded.begin() + size);
        // Flips every bit of the byte in the middle of the stream.
        damaged[size / 2] ^= 0xFF;
        EXPECT_FALSE(AssetCodec::DecompressAsset(code, damaged.data(), size, out.data(), 20000, rowSha1));
        // Half of the stream, which ends the data before the expected 20000 bytes are produced.
        EXPECT_FALSE(AssetCodec::DecompressAsset(code, encoded.data(), size / 2, out.data(), 20000, rowSha1));
        int failures = 0;
        for (const auto& line : log->lines)
            failures += line.code == failure ? 1 : 0;
        EXPECT_EQ(4, failures) << int(code);
        // Output that does not fit the room given.
        EXPECT_FALSE(AssetCodec::CompressAsset(code, input, 20000, encoded.data(), 100, size, sha1, rowSha1));
        EXPECT_NE(nullptr, log->Find(code == AssetCodec::kZlib ? 3172 : 3175));
    }
    const ZEL::test::RecordingLogger::Line* line = log->Find(3170);
    ASSERT_NE(nullptr, line);
    // This is the first zlib case: uncompress returned 0, which is zlib's Z_OK, after producing
    // 20000 bytes when 20001 were asked for, so the size check alone fails it.
    EXPECT_EQ(
        "Error decompressing asset " + ZEL::DigestToHex(rowSha1) + ". uncompress returned 0 with output size 20000.",
        line->text);
    // Codes other than 1 and 2 pass unchanged.
    uint32_t size = 99;
    uint8_t sha1[20];
    uint8_t out[4] = {};
    // Code 5 is not a compression: compressing succeeds and reports 0 encoded bytes, and
    // decompressing succeeds as well.
    EXPECT_TRUE(AssetCodec::CompressAsset(5, input, 4, out, 4, size, sha1, rowSha1));
    EXPECT_EQ(0u, size);
    EXPECT_TRUE(AssetCodec::DecompressAsset(5, input, 4, out, 4, rowSha1));
}

// ---- Statistics, termination, disk ------------------------------------------------------------

TEST(StreamingStatisticsText, KeysInReportOrderWithoutZeros)
{
    ZEL::StreamingStatistics s;
    uint32_t n = 1;
    // Every field a distinct value, so that a key reporting another field shows.
    for (uint32_t* field : {&s.wadFileCount,
                            &s.wadFileGapCount,
                            &s.invalidWadFileCount,
                            &s.corruptWadFileCount,
                            &s.partialAssetCount,
                            &s.outdatedAssetCount,
                            &s.corruptAssetCount,
                            &s.invalidatedAssetCount,
                            &s.importedAssetCount,
                            &s.importFailedAssetCount,
                            &s.verifiedAssetCount,
                            &s.selectedPakCount,
                            &s.downloadedPakCount,
                            &s.downloadedDiffPakCount,
                            &s.resumedPakDownloadCount,
                            &s.corruptPakCount,
                            &s.insertedPakAssetCount,
                            &s.skippedPakAssetCount,
                            &s.downloadedAssetCount,
                            &s.maxAssetDownloadCount,
                            &s.corruptAssetDownloadCount,
                            &s.streamedAssetCount,
                            &s.maxAssetStreamCount,
                            &s.processorCount,
                            &s.language,
                            &s.audioLanguage,
                            &s.p2pDisabled,
                            &s.clientConnectionCount,
                            &s.clientDisconnectionCount})
        *field = n++;
    // Above 2^32 (4,294,967,296), so a size written through 32 bits would show in the text.
    uint64_t big = 5000000000ull;
    for (uint64_t* field :
         {&s.totalWadFileSize, &s.usedWadFileSize, &s.totalImportSize, &s.totalRecoverySize, &s.selectedPakSize,
          &s.totalCoreSize, &s.totalNonCoreSize, &s.downloadedPakSize, &s.downloadedDiffPakSize,
          &s.insertedPakAssetSize, &s.skippedPakAssetSize, &s.downloadedAssetSize, &s.streamedAssetSize})
        *field = big++;
    // Speeds print with three decimals: 1.5 becomes "1.500" and 1000.125 stays "1000.125".
    s.assetImportSpeed = 1.5f;
    s.assetRecoverySpeed = 2.25f;
    s.pakDownloadSpeed = 1000.125f;
    s.assetDownloadSpeed = 0.5f;
    s.progressTime = 1700000000;
    s.totalTime = 42;
    s.errorUrl = "assets/a.pak?sha1=00";
    // Kind 3 is printed by name, as "p2p", and not as a number.
    s.downloader = 3;
    std::string text;
    for (const auto& item : StreamingManager::ListStatistics(s))
        text += item.first + "=" + item.second + "\n";
    // The report order is not the field order: language=25 and p2pdisabled=27 come before
    // audiolanguage=26.
    EXPECT_EQ(
        "progresstime=1700000000\ntotaltime=42\nwadfilecount=1\nwadfilegapcount=2\ntotalwadfilesize=5000000000\n"
        "usedwadfilesize=5000000001\ninvalidwadfilecount=3\ncorruptwadfilecount=4\npartialassetcount=5\n"
        "outdatedassetcount=6\ncorruptassetcount=7\ninvalidatedassetcount=8\nimportedassetcount=9\n"
        "importfailedassetcount=10\ntotalimportsize=5000000002\nassetimportspeed=1.500\nverifiedassetcount=11\n"
        "totalrecoverysize=5000000003\nassetrecoveryspeed=2.250\nselectedpakcount=12\nselectedpaksize=5000000004\n"
        "totalcoresize=5000000005\ntotalnoncoresize=5000000006\ndownloadedpakcount=13\n"
        "downloadedpaksize=5000000007\ndownloadeddiffpakcount=14\ndownloadeddiffpaksize=5000000008\n"
        "resumedpakdownloadcount=15\ncorruptpakcount=16\ninsertedpakassetcount=17\n"
        "insertedpakassetsize=5000000009\nskippedpakassetcount=18\nskippedpakassetsize=5000000010\n"
        "pakdownloadspeed=1000.125\ndownloadedassetcount=19\ndownloadedassetsize=5000000011\n"
        "maxassetdownloadcount=20\ncorruptassetdownloadcount=21\nstreamedassetcount=22\n"
        "streamedassetsize=5000000012\nmaxassetstreamcount=23\nassetdownloadspeed=0.500\nprocessorcount=24\n"
        "language=25\np2pdisabled=27\naudiolanguage=26\nclientconnectioncount=28\nclientdisconnectioncount=29\n"
        "errorurl=assets/a.pak?sha1=00\ndownloader=p2p\n",
        text);
    // Every other field keeps its default, and only processorcount is listed, so fields holding
    // zero are left out of the report.
    ZEL::StreamingStatistics empty;
    empty.processorCount = 4;
    const auto list = StreamingManager::ListStatistics(empty);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("processorcount", list[0].first);
}

TEST(StreamingManagerEnd, TheFirstFailureFixesTheResult)
{
    ZEL::test::ScopedRecordingLogger log;
    StreamingManager manager;
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    // A successful termination leaves the result at kResultPatched and sets the stopping flag.
    manager.Terminate(true, ZEL::PatchingDirector::kResultPatched);
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    EXPECT_TRUE(manager.IsStopping());
    // A failure after a success replaces the result; after that, neither a later failure nor a
    // later success changes it.
    manager.Terminate(false, ZEL::kResultWorkerFailed);
    EXPECT_EQ(ZEL::kResultWorkerFailed, manager.GetResultCode());
    manager.Terminate(false, ZEL::PatchingDirector::kResultDiskSpace);
    manager.Terminate(true, ZEL::PatchingDirector::kResultCancelled);
    EXPECT_EQ(ZEL::kResultWorkerFailed, manager.GetResultCode());
    ASSERT_GE(log->lines.size(), 4u);
    // The failing call's line shows kResultWorkerFailed printed as 101.
    EXPECT_EQ("Terminating streaming with error (result 101).", log->lines[2].text);
}

TEST(StreamingManagerEnd, DiskCheckNeedsMoreThanTheRequirement)
{
    DepotFolders folders;
    // Joins a worker end, which is given to Initialize, to a launcher end whose received messages
    // the test reads with TakeMessages.
    ZEL::test::WorkerChannelPair channel;
    ASSERT_TRUE(channel.connected);
    ProbeManager manager;
    manager.SetProcessorCount(1);
    ASSERT_TRUE(manager.Initialize(MakeDepot(folders, "http://127.0.0.1:1/"), "v1", "v1", {}, &channel.worker));
    // Requirements of 0 and of 1000 bytes pass and leave the result unchanged.
    EXPECT_TRUE(manager.CheckDiskSpace(0));
    EXPECT_TRUE(manager.CheckDiskSpace(1000));
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    // Drops the start-up messages, so that only what the failing check sends is examined.
    channel.TakeMessages();
    // No disk has UINT64_MAX - 1 bytes free, so the check fails, the result becomes
    // kResultDiskSpace, and a low-disk message is sent.
    EXPECT_FALSE(manager.CheckDiskSpace(UINT64_MAX - 1));
    EXPECT_EQ(ZEL::PatchingDirector::kResultDiskSpace, manager.GetResultCode());
    const auto messages = channel.TakeMessages();
    bool low = false;
    for (const auto& message : messages)
        if (message.type == ZEL::kMessageLowDiskSpace) {
            low = true;
            // The low-disk message holds the U32 type, then the required and available byte counts
            // as U64 values.
            ZEL::MessageReader reader(message.bytes.data(), static_cast<uint32_t>(message.bytes.size()));
            uint32_t type = 0;
            uint64_t required = 0;
            uint64_t available = 0;
            reader.ReadU32(type);
            reader.ReadU64(required);
            reader.ReadU64(available);
            EXPECT_EQ(UINT64_MAX - 1, required);
            EXPECT_GT(available, 0u);
        }
    EXPECT_TRUE(low);
}

// ---- The remote logger ----------------------------------------------------------------------

// The start-up's lines reach the launcher like every later one, its first line included: the
// worker's standard error is not the run's log.
TEST(StreamingManagerStart, TheFirstLineOfTheStartUpReachesTheLauncher)
{
    DepotFolders folders;
    ZEL::test::WorkerChannelPair channel;
    ASSERT_TRUE(channel.connected);
    {
        StreamingManager manager;
        manager.SetProcessorCount(1);
        ASSERT_TRUE(manager.Initialize(MakeDepot(folders, "http://127.0.0.1:1/"), "v1", "v1", {}, &channel.worker));
        // Only the log messages are kept; the first one must be the start-up's opening line.
        const auto texts = ZEL::test::TextsOf(channel.TakeMessages(), ZEL::kMessageLog);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ("Initializing streaming manager.", texts.front());
    }
    ZEL::SetLogger(nullptr);  // the manager's remote logger stays the process's until replaced
}

// A manager set up with the test as its launcher, its start-up's messages taken.
class RemoteLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(channel.connected);
        manager = std::make_unique<StreamingManager>();
        manager->SetProcessorCount(1);
        ASSERT_TRUE(manager->Initialize(MakeDepot(folders, "http://127.0.0.1:1/"), "v1", "v1", {}, &channel.worker));
        // Drops the start-up messages so each test sees only what it causes itself.
        channel.TakeMessages();
    }
    // The manager's remote logger stays the process's logger until replaced.
    void TearDown() override
    {
        // The manager goes before the process logger is cleared, so its final lines are still sent
        // through its own logger.
        manager.reset();
        ZEL::SetLogger(nullptr);
    }

    DepotFolders folders;
    ZEL::test::WorkerChannelPair channel;
    std::unique_ptr<StreamingManager> manager;
};

TEST_F(RemoteLoggerTest, LinesFromEveryThreadReachTheLauncherWhole)
{
    {
        // The logger Initialize installed, which sends lines over the worker channel.
        ZEL::Logger* log = ZEL::GetLogger();
        // A warning goes out at once as kMessageLog with a "WRN: " prefix; errors and critical
        // lines go out as kMessageError, errors as "ERR (#code:sub): text".
        log->Log(ZEL::LogLevelWarning, 0, 0, "warning {0}", 1);
        log->Log(ZEL::LogLevelError, 3142, 7, "error {0}", 2);
        // A 5000-character line must still fit into one channel message of at most
        // kWorkerMessageCapacity bytes.
        log->Log(ZEL::LogLevelCritical, 0, 0, "{0}", std::string(5000, 'x').c_str());
        auto messages = channel.TakeMessages();
        ASSERT_EQ(3u, messages.size());
        EXPECT_EQ(ZEL::kMessageLog, messages[0].type);
        EXPECT_EQ("WRN: warning 1", messages[0].text);
        EXPECT_EQ(ZEL::kMessageError, messages[1].type);
        EXPECT_EQ("ERR (#3142:7): error 2", messages[1].text);
        EXPECT_EQ(ZEL::kMessageError, messages[2].type);
        EXPECT_LE(messages[2].bytes.size(), ZEL::kWorkerMessageCapacity);

        // Four threads at once: every record arrives whole (the channel's ring holds them all).
        std::vector<std::thread> threads;
        // 4 threads with 50 lines each make 200 information lines; they wait until the poll below
        // and must then arrive one message per line.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i)
                    ZEL::GetLogger()->Log(ZEL::LogLevelInfo, 0, 0, "thread {0} line {1}", t, i);
            });
        for (std::thread& thread : threads)
            thread.join();
        manager->PollUi(0.0f);  // a pass of the run's thread sends them
        messages = channel.TakeMessages();
        ASSERT_EQ(200u, messages.size());
        for (const auto& message : messages)
            EXPECT_EQ(0u, message.text.find("thread ")) << message.text;
        // Destroying the manager inside the scope sends its finalizing line, which is checked
        // below.
        manager.reset();
    }
    // Once the manager is gone its logger drops lines instead of using the channel.
    const auto last = ZEL::test::TextsOf(channel.TakeMessages(), ZEL::kMessageLog);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ("Finalizing streaming manager.", last.front());
    // Logging after the manager is gone must not reach the channel.
    ZEL::GetLogger()->Log(ZEL::LogLevelError, 0, 0, "after the run");
    EXPECT_TRUE(channel.TakeMessages().empty());
    ZEL::SetLogger(nullptr);
}

// An information line costs the thread that logs it no send: it waits, and goes to the launcher
// in its place, ahead of the next message, a warning or error line, or the run's next pass.
TEST_F(RemoteLoggerTest, InformationLinesGoOutInTheirPlaceWithTheNextMessage)
{
    ZEL::Logger* log = ZEL::GetLogger();
    // Reduces messages to their text, with phase messages shown as "phase", so the order can be
    // compared; information lines carry no prefix.
    auto kinds = [](const std::vector<ZEL::test::ReceivedMessage>& messages) {
        std::vector<std::string> seen;
        for (const auto& message : messages)
            seen.push_back(message.type == ZEL::kMessagePhase ? "phase" : message.text);
        return seen;
    };

    log->Log(ZEL::LogLevelInfo, 0, 0, "first");
    log->Log(ZEL::LogLevelInfo, 0, 0, "second");
    EXPECT_TRUE(channel.TakeMessages().empty());
    // Sending a phase first sends the waiting information lines, in the order they were logged.
    manager->SendPhase(StreamingManager::kPhaseStreaming);
    EXPECT_EQ(kinds(channel.TakeMessages()), (std::vector<std::string>{"first", "second", "phase"}));

    log->Log(ZEL::LogLevelInfo, 0, 0, "third");
    // A warning also sends the waiting "third" line ahead of itself.
    log->Log(ZEL::LogLevelWarning, 0, 0, "careful");
    EXPECT_EQ(kinds(channel.TakeMessages()), (std::vector<std::string>{"third", "WRN: careful"}));

    log->Log(ZEL::LogLevelInfo, 0, 0, "fourth");
    // A pass of the run's thread sends the waiting line even though no other message is sent.
    manager->PollUi(0.0f);
    EXPECT_EQ(kinds(channel.TakeMessages()), (std::vector<std::string>{"fourth"}));
}

// ---- Insertion ------------------------------------------------------------------------------

// A streamed asset arriving in a PAK keeps the place its stream reserved only when that place
// was made for exactly these bytes (size and digest); otherwise it gets a new one, so that the
// insertion never writes other bytes than the entry describes, or past its end.
TEST(PakInsertion, AStreamedAssetKeepsItsPlaceOnlyForTheSameSizeAndDigest)
{
    DepotFolders folders;
    StreamingDepotBuilder builder;
    builder.AddPak("assets/core_000.pak");
    builder.AddAsset(0, ZEL::test::DepotContent(1, 3000));
    builder.AddAsset(0, ZEL::test::DepotContent(2, 5000));
    std::string error;
    ASSERT_TRUE(builder.WritePaks(folders.server, error)) << error;
    ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
    ProbeManager manager;
    manager.SetProcessorCount(1);
    ASSERT_TRUE(manager.Initialize(MakeDepot(folders, "http://127.0.0.1:1/"), "v1", "v1", {}, nullptr));
    ASSERT_TRUE(manager.GetAssetMap().InitializeManifest(folders.local + "/assets.manifest"));
    // const_cast lets the test set the PAK's asset list and local path directly.
    ZEL::PakState& pak = const_cast<ZEL::PakState&>(manager.GetAssetMap().GetPaks()[0]);
    ZEL::AssetState* kept = manager.GetAssetMap().Find(builder.assets[0].id);
    ZEL::AssetState* moved = manager.GetAssetMap().Find(builder.assets[1].id);
    ASSERT_TRUE(kept && moved);
    const auto* keptSha1 = reinterpret_cast<const uint8_t*>(builder.assets[0].sha1.data());
    // The kept asset's place is reserved with its real size of 3000 and its real digest, so a copy
    // from the PAK may keep it.
    ASSERT_TRUE(manager.GetStore().PlaceAsset(*kept, *kept->primaryRecord, 3000, keptSha1));
    const uint8_t otherSha1[20] = {1, 2, 3};
    // The moved asset's place is reserved with 4000 bytes and another digest, neither of which
    // matches the 5500 bytes that arrive.
    ASSERT_TRUE(manager.GetStore().PlaceAsset(*moved, *moved->primaryRecord, 4000, otherSha1));
    kept->streamed = moved->streamed = 1;
    ZEL::WadEntry* keptEntry = kept->storeEntry;

    ZEL::ExtractedAsset a;
    a.record = kept->primaryRecord;
    a.asset = kept;
    // Copied straight from the PAK, with the size and digest the place was reserved for.
    a.copyFromPak = true;
    a.size = 3000;
    std::memcpy(a.sha1, keptSha1, 20);
    ZEL::ExtractedAsset b;
    b.record = moved->primaryRecord;
    b.asset = moved;
    // 5500 bytes, each of value 7, with their own digest computed.
    b.buffer.assign(5500, 7);
    b.size = 5500;
    ZEL::StreamingSha1::Digest(b.buffer.data(), b.buffer.size(), b.sha1);
    pak.assets = {a, b};
    pak.localPath = folders.root / "no-such-pak";  // the insertion job fails at once (3176)
    // The store places are decided before the job runs, so the entries can be checked right after
    // this call, while the job fails on its own.
    ASSERT_TRUE(manager.StartPakInsertion(pak));

    // Same size and digest, so the same store entry stays in use.
    EXPECT_EQ(keptEntry, kept->storeEntry);
    ASSERT_NE(nullptr, moved->storeEntry);
    // A new place that matches exactly the bytes to be written: 5500 bytes and b's digest.
    EXPECT_EQ(5500u, moved->storeEntry->GetSize());
    EXPECT_EQ(0, std::memcmp(b.sha1, moved->storeEntry->GetSha1(), 20));
    EXPECT_TRUE(kept->inserting && moved->inserting);
    // Waits up to 60 seconds for the job to leave the inserting state; with the file missing it
    // must end as aborted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pak.GetJobState() == ZEL::kPakInserting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(ZEL::kPakAborted, pak.GetJobState());
}

// ---- Launcher commands and the throttle -------------------------------------------------------

struct ThrottleRow {
    const char* name;
    bool paused;
    bool throttled;
    // Direct downloads in flight, as the overridden count reports them to UpdateThrottle.
    uint32_t direct;
    // The depot's background download speed; -1 in the rows means none is set.
    int32_t backgroundDown;
    int32_t backgroundUp;
    bool active;
    int32_t down;
    int32_t up;
};

class ThrottleRule : public ::testing::TestWithParam<ThrottleRow> {};

TEST_P(ThrottleRule, FromPauseThrottleAndDirectDownloads)
{
    ZEL::test::ScopedRecordingLogger log;
    const ThrottleRow& row = GetParam();
    ProbeManager manager;
    manager.m_depot.BackgroundDownloadSpeed = row.backgroundDown;
    manager.m_depot.BackgroundUploadSpeed = row.backgroundUp;
    // The download and upload limits; a throttled run uses the upload limit when no background
    // upload speed is set.
    manager.SetDownloadLimit(500);
    manager.SetUploadLimit(300);
    manager.m_paused = row.paused;
    manager.m_throttled = row.throttled;
    manager.directDownloads = row.direct;
    manager.UpdateThrottle();
    EXPECT_EQ(row.active, manager.IsThrottleActive());
    EXPECT_EQ(row.down, manager.GetThrottleDown());
    EXPECT_EQ(row.up, manager.GetThrottleUp());
}

// Pause, or three direct downloads, means a throttle of 0 down and 0 up. One or two direct
// downloads with no earlier throttle leave it off at -1. A throttle command with a download speed
// of 100 gives 100 down and 300 up, the upload limit, unless an upload speed of 20 is set. With no
// background speeds set, a throttle command does nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, ThrottleRule,
    ::testing::Values(ThrottleRow{"Paused", true, false, 0, -1, -1, true, 0, 0},
                      ThrottleRow{"ThreeDirect", false, false, 3, -1, -1, true, 0, 0},
                      ThrottleRow{"TwoDirectKeepsTheState", false, false, 2, -1, -1, false, -1, -1},
                      ThrottleRow{"OneDirect", false, false, 1, -1, -1, false, -1, -1},
                      ThrottleRow{"ThrottledDownOnly", false, true, 0, 100, -1, true, 100, 300},
                      ThrottleRow{"ThrottledBoth", false, true, 0, 100, 20, true, 100, 20},
                      ThrottleRow{"ThrottledWithoutSpeeds", false, true, 0, -1, -1, false, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThrottleRuleSequence, OneDirectDownloadEndsAThrottleAndTwoKeepIt)
{
    ZEL::test::ScopedRecordingLogger log;
    ProbeManager manager;
    // Without Initialize, three direct downloads turn the throttle on at 0 down and 0 up.
    manager.directDownloads = 3;
    manager.UpdateThrottle();
    EXPECT_TRUE(manager.IsThrottleActive());
    manager.directDownloads = 2;
    manager.UpdateThrottle();
    // Two keep whatever state came before, so no line is logged; the single stop line comes only
    // when the count drops to one.
    EXPECT_TRUE(manager.IsThrottleActive());  // two: unchanged
    manager.directDownloads = 1;
    manager.UpdateThrottle();
    EXPECT_FALSE(manager.IsThrottleActive());
    std::vector<std::string> texts;
    for (const auto& line : log->lines)
        texts.push_back(line.text);
    EXPECT_EQ((std::vector<std::string>{"Throttling PAK transfers to 0 KBps down / 0 KBps up.",
                                        "Stopped throttling PAK transfers."}),
              texts);
}

TEST(LauncherCommands, ThrottleLimitsThePakJobsAndTheOtherCommandsSetTheirFlags)
{
    DepotFolders folders;
    ZEL::test::WorkerChannelPair channel;
    ASSERT_TRUE(channel.connected);
    ProbeManager manager;
    manager.SetProcessorCount(8);
    ASSERT_TRUE(manager.Initialize(MakeDepot(folders, "http://127.0.0.1:1/"), "v1", "v1", {}, &channel.worker));
    // 8 processors give 7 PAK threads, and the job limit starts at that count.
    EXPECT_EQ(7u, manager.GetActivePakJobLimit());
    channel.SendCommand(Command(ZEL::kCommandThrottle));
    channel.SendCommand(Command(ZEL::kCommandPause));
    // Both queued commands are handled in one pass; PollUi returns true while the run goes on.
    EXPECT_TRUE(manager.PollUi(1.0f));
    // Throttling limits the active PAK jobs to 1, and the flags show both commands were taken.
    EXPECT_EQ(1u, manager.GetActivePakJobLimit());
    EXPECT_TRUE(manager.m_paused);
    EXPECT_TRUE(manager.m_throttled);
    channel.SendCommand(Command(ZEL::kCommandResume));
    channel.SendCommand(Command(ZEL::kCommandUnthrottle));
    channel.SendCommand(Command(ZEL::kCommandAcceptPeerToPeer));  // no peer downloader: only logged
    channel.SendCommand(Command(99));                             // unknown: ignored
    EXPECT_TRUE(manager.PollUi(1.0f));
    // Unthrottle restores the limit of 7, and resume clears the pause.
    EXPECT_EQ(7u, manager.GetActivePakJobLimit());
    EXPECT_FALSE(manager.m_paused);
    EXPECT_FALSE(manager.IsCancelled());
    channel.SendCommand(Command(ZEL::kCommandCancel));
    // Cancel sets the cancelled result, and this pass still returns true.
    EXPECT_TRUE(manager.PollUi(1.0f));
    EXPECT_TRUE(manager.IsCancelled());
    EXPECT_EQ(ZEL::PatchingDirector::kResultCancelled, manager.GetResultCode());
    const auto lines = ZEL::test::TextsOf(channel.TakeMessages(), ZEL::kMessageLog);
    // The throttle command logs this line, and accepting peer-to-peer logs the EULA line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Throttling resource usage."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "NetSession EULA accepted."), lines.end());
    // The launcher going away ends the run.
    channel.launcher.Close();
    // Once the launcher's end is closed, the next pass returns false.
    EXPECT_FALSE(manager.PollUi(0.0f));
}

}  // namespace
