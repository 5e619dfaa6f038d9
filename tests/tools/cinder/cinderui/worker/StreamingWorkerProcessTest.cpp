// A streaming depot end to end: the launcher's runner starts "veskpatch -patch", whose classic
// step brings the game's asset manifest (1.0 -> 2.0) and whose streaming run fetches the PAK
// files over HTTP, or through the stand-in peer client, while the stand-in game client (a
// process of its own) streams, downloads and asks for a group on the channel the worker
// announced; the first client is killed, a second one connects through the next announcement,
// sees the run end and verifies every byte of the store. A worker killed between reserving a
// store place and writing it leaves a store that a read-only open accepts.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cinder/cinderui/streaming/WadFile.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/prepare/PatchServerBuilder.h"
#include "support/ChildProcess.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "tools/cinder/cinderui/streaming/manager/GameClientTestSupport.h"
#include "tools/cinder/director/RecordingCallbacks.h"

namespace ZEL::test {
namespace {

namespace fs = std::filesystem;
using namespace game_client_test;

class StreamingRunnerCallbacks : public RecordingCallbacksOf<PatchRunnerCallbacks> {
public:
    void OnPatchFinished(PatchResultInfo& result) override
    {
        RecordingCallbacksOf<PatchRunnerCallbacks>::OnPatchFinished(result);
        results.push_back(result);
    }
    void OnChannelCreated(uint32_t pid, uint32_t handle) override
    {
        if (onChannel)
            onChannel(pid, handle);
    }
    void OnPakDownloadsComplete() override { ++pakDownloadsComplete; }
    void OnPakDownloadsThrottled(bool) override {}
    void OnPakDownloadsUnthrottled() override {}
    void OnDisplayPeerToPeerPrompt() override
    {
        ++prompts;
        if (runner != nullptr)
            runner->AcceptPeerToPeer();
    }

    std::function<void(uint32_t, uint32_t)> onChannel;
    PatchRunner* runner = nullptr;
    std::vector<PatchResultInfo> results;
    int pakDownloadsComplete = 0;
    int prompts = 0;
};

struct DepotCase {
    const char* name;
    int32_t patchType;
};

class StreamingWorkerProcessTest : public ::testing::TestWithParam<DepotCase> {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        // The peer-to-peer client's state (installed, files it completed) is the test's own.
        setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
        AddGameClientDepot(builder, 900);
        std::string error;
        ASSERT_TRUE(builder.WritePaks(folder / "server/2.0", error)) << error;

        // The game in 1.0 and 2.0; 2.0 brings the asset manifest.
        folder.Write("old/readme.txt", "version 1.0\n");
        folder.Write("new/readme.txt", "version 2.0\n");
        ASSERT_TRUE(builder.WriteManifest(folder / "new/assets.manifest", error)) << error;
        fs::copy(folder.Path() / "old", folder.Path() / "install", fs::copy_options::recursive);
        PatchServerBuilder::Options options;
        options.oldFolder = folder / "old";
        options.oldVersion = "1.0";
        options.newFolder = folder / "new";
        options.newVersion = "2.0";
        options.serverFolder = folder / "server";
        options.oldManifestFile = folder / "install/manifest.txt";
        PatchServerBuilder server(options);
        ASSERT_TRUE(server.Build()) << server.Error();
        http = std::make_unique<TestServer>(folder / "server");

        depot.Name = "Streaming";
        depot.PatchType = GetParam().patchType;
        depot.RemoteUrl = http->HttpUrl().c_str();
        depot.LocalDir = (folder / "install").c_str();
        depot.AssetDir = "assets";
        depot.DownloadDir = (folder / "download").c_str();
        depot.ApplyDir = (folder / "apply").c_str();
        depot.OldDir = (folder / "oldfiles").c_str();
        depot.AssetManifestName = "assets.manifest";
        depot.AssetLanguage = "all";
        depot.HttpsSupport = false;  // the loopback server's plain listener
    }

    std::string Id(Row row) const { return Hex(builder.assets[row].id); }

    uint32_t StartClient(uint32_t pid, uint32_t handle, const std::string& name, const std::string& script)
    {
        return game_client_test::StartClient(pid, handle, folder / "install/assets", folder / (name + ".script"),
                                             script, folder / (name + ".log"));
    }

