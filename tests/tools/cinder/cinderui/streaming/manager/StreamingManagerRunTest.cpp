// Whole streaming runs of the manager: an empty asset folder filled from a depot the builder
// wrote and the loopback server serves, with the test as the launcher at the other end of the
// worker channel; a corrupt PAK, a dropped connection, cancel, pause and throttle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <sstream>
#include "cinder/cinderui/streaming/StreamingHex.h"

#include "tools/cinder/cinderui/streaming/StreamingTestSupport.h"
#include "tools/cinder/cinderui/streaming/manager/ManagerTestSupport.h"

namespace {

using namespace manager_test;
using ZEL::StreamingManager;
using ZEL::test::kFormLzma2;
using ZEL::test::kFormPlain;
using ZEL::test::kFormZlib;

struct AssetSpec {
    uint32_t pak;
    uint8_t pakForm;
    uint8_t storeForm;
    bool core;
    uint32_t size;
    uint8_t priority = 1;
};

// A depot of one plain core PAK with every pair of forms, two compressed non-core PAKs, a plain
// "patch_" PAK, and a PAK of an asset fetched on demand only (priority 0), which is not selected.
class StreamingRunTest : public ::testing::Test {
protected:
    DepotFolders folders;
    StreamingDepotBuilder builder;
    std::unique_ptr<ZEL::test::TestServer> server;

    void AddDefaultDepot()
    {
        builder.AddPak("assets/core_000.pak");
        builder.AddPak("assets/base_001.pak", kFormZlib);
        builder.AddPak("assets/base_002.pak", kFormLzma2);
        builder.AddPak("assets/patch_003.pak");
        builder.AddPak("assets/ondemand_004.pak");
        const AssetSpec specs[] = {
            {0, kFormPlain, kFormPlain, true, 70000},  {0, kFormPlain, kFormZlib, true, 50000},
            {0, kFormZlib, kFormZlib, true, 40000},    {0, kFormLzma2, kFormZlib, true, 60000},
            {0, kFormZlib, kFormPlain, true, 30000},   {0, kFormLzma2, kFormLzma2, true, 20000},
            {0, kFormPlain, kFormLzma2, true, 25000},  {1, kFormPlain, kFormPlain, false, 90000},
            {1, kFormPlain, kFormZlib, false, 45000},  {1, kFormPlain, kFormLzma2, false, 35000},
            {2, kFormPlain, kFormPlain, false, 15000}, {2, kFormPlain, kFormZlib, false, 65000},
            {2, kFormPlain, kFormLzma2, false, 5000},  {3, kFormPlain, kFormZlib, false, 12000},
            {3, kFormZlib, kFormZlib, false, 8000},    {4, kFormPlain, kFormPlain, false, 3000, 0},
        };
        uint64_t seed = 100;
        for (const AssetSpec& spec : specs) {
            DepotAsset asset;
            asset.content = ZEL::test::DepotContent(++seed, spec.size);
            asset.pak = spec.pak;
            asset.pakForm = spec.pakForm;
            asset.storeForm = spec.storeForm;
            asset.flags = spec.core ? 1 : 0;
            asset.priority = spec.priority;
            builder.AddAsset(asset);
        }
    }

    // One plain core PAK of `count` assets of `size` bytes; every other one kept as zlib when
    // asked.
    void AddCorePak(uint32_t count, uint32_t size, bool zlibEveryOther = false)
    {
        builder.AddPak("assets/core_000.pak");
        for (uint64_t seed = 1; seed <= count; ++seed) {
            DepotAsset asset;
            asset.content = ZEL::test::DepotContent(seed, size);
            asset.flags = 1;
            asset.storeForm = zlibEveryOther && seed % 2 == 0 ? kFormZlib : kFormPlain;
            builder.AddAsset(asset);
        }
    }

    void WriteDepot()
    {
        std::string error;
        ASSERT_TRUE(builder.WritePaks(folders.server + "/v1", error)) << error;
        ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
        server = std::make_unique<ZEL::test::TestServer>(folders.server);
    }

