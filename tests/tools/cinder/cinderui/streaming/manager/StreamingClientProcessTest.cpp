// A streaming run of the manager with the stand-in game client as a real process on the game
// channel: the client streams, downloads and asks for a group while the PAK run is held, reads
// every asset from the store with its own code, is killed, and a second client connects through
// the channel announced anew and sees the run end; a client that asks for an empty asset in the
// middle of a run; a run whose sleep has no bound, answering and ending all the same.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include "tools/cinder/cinderui/streaming/manager/GameClientTestSupport.h"
#include "tools/cinder/cinderui/streaming/manager/ManagerTestSupport.h"

namespace {

using namespace manager_test;
using namespace game_client_test;
using ZEL::StreamingManager;

// The worker's process id and the game channel's handle that a "channel created" message names.
std::pair<uint32_t, uint32_t> ChannelOf(const Sent& item)
{
    const uint8_t* b = item.message.bytes.data();
    auto u32 = [b](size_t at) {
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    };
    return {u32(4), u32(8)};
}

class StreamingClientProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddGameClientDepot(builder, 500);
        std::string error;
        ASSERT_TRUE(builder.WritePaks(folders.server + "/v1", error)) << error;
        ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
        server = std::make_unique<ZEL::test::TestServer>(folders.server);
    }

    std::string Id(Row row) const { return Hex(builder.assets[row].id); }

    uint32_t StartClient(uint32_t pid, uint32_t handle, const std::string& name, const std::string& script)
    {
        return game_client_test::StartClient(pid, handle, folders.assets, work / (name + ".script"), script,
                                             work / (name + ".log"));
    }

    DepotFolders folders;
    TempFolder work;
    StreamingDepotBuilder builder;
    std::unique_ptr<ZEL::test::TestServer> server;
};

TEST_F(StreamingClientProcessTest, AGameClientStreamsDownloadsAndReconnectsWhilePaksArrive)
{
    // The core PAK waits until the first client has what it asked for.
    server->SetRule("/v1/assets/core_000.pak.zlib", R"({"hold": 120})");
    // The client's own transfers are spread out, so that they are still arriving when the
    // status interval has passed: the run then tells the client its status. On an idle machine
    // they would otherwise all be done within one interval, and with the PAK run held nothing
    // else would make a status message.
    server->SetRule("/v1/assets/ondemand_001.pak", R"({"delay": 0.4})");
    const std::string first = FirstGameScript(builder);
    const std::string second = SecondGameScript(builder);
    std::mutex lock;
    std::vector<std::pair<uint32_t, uint32_t>> channels;
    uint32_t firstClient = 0;
    uint32_t secondClient = 0;
    std::thread killer;
    std::thread releaser;
    StreamingManager manager;
    LauncherSide launcher;
    const bool ok =
        launcher.Run(manager, MakeDepot(folders, server->HttpUrl("/")), [&](LauncherSide&, const Sent& item) {
            if (item.message.type != ZEL::kMessageChannelCreated || item.message.bytes.size() < 12)
                return;
            const auto [pid, handle] = ChannelOf(item);
            std::lock_guard<std::mutex> hold(lock);
            channels.emplace_back(pid, handle);
            if (channels.size() == 1) {
                firstClient = StartClient(pid, handle, "first", first);
                // Once the first client has checked the store it is killed, as a game that crashes.
                killer = std::thread([&, pid = firstClient] {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                    while (LogLines(work / "first.log", "verified").empty() &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                });
            } else if (channels.size() == 2) {
                secondClient = StartClient(pid, handle, "second", second);
                // The PAK run goes on once the second client has its asset, so that it sees the end.
                releaser = std::thread([&] {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
                    while (LogLines(work / "second.log", "complete").empty() &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    server->Release("/v1/assets/core_000.pak.zlib");
                });
            }
        });
    if (killer.joinable())
        killer.join();
    if (releaser.joinable())
        releaser.join();
    EXPECT_TRUE(ok);
    if (!ok || channels.size() != 2u) {
        for (const char* name : {"first.log", "second.log"})
            std::printf("--- %s\n%s\n", name, TempFolder::Read(work / name).c_str());
    }
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].first, channels[1].first);
    EXPECT_EQ(ZEL::test::WaitForExit(firstClient, 60), 128 + SIGKILL);
    ASSERT_NE(secondClient, 0u);
    EXPECT_EQ(ZEL::test::WaitForExit(secondClient, 120), 0);

    // The first client heard of the stream range by range and checked what it read.
    const auto ready = LogLines(work / "first.log", "ready " + Id(kBig));
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "ready " + Id(kBig) + " 0 300000");
    const auto verified = LogLines(work / "first.log", "verified");
    ASSERT_EQ(verified.size(), 1u);
    EXPECT_NE(verified[0].find(" bad 0"), std::string::npos);
    EXPECT_TRUE(LogLines(work / "first.log", "complete").size() >= 4u);
    for (const std::string& line : LogLines(work / "first.log", "complete"))
        EXPECT_NE(line.find(" ok"), std::string::npos) << line;
    EXPECT_TRUE(LogLines(work / "first.log", "unknown").empty());
    // The second saw the run end and every entry of the store good.
    EXPECT_EQ(LogLines(work / "second.log", "finished"), std::vector<std::string>{"finished 0"});
    const auto all = LogLines(work / "second.log", "verified");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], "verified " + std::to_string(builder.assets.size()) + " bad 0");

    const ZEL::StreamingStatistics& s = manager.GetRunStatistics();
    EXPECT_EQ(s.clientConnectionCount, 2u);
    EXPECT_EQ(s.clientDisconnectionCount, 1u);
    EXPECT_EQ(s.streamedAssetCount, 1u);
    EXPECT_GE(s.downloadedAssetCount, 6u);
    EXPECT_EQ(s.corruptAssetDownloadCount, 0u);
    EXPECT_EQ(launcher.Count(ZEL::kMessageChannelCreated), 2);
    EXPECT_TRUE(launcher.HasLine("Communication with game client has been broken."));
    EXPECT_TRUE(launcher.HasLine("Error processing game client group download request. Unknown asset group: DEADBEEF"));

    // The store as an independent reader sees it: every asset, byte for byte.
    const auto entries = ReadStore(folders.assets, work);
    for (const DepotAsset& asset : builder.assets)
        EXPECT_EQ(entries.count(asset.id), 1u) << Hex(asset.id);
}