    TempFolder folder;
    StreamingDepotBuilder builder;
    std::unique_ptr<TestServer> http;
    PatchDepotConfig depot;
};

TEST_P(StreamingWorkerProcessTest, TheGameStreamsWhilePaksArriveAndReconnectsAfterAKill)
{
    // The core PAK waits until the game clients have what they asked for.
    const std::string corePath = "/2.0/assets/core_000.pak.zlib";
    http->SetRule(corePath, R"({"hold": 120})");
    // Spread out over more than one status interval: the game is then told the run's status
    // while its own transfers arrive (with the PAK run held, nothing else would tell it).
    http->SetRule("/2.0/assets/ondemand_001.pak", R"({"delay": 0.4})");
    const std::string first = FirstGameScript(builder);
    const std::string second = SecondGameScript(builder);

    StreamingRunnerCallbacks callbacks;
    std::mutex lock;
    std::vector<std::pair<uint32_t, uint32_t>> channels;
    uint32_t firstClient = 0;
    uint32_t secondClient = 0;
    std::thread helper;
    callbacks.onChannel = [&](uint32_t pid, uint32_t handle) {
        std::lock_guard<std::mutex> hold(lock);
        channels.emplace_back(pid, handle);
        if (channels.size() == 1) {
            firstClient = StartClient(pid, handle, "first", first);
            helper = std::thread([&, client = firstClient] {
                // The first game is killed once it has checked what it read.
                WaitForLine(folder / "first.log", "verified", 120);
                ::kill(static_cast<pid_t>(client), SIGKILL);
            });
        } else if (channels.size() == 2) {
            secondClient = StartClient(pid, handle, "second", second);
            if (helper.joinable())
                helper.join();
            helper = std::thread([&] {
                WaitForLine(folder / "second.log", "complete", 120);
                http->Release(corePath);
            });
        }
    };

    PatchingDirector director(&callbacks);
    ConfigurePatchingDirector(depot, director);
    director.SetVersion("2.0");
    director.SetRemoveVersionFolder("2.0");
    PatchRunner runner(&director);
    callbacks.runner = &runner;
    runner.SetDepotConfig(depot);
    runner.SetUpdateNeeded(true);
    runner.SetWorkerProgram(ZEL_VESKPATCH);
    runner.start();
    ASSERT_TRUE(runner.wait(240000));
    if (helper.joinable())
        helper.join();
    // On failure: what the clients and the worker said.
    struct Report {
        ~Report()
        {
            if (!::testing::Test::HasFailure())
                return;
            for (const char* name : {"first.log", "second.log"})
                std::printf("--- %s\n%s\n", name, TempFolder::Read(folder + "/" + name).c_str());
            for (const std::string& line : callbacks.logs)
                std::printf("%s\n", line.c_str());
            for (const std::string& line : callbacks.errors)
                std::printf("ERROR %s\n", line.c_str());
        }
        std::string folder;
        StreamingRunnerCallbacks& callbacks;
    } report{folder.Path().string(), callbacks};

    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, PatchingDirector::kResultPatched)
        << (callbacks.errors.empty() ? "" : callbacks.errors[0]);
    ASSERT_EQ(channels.size(), 2u) << (callbacks.errors.empty() ? "" : callbacks.errors[0]);
    EXPECT_EQ(channels[0].first, runner.GetWorkerProcessId());
    EXPECT_EQ(WaitForExit(firstClient, 60), 128 + SIGKILL);
    EXPECT_EQ(WaitForExit(secondClient, 120), 0);
    EXPECT_EQ(LogLines(folder / "first.log", "ready " + Id(kBig)).back(), "ready " + Id(kBig) + " 0 300000");
    for (const std::string& line : LogLines(folder / "first.log", "complete"))
        EXPECT_NE(line.find(" ok"), std::string::npos) << line;
    EXPECT_EQ(LogLines(folder / "second.log", "finished"), std::vector<std::string>{"finished 0"});
    EXPECT_EQ(LogLines(folder / "second.log", "verified"),
              std::vector<std::string>{"verified " + std::to_string(builder.assets.size()) + " bad 0"});
    EXPECT_EQ(callbacks.pakDownloadsComplete, 1);
    // The classic step brought the manifest; the statistics of the run reach the launcher.
    EXPECT_TRUE(fs::exists(folder.Path() / "install/assets.manifest"));
    const PatchResultInfo& result = callbacks.results[0];
    auto value = [&](const char* key) {
        auto found = result.values.find(zel::string(key));
        return found != result.values.end() ? std::string(found->second.c_str()) : std::string();
    };
    EXPECT_EQ(value("clientconnectioncount"), "2");
    EXPECT_EQ(value("clientdisconnectioncount"), "1");
    EXPECT_EQ(value("streamedassetcount"), "1");
    EXPECT_EQ(value("downloadedpakcount"), "1");
    EXPECT_EQ(value("downloader"), GetParam().patchType == kPatchTypeHttpStreaming ? "http" : "p2p");
}