    ZEL::PatchDepotConfig Depot() const { return MakeDepot(folders, server->HttpUrl("/")); }

    std::string ServedPath(uint32_t pak) const { return "/v1/" + builder.paks[pak].FileName(); }

    // Every wanted asset is in the store in its store form and decodes to its content.
    void ExpectStoreHoldsEveryNeededAsset()
    {
        const auto entries = ReadStore(folders.assets, folders.root);
        size_t needed = 0;
        for (const DepotAsset& asset : builder.assets) {
            if (asset.priority == 0) {
                EXPECT_FALSE(entries.contains(asset.id));
                continue;
            }
            ++needed;
            auto it = entries.find(asset.id);
            ASSERT_NE(it, entries.end()) << "asset " << asset.id << " missing";
            EXPECT_EQ(asset.storeForm, it->second.first);
            std::string content;
            ASSERT_TRUE(streaming_test::Decode(it->second.second, asset.storeForm, asset.fullSize, content));
            EXPECT_EQ(ZEL::test::DepotSha1(content), asset.contentSha1) << "asset " << asset.id;
        }
        EXPECT_EQ(needed, entries.size());
    }
};

TEST_F(StreamingRunTest, FillsAnEmptyAssetFolderCoreFirst)
{
    AddDefaultDepot();
    WriteDepot();
    StreamingManager manager;
    LauncherSide launcher;
    ASSERT_TRUE(launcher.Run(manager, Depot())) << testing::PrintToString(launcher.Lines());
    EXPECT_FALSE(launcher.timedOut);
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    ExpectStoreHoldsEveryNeededAsset();

    // Every PAK is asked for once, by its server name with the digest of the file sent; the
    // core PAK before any other.
    const std::vector<ZEL::test::ServerRequest> requests = server->Requests();
    std::vector<std::string> order;
    for (const ZEL::test::ServerRequest& request : requests)
        order.push_back(request.path);
    ASSERT_EQ(4u, order.size()) << testing::PrintToString(order);
    EXPECT_EQ(ServedPath(0), order[0]);
    for (uint32_t pak = 0; pak < 4; ++pak) {
        auto it = std::find_if(requests.begin(), requests.end(),
                               [&](const auto& request) { return request.path == ServedPath(pak); });
        ASSERT_NE(it, requests.end());
        const std::string& digest =
            builder.paks[pak].compression != 0 ? builder.paks[pak].compressedSha1 : builder.paks[pak].sha1;
        EXPECT_EQ("sha1=" + ZEL::DigestToHex(reinterpret_cast<const uint8_t*>(digest.data())), it->query);
    }

    // Phases: streaming, then the non-core PAKs; the downloads-complete message after each batch.
    EXPECT_EQ((std::vector<uint32_t>{10, 11}), launcher.Phases());
    EXPECT_EQ(2, launcher.Count(ZEL::kMessagePakDownloadsComplete));
    EXPECT_EQ(1, launcher.Count(ZEL::kMessageChannelCreated));
    EXPECT_TRUE(launcher.HasLine("Completed download of all required PAK files."));
    EXPECT_TRUE(launcher.HasLine("Terminating streaming successfully (result 10)."));
    // The downloaded PAK files are gone once their assets are in the store.
    for (const ZEL::test::DepotPak& pak : builder.paks)
        EXPECT_FALSE(std::filesystem::exists(folders.download + "/v1/" +
                                             std::filesystem::path(pak.FileName()).filename().string()));

    // The statistics: every key this run counted, in report order (times and speeds vary).
    PatchResultInfo::ValueMap values;
    manager.GetStatistics(values);
    std::map<std::string, std::string> sorted;
    for (const auto& item : values)
        sorted[item.first.c_str()] = item.second.c_str();
    uint64_t used = 0;
    for (const auto& entry : ReadStore(folders.assets, folders.root))
        used += entry.second.second.size();
    uint64_t core = builder.paks[0].size;
    uint64_t nonCore = builder.paks[1].compressedSize + builder.paks[2].compressedSize + builder.paks[3].size;
    uint64_t selected = 0;
    for (uint32_t pak = 0; pak < 4; ++pak)
        selected += builder.paks[pak].size;
    uint64_t insertedSize = 0;
    for (const DepotAsset& asset : builder.assets)
        insertedSize += asset.priority != 0 ? asset.storedSize : 0;
    std::ostringstream expected;
    expected << "downloadeddiffpakcount=1\n"
             << "downloadeddiffpaksize=" << builder.paks[3].size << "\n"
             << "downloadedpakcount=4\n"
             << "downloadedpaksize=" << core + nonCore << "\n"
             << "downloader=http\n"
             << "insertedpakassetcount=15\n"
             << "insertedpakassetsize=" << insertedSize << "\n"
             << "processorcount=" << manager.GetRunStatistics().processorCount << "\n"
             << "selectedpakcount=4\n"
             << "selectedpaksize=" << selected << "\n"
             << "totalcoresize=" << core << "\n"
             << "totalnoncoresize=" << nonCore << "\n"
             << "totalwadfilesize=" << 65536 + used << "\n"
             << "usedwadfilesize=" << 65536 + used << "\n"
             << "wadfilecount=1\n";
    std::ostringstream got;
    for (const auto& item : sorted)
        if (item.first != "progresstime" && item.first != "totaltime" && item.first != "pakdownloadspeed" &&
            item.first != "hostip")
            got << item.first << "=" << item.second << "\n";
    EXPECT_EQ(expected.str(), got.str());
    EXPECT_TRUE(sorted.contains("progresstime"));

    // The launcher's question afterwards: nothing is needed any more.
    StreamingManager question;
    EXPECT_FALSE(question.SetDepotConfig(Depot()));
}

TEST_F(StreamingRunTest, LauncherAsksWhetherAnEmptyFolderNeedsDownloads)
{
    AddDefaultDepot();
    WriteDepot();
    StreamingManager question;
    EXPECT_TRUE(question.SetDepotConfig(Depot()));
    EXPECT_FALSE(std::filesystem::exists(folders.assets + "/assets.001"));
    EXPECT_TRUE(server->Requests().empty());
}

TEST_F(StreamingRunTest, AnEmptyAssetNeedsNoDownloadOnceTheRunIsDone)
{
    // An asset of no bytes gets no store place (a region of size 0 is no valid entry); once its
    // PAK has been through the run the launcher must not keep asking for an update because of it.
    builder.AddPak("assets/core_000.pak");
    DepotAsset asset;
    asset.content = ZEL::test::DepotContent(1, 5000);
    asset.flags = 1;
    builder.AddAsset(asset);
    asset.content.clear();
    builder.AddAsset(asset);
    WriteDepot();
    StreamingManager manager;
    LauncherSide launcher;
    ASSERT_TRUE(launcher.Run(manager, Depot())) << testing::PrintToString(launcher.Lines());
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    EXPECT_EQ(1u, ReadStore(folders.assets, folders.root).size());
    StreamingManager question;
    EXPECT_FALSE(question.SetDepotConfig(Depot()));
    EXPECT_EQ(0u, question.GetRunStatistics().invalidWadFileCount);
}

TEST_F(StreamingRunTest, CorruptPakIsFetchedFourTimesThenTheRunFails)
{
    AddDefaultDepot();
    WriteDepot();
    // The server's copy of the LZMA2 PAK loses one byte in its middle.
    const std::string path = folders.server + ServedPath(2);
    std::string bytes = TempFolder::Read(path);
    bytes[bytes.size() / 2] ^= 0x55;
    std::filesystem::remove(path);
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    StreamingManager manager;
    LauncherSide launcher;
    EXPECT_FALSE(launcher.Run(manager, Depot()));
    EXPECT_EQ(ZEL::kResultWorkerFailed, manager.GetResultCode());
    EXPECT_EQ(4u, server->RequestsFor(ServedPath(2)).size());
    EXPECT_EQ(3, launcher.CountLines("Retrying download."));
    EXPECT_TRUE(launcher.HasLine("ERR (#3142:"));
    PatchResultInfo::ValueMap values;
    manager.GetStatistics(values);
    EXPECT_EQ("4", std::string(values[zel::string("corruptpakcount")].c_str()));
    const std::string url = std::string(values[zel::string("errorurl")].c_str());
    EXPECT_EQ(0u, url.find(builder.paks[2].FileName() + "?sha1=")) << url;
}

TEST_F(StreamingRunTest, ConnectionDroppedMidPakStillCompletes)
{
    AddCorePak(4, 300000, true);
    WriteDepot();
    // The first answer stops after 500,000 bytes; the downloader fetches the rest again, some
    // bytes twice.
    server->SetRule(ServedPath(0), R"({"attempts": [{"cut_after": 500000}]})");
    StreamingManager manager;
    LauncherSide launcher;
    ASSERT_TRUE(launcher.Run(manager, Depot())) << testing::PrintToString(launcher.Lines());
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    EXPECT_GE(server->RequestsFor(ServedPath(0)).size(), 2u);
    // Bytes sent again end the digest on the fly: the file is hashed once it is complete.
    EXPECT_TRUE(launcher.HasLine("Hashing PAK file"));
    EXPECT_FALSE(launcher.HasLine("Retrying download."));
    ExpectStoreHoldsEveryNeededAsset();
}

// A PAK several times the size that is worth hashing ahead, served slowly, so that the run hashes
// what the file holds while the rest still arrives: what it read beside the transfer must be the
// file's bytes, or the digest would not match. A first answer damaged in its middle is found
// all the same (the PAK is fetched again); one cut off mid-way is fetched on with some bytes
// written twice, after which only a hash of the whole file counts.
struct HashAheadCase {
    const char* name;
    const char* firstAnswer;  // what the first answer does besides being slow
    uint32_t corrupt;         // "corruptpakcount" after the run
};

class StreamingHashAheadTest : public StreamingRunTest, public ::testing::WithParamInterface<HashAheadCase> {};

TEST_P(StreamingHashAheadTest, TheDigestOfAPakHashedWhileItArrivesIsItsFiles)
{
    AddCorePak(64, 256 * 1024);
    WriteDepot();
    const std::string pak = folders.server + ServedPath(0);
    std::string damaged = TempFolder::Read(pak);
    damaged[damaged.size() / 2] ^= 0x55;
    {
        std::ofstream out(folders.server + "/damaged.pak", std::ios::binary);
        out << damaged;
    }
    server->SetRule(ServedPath(0),
                    std::string(R"({"throttle": 24000000, "attempts": [)") + GetParam().firstAnswer + "]}");
    StreamingManager manager;
    LauncherSide launcher;
    ASSERT_TRUE(launcher.Run(manager, Depot())) << testing::PrintToString(launcher.Lines());
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    EXPECT_GT(manager.GetBytesHashedAhead(), ZEL::StreamingManager::kHashAheadBytes);
    EXPECT_EQ(GetParam().corrupt, manager.GetRunStatistics().corruptPakCount);
    ExpectStoreHoldsEveryNeededAsset();
}

INSTANTIATE_TEST_SUITE_P(Answers, StreamingHashAheadTest,
                         ::testing::Values(HashAheadCase{"Intact", "{}", 0},
                                           HashAheadCase{"DamagedFirst", R"({"file": "damaged.pak"})", 1},
                                           HashAheadCase{"CutMidWay", R"({"cut_after": 9000000})", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamingRunTest, PartialDownloadOfAnEarlierRunIsResumed)
{
    AddCorePak(4, 600000);
    WriteDepot();
    // An earlier run left the first 1,004,096 bytes; the downloader starts 4,096 bytes before
    // their end.
    const std::string pak = TempFolder::Read(folders.server + ServedPath(0));
    std::filesystem::create_directories(folders.download + "/v1");
    {
        std::ofstream out(folders.download + "/v1/core_000.pak", std::ios::binary);
        out << pak.substr(0, 1004096);
    }
    StreamingManager manager;
    LauncherSide launcher;
    ASSERT_TRUE(launcher.Run(manager, Depot())) << testing::PrintToString(launcher.Lines());
    EXPECT_TRUE(launcher.HasLine("Resuming PAK file assets/core_000.pak at offset 1000000."));
    EXPECT_TRUE(launcher.HasLine("Hashing PAK file"));
    PatchResultInfo::ValueMap values;
    manager.GetStatistics(values);
    EXPECT_EQ("1", std::string(values[zel::string("resumedpakdownloadcount")].c_str()));
    EXPECT_EQ(std::to_string(pak.size()), std::string(values[zel::string("downloadedpaksize")].c_str()));
    ExpectStoreHoldsEveryNeededAsset();
}

TEST_F(StreamingRunTest, PakEntryUnknownToTheManifestFailsTheRun)
{
    AddCorePak(3, 3000);
    std::string error;
    ASSERT_TRUE(builder.WritePaks(folders.server + "/v1", error)) << error;
    // The manifest names the second asset by another filename hash than the PAK's directory.
    const uint32_t hash = builder.assets[1].filenameHash;
    builder.assets[1].filenameHash = hash ^ 0x5A5A5A5A;
    ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
    server = std::make_unique<ZEL::test::TestServer>(folders.server);
    StreamingManager manager;
    LauncherSide launcher;
    EXPECT_FALSE(launcher.Run(manager, Depot()));
    EXPECT_EQ(ZEL::kResultWorkerFailed, manager.GetResultCode());
    char expected[160];
    std::snprintf(expected, sizeof expected, "Couldn't find manifest entry using PAK index 0 and filename hash %08X.",
                  hash);
    EXPECT_TRUE(launcher.HasLine(expected)) << testing::PrintToString(launcher.Lines());
    EXPECT_TRUE(launcher.HasLine("ERR (#3164:"));
}

TEST_F(StreamingRunTest, CancelEndsTheRunWith110)
{
    AddDefaultDepot();
    WriteDepot();
    server->SetRule(ServedPath(0), R"({"hold": 60})");
    StreamingManager manager;
    LauncherSide launcher;
    bool sent = false;
    EXPECT_TRUE(launcher.Run(manager, Depot(), [&](LauncherSide& side, const Sent& item) {
        if (!sent && item.message.type == ZEL::kMessagePhase) {
            sent = true;
            side.Command(ZEL::kCommandCancel);
        }
    }));
    server->Release();
    EXPECT_TRUE(manager.IsCancelled());
    EXPECT_EQ(ZEL::PatchingDirector::kResultCancelled, manager.GetResultCode());
    EXPECT_TRUE(launcher.HasLine("Terminating streaming successfully (result 110)."));
}

// One asset in two PAKs whose rows keep it in different store forms. The first row is the
// asset's primary record, but the selection gives the asset to the second PAK (it has more of
// what is needed), so the bytes that reach the store are the second row's: the entry must name
// their form, or a game client decodes garbage.
struct CopyFormsCase {
    const char* name;
    uint8_t firstStoreForm;
    uint8_t secondPakForm;
    uint8_t secondStoreForm;
};

class StreamingCopyFormsTest : public StreamingRunTest, public ::testing::WithParamInterface<CopyFormsCase> {};

TEST_P(StreamingCopyFormsTest, TheStoreEntryNamesTheFormOfTheBytesWritten)
{
    const CopyFormsCase& c = GetParam();
    builder.AddPak("assets/first_000.pak");
    builder.AddPak("assets/second_001.pak");
    DepotAsset shared;
    shared.content = ZEL::test::DepotContent(7, 30000);
    shared.pak = 0;
    shared.storeForm = c.firstStoreForm;
    builder.AddAsset(shared);
    shared.pak = 1;
    shared.pakForm = c.secondPakForm;
    shared.storeForm = c.secondStoreForm;
    builder.AddAsset(shared);
    DepotAsset other;
    other.content = ZEL::test::DepotContent(8, 50000);
    other.pak = 1;
    builder.AddAsset(other);
    WriteDepot();

    StreamingManager manager;
    LauncherSide launcher;
    ASSERT_TRUE(launcher.Run(manager, Depot())) << testing::PrintToString(launcher.Lines());
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
    // Only the second PAK was fetched: the asset's bytes came from its row.
    EXPECT_TRUE(server->RequestsFor(ServedPath(0)).empty());
    EXPECT_EQ(1u, server->RequestsFor(ServedPath(1)).size());

    const auto entries = ReadStore(folders.assets, folders.root);
    const DepotAsset& written = builder.assets[1];
    auto it = entries.find(written.id);
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(c.secondStoreForm, it->second.first);
    std::string content;
    ASSERT_TRUE(streaming_test::Decode(it->second.second, it->second.first, written.fullSize, content));
    EXPECT_EQ(written.contentSha1, ZEL::test::DepotSha1(content));
}

INSTANTIATE_TEST_SUITE_P(Forms, StreamingCopyFormsTest,
                         ::testing::Values(CopyFormsCase{"PlainFirstZlibWritten", kFormPlain, kFormPlain, kFormZlib},
                                           CopyFormsCase{"Lzma2FirstPlainWritten", kFormLzma2, kFormPlain, kFormPlain},
                                           CopyFormsCase{"ZlibFirstLzma2CopiedAsItIs", kFormZlib, kFormLzma2,
                                                         kFormLzma2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pause and throttle hold the PAK transfer: measured from the launcher's progress messages over
// a window after the command, while the server sends at 2 MB/s.
struct HoldCase {
    const char* name;
    uint32_t command;
    int32_t backgroundSpeed;  // the depot's BackgroundDownloadSpeed, KiB/s
    uint32_t releaseCommand;
};

class StreamingHoldTest : public StreamingRunTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(StreamingHoldTest, TransfersSlowDownUntilReleased)
{
    AddCorePak(8, 1000000);
    WriteDepot();
    server->SetRule(ServedPath(0), R"({"throttle": 2000000})");
    ZEL::PatchDepotConfig depot = Depot();
    depot.BackgroundDownloadSpeed = GetParam().backgroundSpeed;

    StreamingManager manager;
    LauncherSide launcher;
    uint64_t latest = 0;
    uint64_t atCommand = 0;
    uint64_t atRelease = 0;
    std::chrono::steady_clock::time_point commanded;
    enum { kWaiting, kHeld, kReleased } stage = kWaiting;
    ASSERT_TRUE(launcher.Run(manager, depot, [&](LauncherSide& side, const Sent& item) {
        if (item.message.type == ZEL::kMessageProgress)
            latest = std::max(latest, ProgressBytes(item.message));
        if (stage == kWaiting && latest > 0) {
            side.Command(GetParam().command);
            commanded = item.at;
            atCommand = latest;
            stage = kHeld;
        } else if (stage == kHeld && item.at - commanded > std::chrono::milliseconds(2500)) {
            atRelease = latest;
            side.Command(GetParam().releaseCommand);
            stage = kReleased;
        }
    })) << testing::PrintToString(launcher.Lines());
    ASSERT_EQ(kReleased, stage);
    // Unheld, 2.5 s bring 5 MB; held at 4 KiB/s, little more than what was already on the way.
    EXPECT_LT(atRelease - atCommand, 1500000u) << atCommand << " " << atRelease;
    EXPECT_TRUE(launcher.HasLine("Throttling PAK transfers to"));
    EXPECT_TRUE(launcher.HasLine("Stopped throttling PAK transfers."));
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());
}

INSTANTIATE_TEST_SUITE_P(Commands, StreamingHoldTest,
                         ::testing::Values(HoldCase{"Pause", ZEL::kCommandPause, -1, ZEL::kCommandResume},
                                           HoldCase{"Throttle", ZEL::kCommandThrottle, 4, ZEL::kCommandUnthrottle}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