// A game client asks for an asset of no bytes in every way it can (download, stream, as a group
// member) while the PAK run is held: each request is answered at once with the one range
// (0, 0), nothing is fetched or placed for it, and the run goes on to its end.
TEST(StreamingEmptyAssetTest, AnEmptyAssetIsAnsweredAtOnceAndTheRunGoesOn)
{
    DepotFolders folders;
    TempFolder work;
    StreamingDepotBuilder builder;
    AddGameClientDepot(builder, 700);
    DepotAsset empty;
    empty.pak = 1;
    empty.priority = 0;
    const uint32_t emptyRow = builder.AddAsset(empty);
    builder.AddGroup(0x78, {emptyRow, kSmall});
    std::string error;
    ASSERT_TRUE(builder.WritePaks(folders.server + "/v1", error)) << error;
    ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
    ZEL::test::TestServer server(folders.server);
    const std::string corePath = "/v1/assets/core_000.pak.zlib";
    server.SetRule(corePath, R"({"hold": 120})");

    const std::string id = Hex(builder.assets[emptyRow].id);
    const std::string small = Hex(builder.assets[kSmall].id);
    // clang-format off
    const std::string script = "download " + id + " 100\n"
                               "stream " + id + " 0 0 2 100\n"
                               "group 78 10 20\n"
                               "wait-ready " + id + " 0\n"
                               "wait-complete " + small + "\n"
                               "wait-finished\n"
                               "verify-all\n";
    // clang-format on
    uint32_t client = 0;
    std::thread releaser;
    StreamingManager manager;
    LauncherSide launcher;
    const bool ok =
        launcher.Run(manager, MakeDepot(folders, server.HttpUrl("/")), [&](LauncherSide&, const Sent& item) {
            if (item.message.type != ZEL::kMessageChannelCreated || item.message.bytes.size() < 12 || client != 0)
                return;
            const auto [pid, handle] = ChannelOf(item);
            client = StartClient(pid, handle, folders.assets, work / "client.script", script, work / "client.log");
            // The PAK run goes on once the client has had its answers.
            releaser = std::thread([&] {
                WaitForLine(work / "client.log", "complete", 120);
                server.Release(corePath);
            });
        });
    if (releaser.joinable())
        releaser.join();
    ASSERT_NE(client, 0u);
    EXPECT_EQ(ZEL::test::WaitForExit(client, 120), 0) << TempFolder::Read(work / "client.log");
    EXPECT_TRUE(ok) << testing::PrintToString(launcher.Lines());
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager.GetResultCode());

    // Three answers of the one range, before the PAK run went on; the group's other member came
    // by its own transfer, the empty asset by none.
    EXPECT_EQ(LogLines(work / "client.log", "ready " + id), std::vector<std::string>(3, "ready " + id + " 0 0"));
    EXPECT_EQ(server.RequestsFor("/v1/assets/ondemand_001.pak").size(), 1u);
    EXPECT_EQ(LogLines(work / "client.log", "finished"), std::vector<std::string>{"finished 0"});
    EXPECT_EQ(LogLines(work / "client.log", "verified"), std::vector<std::string>{"verified 3 bad 0"});
    // No entry was made for it, and the launcher's read-only look at the store finds it whole.
    const auto entries = ReadStore(folders.assets, work);
    EXPECT_EQ(entries.count(builder.assets[emptyRow].id), 0u);
    StreamingManager question;
    EXPECT_FALSE(question.SetDepotConfig(MakeDepot(folders, server.HttpUrl("/"))));
    EXPECT_EQ(question.GetRunStatistics().invalidWadFileCount, 0u);
}