INSTANTIATE_TEST_SUITE_P(Downloaders, StreamingWorkerProcessTest,
                         ::testing::Values(DepotCase{"Http", kPatchTypeHttpStreaming},
                                           DepotCase{"NetSession", kPatchTypeNetSessionStreaming}),
                         [](const auto& info) { return std::string(info.param.name); });

// The worker is killed once the game's stream has its store place and its first chunk is on the
// way: the place is reserved, none of its bytes are written. What it leaves must open read-only
// as it is (the launcher's depot set-up, a game checking the file), the place partly written.
class StreamingWorkerKillTest : public StreamingWorkerProcessTest {};

TEST_P(StreamingWorkerKillTest, AStoreLeftBetweenPlacingAndWritingOpensReadOnly)
{
    const std::string chunkPath = "/2.0/assets/ondemand_001.pak";
    http->SetRule("/2.0/assets/core_000.pak.zlib", R"({"hold": 120})");
    http->SetRule(chunkPath, R"({"hold": 120})");
    StreamingRunnerCallbacks callbacks;
    std::atomic<uint32_t> client{0};
    callbacks.onChannel = [&](uint32_t pid, uint32_t handle) {
        if (client == 0)
            client = StartClient(pid, handle, "game", "stream " + Id(kBig) + " 0 65536 1 250\nhang\n");
    };
    PatchingDirector director(&callbacks);
    ConfigurePatchingDirector(depot, director);
    director.SetVersion("2.0");
    director.SetRemoveVersionFolder("2.0");
    PatchRunner runner(&director);
    runner.SetDepotConfig(depot);
    runner.SetUpdateNeeded(true);
    runner.SetWorkerProgram(ZEL_VESKPATCH);
    runner.start();
    // The stream's first chunk is asked for only after its place was reserved.
    const bool held = http->WaitForLog(
        [&](const std::vector<ServerRequest>& requests) {
            return std::any_of(requests.begin(), requests.end(),
                               [&](const ServerRequest& r) { return r.path == chunkPath && r.held; });
        },
        120);
    if (held)
        ::kill(static_cast<pid_t>(runner.GetWorkerProcessId()), SIGKILL);
    ASSERT_TRUE(runner.wait(240000));
    if (client != 0) {
        ::kill(static_cast<pid_t>(client.load()), SIGKILL);
        WaitForExit(client, 60);
    }
    http->Release();
    ASSERT_TRUE(held) << TempFolder::Read(folder / "game.log");
    ASSERT_TRUE(fs::exists(folder.Path() / "install/assets/assets.001"));

    StreamingManager question;
    EXPECT_TRUE(question.SetDepotConfig(depot));
    EXPECT_EQ(question.GetRunStatistics().invalidWadFileCount, 0u);
    ASSERT_EQ(question.GetStore().GetFiles().size(), 1u);
    const WadFile& file = *question.GetStore().GetFiles()[0];
    ASSERT_EQ(file.usedEntries, 1u);
    const WadEntry& entry = file.GetDirectory().GetEntry(0);  // the first place, the lowest entry
    EXPECT_EQ(entry.GetAssetId(), builder.assets[kBig].id);
    EXPECT_EQ(entry.GetSize(), builder.assets[kBig].storedSize);
    EXPECT_EQ(entry.GetBytesWritten(), 0u);
    EXPECT_GE(fs::file_size(folder.Path() / "install/assets/assets.001"),
              static_cast<uint64_t>(entry.GetDataOffset()) + entry.GetSize());
}

INSTANTIATE_TEST_SUITE_P(Http, StreamingWorkerKillTest, ::testing::Values(DepotCase{"Http", kPatchTypeHttpStreaming}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ZEL::test
