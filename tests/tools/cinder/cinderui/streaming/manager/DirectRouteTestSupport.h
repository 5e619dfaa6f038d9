/*
 * Bundles every piece the direct route needs, and the run object itself serves as the host they
 * all call back into. Start builds the pieces in a fixed order; a test then sends game client
 * records through Send and calls Pump until a condition holds. Data flows from the downloader's
 * callbacks into AssetDownloads. Processor threads, when started, drain the completion port, and
 * Pump drives the rest of the processing from the test thread. Stop tears it all down in reverse.
 */
#pragma once
// A small run for the direct route's tests: a depot from the builder served by the loopback
// server, the real asset map, store and HTTP downloader, and the direct route and the game
// client's requests over them. The run records what would go to the game client and to the
// launcher; its loop polls the downloader and advances the direct processing list.
#include "cinder/cinderui/streaming/AssetMap.h"
#include "cinder/cinderui/streaming/AssetStore.h"
#include "cinder/cinderui/streaming/GameClientMessages.h"
#include "cinder/cinderui/streaming/StreamingStatistics.h"
#include "cinder/cinderui/streaming/WadFile.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderCallbacks.h"
#include "cinder/cinderui/streaming/download/StreamingDownloaderHttp.h"
#include "cinder/cinderui/streaming/manager/AssetDownloads.h"
#include "cinder/cinderui/streaming/manager/GameClientRequests.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/CompletionPort.h"
#include "support/StreamingDepotBuilder.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "text/StringUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace direct_test {

using namespace ZEL;
using ZEL::test::StreamingDepotBuilder;