// The game-client depot written and served, its core PAK held at the server until released.
class HeldCoreTest : public ::testing::Test {
protected:
    void Serve(uint64_t seed)
    {
        AddGameClientDepot(builder, seed);
        std::string error;
        ASSERT_TRUE(builder.WritePaks(folders.server + "/v1", error)) << error;
        ASSERT_TRUE(builder.WriteManifest(folders.local + "/assets.manifest", error)) << error;
        server = std::make_unique<ZEL::test::TestServer>(folders.server);
        server->SetRule(corePath, R"({"hold": 120})");
    }

    // Waits until a request of the path is held at the server.
    bool WaitUntilHeld(const std::string& path)
    {
        return server->WaitForLog([&](const std::vector<ZEL::test::ServerRequest>& log) {
            return std::any_of(log.begin(), log.end(), [&](const ZEL::test::ServerRequest& request) {
                return request.path == path && request.held;
            });
        });
    }

    DepotFolders folders;
    TempFolder work;
    StreamingDepotBuilder builder;
    std::unique_ptr<ZEL::test::TestServer> server;
    const std::string corePath = "/v1/assets/core_000.pak.zlib";
    const std::string onDemandPath = "/v1/assets/ondemand_001.pak";
};

// Nothing the run answers waits for a timer. With its sleep unbounded, the run answers a game
// client's download and stream once their bytes are in (the server holds the first range
// request, which the run makes only if the client's record woke it, until the test has seen
// it), and once the held core PAK is let go its steps follow one another to the end of the run.
class StreamingWakeTest : public HeldCoreTest {};