// A single object implements each host interface, so the map, store, downloads and requests all
// report back here, and the downloader's callbacks reach downloads through it.
class DirectRun : public AssetStoreHost,
                  public PakSelectionHost,
                  public AssetDownloadsHost,
                  public GameClientRequestsHost,
                  public StreamingDownloaderCallbacks {
public:
    ZEL::test::TempFolder folder;
    StreamingDepotBuilder builder;
    std::unique_ptr<ZEL::test::TestServer> server;
    StreamingStatistics statistics;
    // These members are built in declaration order, each taking this run as its host. Requests
    // also takes downloads by reference, so it must stay declared after downloads.
    AssetMap map{*this};
    AssetStore store{*this};
    std::unique_ptr<StreamingDownloaderHttp> downloader;
    AssetDownloads downloads{*this};
    GameClientRequests requests{*this, downloads};
    // The two here matches the two processor threads Start creates and the count passed to
    // SetAssetPort.
    os::CompletionPort port{2};
    std::vector<std::thread> threads;

    // What went to the game client, and to the launcher.
    std::vector<std::vector<uint8_t>> toClient;
    // Flat pairs: each announcement appends the process id, then the handle.
    std::vector<uint32_t> announced;
    int throttleUpdates = 0;
    bool terminated = false;
    // Starts true, so the first failing Terminate is the one whose code is kept.
    bool terminateSuccess = true;
    int32_t terminateCode = 0;
    std::vector<uint32_t> failedRequests;

    // Stopping first joins the processor threads before the members they use are destroyed.
    ~DirectRun() override { Stop(); }

    // Writes the depot, serves it, and opens the manifest and an empty store.
    void Start(bool withThreads = true)
    {
        // A failed ASSERT_TRUE only returns from Start, leaving later steps undone, so callers
        // should check for a fatal failure afterwards.
        std::string error;
        const std::string served = folder / "server";
        ASSERT_TRUE(builder.WritePaks(served + "/1.0", error)) << error;
        ASSERT_TRUE(builder.WriteManifest(folder / "local/assets.manifest", error)) << error;
        std::filesystem::create_directories(folder.Path() / "local/assets");
        server = std::make_unique<ZEL::test::TestServer>(served);
        ASSERT_TRUE(map.InitializeManifest(folder / "local/assets.manifest"));
        store.SetFolder(folder / "local/assets");
        ASSERT_TRUE(store.OpenStore(false));
        ASSERT_TRUE(store.InvalidateStore(false));
        downloader = std::make_unique<StreamingDownloaderHttp>();
        zel::vector<zel::string> hosts;
        const std::string base = server->HttpUrl("/1.0/");
        std::filesystem::create_directories(folder.Path() / "download");
        ASSERT_TRUE(downloader->Initialize(base.c_str(), zel::wstring(ToWide(folder / "download/").c_str()), hosts,
                                           false, false, this));
        // Without threads no port is given to downloads, and nothing drains queued asset work
        // outside Pump.
        if (withThreads) {
            downloads.SetAssetPort(&port, 2);
            for (int i = 0; i < 2; ++i)
                threads.emplace_back([this] { AssetDownloads::RunAssetProcessor(port); });
        }
    }

    void Stop()
    {
        // The order matters: the downloader stops and downloads are cancelled before any thread is
        // told to exit, so no new work arrives behind the exit packets.
        if (downloader)
            downloader->Stop();
        downloads.CancelAll();
        // One empty packet per thread ends each RunAssetProcessor loop, which the joins below wait
        // on.
        for (size_t i = 0; i < threads.size(); ++i)
            port.Post(os::CompletionPacket{});
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
        // The downloader is released before the store closes, because its callbacks write through
        // downloads into the store.
        downloader.reset();
        store.Close();
    }

    // Polls the downloader and moves the direct route on until the condition holds.
    bool Pump(const std::function<bool()>& condition, double seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            downloader->Poll();
            // A failed step does not end the loop. The flag is sticky, and Pump never clears it.
            if (!downloads.ProcessAssetDownloads())
                stepFailed = true;
            if (condition())
                return true;
            // The condition is tested before the deadline, so a condition that becomes true on the
            // last poll still counts. With the 60-second default and 2 ms sleeps, that is roughly
            // 30000 polls.
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool stepFailed = false;

    // Find's result is not checked, so the row must index an asset the manifest holds.
    AssetState& State(uint32_t row) { return *map.Find(builder.assets[row].id); }

    // The store's bytes of an asset whose entry is complete.
    std::string StoredBytes(uint32_t row)
    {
        AssetState& asset = State(row);
        // A missing entry, an incomplete one and a zero-size one all yield an empty string.
        if (asset.storeEntry == nullptr || !asset.storeEntry->IsComplete())
            return std::string();
        std::string bytes(asset.storeEntry->GetSize(), '\0');
        size_t done = 0;
        if (!asset.storeFile->ReadAt(asset.storeEntry->GetDataOffset(), bytes.data(), bytes.size(), done))
            return std::string();
        // A short read trims the result to the bytes actually read.
        bytes.resize(done);
        return bytes;
    }

    // The data-ready records sent, as (asset id, offset, length).
    std::vector<AssetDataReadyMessage> DataReady() const
    {
        std::vector<AssetDataReadyMessage> ready;
        for (const auto& record : toClient) {
            uint32_t type = 0;
            // Records whose type cannot be read are skipped rather than failing the test.
            if (GameClientMessages::ReadType(record.data(), static_cast<uint32_t>(record.size()), type) &&
                type == kGameAssetDataReady)
                ready.push_back(
                    GameClientMessages::ReadAssetDataReady(record.data(), static_cast<uint32_t>(record.size())));
        }
        return ready;
    }

    void Send(const GameClientRecord& record) { requests.DispatchGameClientMessage(record.bytes, record.size); }

    // ---- hosts ----
    bool IsStopping() const override { return terminated && !terminateSuccess; }
    bool IsCancelled() const override { return false; }
    void Terminate(bool success, int32_t code) override
    {
        terminated = true;
        // Only the first failure is kept. For example, Terminate(true,0), then (false,5), then
        // (false,9) leaves success false and code 5.
        if (terminateSuccess) {
            terminateSuccess = success;
            terminateCode = code;
        }
    }
    AssetState* FindAssetState(uint64_t assetId) override { return map.Find(assetId); }
    StreamingStatistics& GetStatistics() override { return statistics; }
    void SendPhase(uint32_t) override {}
    void SendProgress(const ProgressInfo&) override {}
    void PollUi() override {}
    bool CheckDiskSpace(uint64_t) override { return true; }
    void PauseDownloads() override {}
    void ResumeDownloads() override {}
    void IssuePakDownload(PakState&, uint8_t) override {}
    void ResetPakProgress(uint64_t) override {}
    void SendProgressAndStatus(bool) override {}
    void SendNonCorePhase() override {}
    uint32_t GetCorePaksDone() const override { return 0; }
    int32_t GetAnalyzePatch() override { return 0; }
    StreamingDownloader* GetDownloader() override { return downloader.get(); }
    // Linear search of the map's paks by index. It returns the pak's name, or empty if no pak has
    // that index.
    std::string GetRangeUrl(uint16_t pakIndex) override
    {
        for (const PakState& pak : map.GetPaks())
            if (pak.index == pakIndex)
                return pak.name;
        return std::string();
    }
    AssetStore& GetStore() override { return store; }
    void UpdateThrottle() override { ++throttleUpdates; }
    void SendStatus(bool) override {}
    // Each record is copied and always accepted, so senders never see a full channel.
    bool SendToGameClient(const uint8_t* bytes, uint32_t length) override
    {
        toClient.emplace_back(bytes, bytes + length);
        return true;
    }
    const AssetManifest* GetManifest() override { return map.GetManifest(); }
    void AnnounceGameChannel(uint32_t processId, uint32_t handle) override
    {
        announced.push_back(processId);
        announced.push_back(handle);
    }
    // ---- downloader callbacks ----
    void OnBytesReceived(uint64_t, uint64_t) override {}
    bool OnData(uint32_t id, uint64_t offset, const void* data, uint32_t size) override
    {
        // Downloads' verdict goes straight back to the downloader.
        return downloads.OnAssetData(id, offset, data, size);
    }
    void OnRequestComplete(uint32_t id) override { downloads.OnAssetDownloaded(id); }
    // The error code is dropped and downloads is not told. The test sees the failure only through
    // this list.
    void OnRequestFailed(uint32_t id, int32_t) override { failedRequests.push_back(id); }
};

}  // namespace direct_test