TEST_F(StreamingWakeTest, AnswersAndPakStepsComeWithoutATimedWait)
{
    ASSERT_NO_FATAL_FAILURE(Serve(900));
    server->SetRule(onDemandPath, R"({"attempts": [{"hold": 120}]})");

    const std::string small = Hex(builder.assets[kSmall].id);
    const std::string big = Hex(builder.assets[kBig].id);
    // clang-format off
    const std::string script = "download " + small + " 100\n"
                               "wait-complete " + small + "\n"
                               "stream " + big + " 0 0 2 100\n"
                               "wait-ready " + big + " 300000\n"
                               "wait-finished\n";
    // clang-format on
    uint32_t client = 0;
    bool rangeSeen = false;
    std::thread releaser;
    StreamingManager manager;
    manager.SetIdleWaitLimit(std::numeric_limits<float>::infinity());
    LauncherSide launcher;
    const bool ok = launcher.Run(
        manager, MakeDepot(folders, server->HttpUrl("/")),
        [&](LauncherSide&, const Sent& item) {
            if (item.message.type != ZEL::kMessageChannelCreated || item.message.bytes.size() < 12 || client != 0)
                return;
            const auto [pid, handle] = ChannelOf(item);
            client = StartClient(pid, handle, folders.assets, work / "client.script", script, work / "client.log");
            releaser = std::thread([&] {
                rangeSeen = WaitUntilHeld(onDemandPath);
                server->Release(onDemandPath);
                WaitForLine(work / "client.log", "complete " + big, 60);
                server->Release(corePath);
            });
        },
        90);
    if (releaser.joinable())
        releaser.join();
    ASSERT_NE(client, 0u);
    EXPECT_EQ(ZEL::test::WaitForExit(client, 120), 0) << TempFolder::Read(work / "client.log");
    EXPECT_TRUE(rangeSeen);
    EXPECT_TRUE(ok) << testing::PrintToString(launcher.Lines());
    EXPECT_FALSE(launcher.timedOut);
    EXPECT_EQ(10, manager.GetResultCode());
    EXPECT_EQ(LogLines(work / "client.log", "complete " + small),
              std::vector<std::string>{"complete " + small + " ok"});
    EXPECT_EQ(LogLines(work / "client.log", "complete " + big), std::vector<std::string>{"complete " + big + " ok"});
    const auto ready = LogLines(work / "client.log", "ready " + big);
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(ready.back(), "ready " + big + " 0 300000");
    EXPECT_EQ(LogLines(work / "client.log", "finished"), std::vector<std::string>{"finished 0"});
}

// A run that ends while a game client's transfer is still under way ends well: the end of the
// run stops the transfer, and nothing the worker logs afterwards (the launcher has the result by
// then) calls that a failure. The server holds the stream's range until the run is over.
class StreamingEndTest : public HeldCoreTest {};

TEST_F(StreamingEndTest, ATransferTheEndOfTheRunStopsIsLoggedAsCancelled)
{
    ASSERT_NO_FATAL_FAILURE(Serve(600));
    server->SetRule(onDemandPath, R"({"hold": 120})");

    const std::string script = "stream " + Hex(builder.assets[kBig].id) + " 0 65536 1 250\nhang\n";
    uint32_t client = 0;
    std::thread releaser;
    auto manager = std::make_unique<StreamingManager>();
    LauncherSide launcher;
    const bool ok =
        launcher.Run(*manager, MakeDepot(folders, server->HttpUrl("/")), [&](LauncherSide&, const Sent& item) {
            if (item.message.type != ZEL::kMessageChannelCreated || item.message.bytes.size() < 12 || client != 0)
                return;
            const auto [pid, handle] = ChannelOf(item);
            client = StartClient(pid, handle, folders.assets, work / "client.script", script, work / "client.log");
            // The PAK run ends once the stream's first range waits at the server.
            releaser = std::thread([&] {
                WaitUntilHeld(onDemandPath);
                server->Release(corePath);
            });
        });
    if (releaser.joinable())
        releaser.join();
    EXPECT_TRUE(ok) << testing::PrintToString(launcher.Lines());
    EXPECT_EQ(ZEL::PatchingDirector::kResultPatched, manager->GetResultCode());
    EXPECT_EQ(server->RequestsFor(onDemandPath).size(), 1u);

    // The end of the worker: what it logs after its result.
    manager.reset();
    server->Release(onDemandPath);
    if (client != 0) {
        ::kill(static_cast<pid_t>(client), SIGKILL);
        ZEL::test::WaitForExit(client, 60);
    }
    std::vector<std::string> after;
    std::vector<uint8_t> buffer(ZEL::kWorkerMessageCapacity);
    for (;;) {
        const uint32_t length = launcher.channel.launcher.Receive(buffer.data(), ZEL::kWorkerMessageCapacity, 0.0f);
        if (length == 0)
            break;
        const ZEL::test::ReceivedMessage message = LauncherSide::Decode(buffer.data(), length);
        EXPECT_NE(message.type, ZEL::kMessageError) << message.text;
        if (message.type == ZEL::kMessageLog)
            after.push_back(message.text);
    }
    const std::string all = testing::PrintToString(after);
    EXPECT_NE(all.find("Finalizing streaming manager."), std::string::npos) << all;
    EXPECT_NE(all.find("ancelled"), std::string::npos) << all;
    for (const char* contradiction : {"with error", "failed", "Failed"})
        EXPECT_EQ(all.find(contradiction), std::string::npos) << contradiction << " in " << all;
}

}  // namespace
