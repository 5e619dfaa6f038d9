// The game client's side of run_asset_latency_bench.sh, one operation per run:
//   asset_latency_bench make FOLDER MIB           a depot of MIB MiB of core assets in 8 plain PAKs,
//                                                 and 128 assets of 64 KiB fetched on demand only
//   asset_latency_bench run FOLDER URL LOAD KIND  a streaming run from the server at URL ("v1/")
//                                                 while a game client on the game channel asks for
//                                                 the on-demand assets one after the other;
//                                                 LOAD: "load" (the PAKs stream meanwhile) or "idle"
//                                                 (the PAK transfers are paused); KIND: "stream"
//                                                 (until data ready covers the asset) or "download"
//                                                 (until the store entry is complete). Prints the
//                                                 latencies' p50, p95 and p99 in milliseconds,
//                                                 how many requests the PAK transfer overlapped and
//                                                 the peak resident memory (KiB); also into
//                                                 FOLDER/latency-LOAD-KIND.txt
//   asset_latency_bench direct FOLDER URL         the same assets' bytes straight from the server
//                                                 at URL ("v1/"): one range GET each, one after the
//                                                 other on one kept-alive connection; the same
//                                                 figures into FOLDER/latency-direct.txt
//   asset_latency_bench range FOLDER              offset and end of the first on-demand asset in
//                                                 its PAK ("a-b" for curl -r) and the PAK's path
#include <curl/curl.h>
#include <sys/resource.h>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchStreamingDepot.h"
#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/streaming/GameClientMessages.h"
#include "cinder/cinderui/streaming/manager/StreamingManager.h"
#include "cinder/net/SettingsPaths.h"
#include "ipc/MessageReader.h"
#include "ipc/MessageWriter.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Process.h"
#include "support/StandInStoreFile.h"
#include "support/StreamingDepotBuilder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kOnDemand = 128;
constexpr uint32_t kOnDemandSize = 65536;

int Make(const std::string& folder, uint32_t mib)
{
    ZEL::test::StreamingDepotBuilder builder;
    constexpr uint32_t kPaks = 8;
    constexpr uint32_t kAssetSize = 256 * 1024;
    for (uint32_t pak = 0; pak < kPaks; ++pak)
        builder.AddPak("assets/base_" + std::to_string(pak) + ".pak");
    const uint32_t ondemand = builder.AddPak("assets/ondemand.pak");
    for (uint32_t a = 0; a < mib * 4; ++a) {
        ZEL::test::DepotAsset asset;
        asset.generated = true;
        asset.seed = 1000 + a;
        asset.generatedSize = kAssetSize;
        asset.pak = a % kPaks;
        asset.flags = 1;
        builder.AddAsset(asset);
    }
    for (uint32_t a = 0; a < kOnDemand; ++a) {
        ZEL::test::DepotAsset asset;
        asset.generated = true;
        asset.seed = 900000 + a;
        asset.generatedSize = kOnDemandSize;
        asset.pak = ondemand;
        asset.priority = 0;  // fetched only when the game asks
        builder.AddAsset(asset);
    }
    std::string error;
    if (!builder.WritePaks(folder + "/server/v1", error) ||
        !builder.WriteManifest(folder + "/game/assets.manifest", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The on-demand assets' ids and offsets, for the client and for curl.
    FILE* list = std::fopen((folder + "/ondemand.txt").c_str(), "w");
    for (const ZEL::test::DepotAsset& asset : builder.assets)
        if (asset.priority == 0)
            std::fprintf(list, "%llx %u %u\n", static_cast<unsigned long long>(asset.id), asset.offset,
                         asset.storedSize);
    std::fclose(list);
    return 0;
}

struct OnDemand {
    uint64_t id;
    uint32_t offset;
    uint32_t size;
};

std::vector<OnDemand> ReadList(const std::string& folder)
{
    std::vector<OnDemand> list;
    FILE* in = std::fopen((folder + "/ondemand.txt").c_str(), "r");
    unsigned long long id = 0;
    unsigned offset = 0;
    unsigned size = 0;
    while (in != nullptr && std::fscanf(in, "%llx %u %u", &id, &offset, &size) == 3)
        list.push_back({id, offset, size});
    if (in != nullptr)
        std::fclose(in);
    return list;
}

// The game keeps its store files open and mapped: a look at an entry is a few loads, not an
// open, map and unmap of every file (an unmap stops every thread of the process for a TLB
// flush, the worker's too).
bool StoreHasComplete(const std::string& assets, uint64_t id)
{
    static std::vector<std::unique_ptr<ZEL::test::StandInStoreFile>> files;
    static std::vector<std::string> paths;
    bool found = false;
    for (const std::string& path : ZEL::test::StandInStoreFile::List(assets)) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            auto file = std::make_unique<ZEL::test::StandInStoreFile>();
            if (!file->Open(path))
                continue;
            files.push_back(std::move(file));
            paths.push_back(path);
        }
    }
    for (const auto& file : files) {
        file->ForEachEntry([&](uint32_t, const ZEL::test::StoreEntryView& entry) {
            found = found || (entry.id == id && entry.IsComplete());
            return !found;
        });
    }
    return found;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
    return values[index];
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Prints the figures and writes them into FOLDER/latency-NAME.txt: count, overlapped, p50, p95,
// p99 (ms), peak resident memory (KiB).
void Report(const std::string& folder, const std::string& name, const std::vector<double>& latencies,
            uint32_t overlapped)
{
    std::printf("%s: %zu requests (%u while PAKs streamed) p50 %.3f ms p95 %.3f ms p99 %.3f ms, peak memory %ld KiB\n",
                name.c_str(), latencies.size(), overlapped, Percentile(latencies, 0.5), Percentile(latencies, 0.95),
                Percentile(latencies, 0.99), PeakKiB());
    if (FILE* figures = std::fopen((folder + "/latency-" + name + ".txt").c_str(), "w")) {
        std::fprintf(figures, "%zu %u %.3f %.3f %.3f %ld\n", latencies.size(), overlapped, Percentile(latencies, 0.5),
                     Percentile(latencies, 0.95), Percentile(latencies, 0.99), PeakKiB());
        std::fclose(figures);
    }
}

int Run(const std::string& folder, const std::string& url, const std::string& load, const std::string& kind)
{
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ZEL::SetSettingsDirectoryName(QStringLiteral("VESK"));
    std::filesystem::remove_all(folder + "/game/assets");
    std::filesystem::remove_all(folder + "/download");
    const std::vector<OnDemand> list = ReadList(folder);
    const bool idle = load == "idle";
    const bool stream = kind == "stream";

    ZEL::SharedMemoryChannel launcher;
    ZEL::SharedMemoryChannel worker;
    if (!launcher.CreateChannel(ZEL::kWorkerChannelSize, ZEL::kWorkerChannelSize) ||
        !worker.OpenChannel(ZEL::os::GetCurrentProcessId(), static_cast<uint32_t>(launcher.GetMappingHandle())) ||
        !launcher.Accept(5.0f))
        return 1;
    auto command = [&](uint32_t type) {
        ZEL::MessageWriter writer(8);
        writer.AppendU32(type);
        launcher.Send(writer.GetData(), writer.GetSize());
    };
    if (idle)
        command(ZEL::kCommandPause);  // read at the run's first launcher poll

    std::atomic<bool> done{false};
    std::atomic<bool> paksComplete{false};
    std::atomic<uint32_t> gamePid{0};
    std::atomic<uint32_t> gameHandle{0};
    std::thread reader([&] {
        std::vector<uint8_t> buffer(ZEL::kWorkerMessageCapacity);
        while (!done) {
            const uint32_t length = launcher.Receive(buffer.data(), ZEL::kWorkerMessageCapacity, 0.01f);
            if (length < 4)
                continue;
            ZEL::MessageReader message(buffer.data(), length);
            uint32_t type = 0;
            message.ReadU32(type);
            if (type == ZEL::kMessagePakDownloadsComplete)
                paksComplete = true;
            if (type == ZEL::kMessageChannelCreated) {
                uint32_t pid = 0;
                uint32_t handle = 0;
                message.ReadU32(pid);
                message.ReadU32(handle);
                gameHandle = handle;
                gamePid = pid;
            }
        }
    });

    // The game client: one request at a time, timed to its answer.
    std::vector<double> latencies;
    uint32_t overlapped = 0;
    std::thread game([&] {
        while (gamePid == 0 && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ZEL::SharedMemoryChannel channel;
        if (done || !channel.OpenChannel(gamePid, gameHandle))
            return;
        uint8_t buffer[ZEL::kGameMessageCapacity];
        uint32_t streamId = 0;
        for (const OnDemand& asset : list) {
            if (!idle && paksComplete)
                break;  // only requests made while the PAKs stream count under load
            const Clock::time_point start = Clock::now();
            const ZEL::GameClientRecord record =
                stream ? ZEL::GameClientMessages::Write(ZEL::StreamAssetMessage{asset.id, 0, 0, ++streamId, 250})
                       : ZEL::GameClientMessages::Write(ZEL::DownloadAssetMessage{asset.id, 250, 0});
            channel.Send(record.bytes, record.size);
            bool answered = false;
            const Clock::time_point deadline = start + std::chrono::seconds(60);
            while (!answered && Clock::now() < deadline) {
                const uint32_t length = channel.Receive(buffer, sizeof buffer, stream ? 0.05f : 0.0f);
                uint32_t type = 0;
                if (length > 0 && ZEL::GameClientMessages::ReadType(buffer, length, type) &&
                    type == ZEL::kGameAssetDataReady) {
                    const ZEL::AssetDataReadyMessage ready =
                        ZEL::GameClientMessages::ReadAssetDataReady(buffer, length);
                    answered = ready.assetId == asset.id && ready.offset == 0 && ready.length >= asset.size;
                }
                if (!stream && length == 0)
                    answered = StoreHasComplete(folder + "/game/assets", asset.id);
            }
            if (!answered)
                return;
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!paksComplete)
                ++overlapped;
        }
        if (idle)
            command(ZEL::kCommandCancel);
        channel.Close();
    });

    const ZEL::PatchDepotConfig depot = BenchStreamingDepot(folder, url);
    {
        ZEL::StreamingManager manager;
        if (manager.Initialize(depot, "v1", "v1", {}, &worker))
            manager.Run(false, false);
        // The run may end before the last answers: the client finishes first.
        while (!done && game.joinable() && latencies.size() < list.size() && !(!idle && paksComplete))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        done = true;
        game.join();
    }
    reader.join();
    Report(folder, load + "-" + kind, latencies, overlapped);
    return latencies.empty() ? 1 : 0;
}

size_t CountBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<uint64_t*>(total) += size * count;
    return size * count;
}

// The least a request can cost: the asset's bytes as a range of its PAK from the server, on a
// connection that stays open, without a worker in between.
int Direct(const std::string& folder, const std::string& url)
{
    const std::vector<OnDemand> list = ReadList(folder);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* handle = curl_easy_init();
    const std::string pak = url + "v1/assets/ondemand.pak";
    uint64_t received = 0;
    curl_easy_setopt(handle, CURLOPT_URL, pak.c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CountBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    std::vector<double> latencies;
    bool ok = !list.empty();
    for (const OnDemand& asset : list) {
        const std::string range = std::to_string(asset.offset) + "-" + std::to_string(asset.offset + asset.size - 1);
        curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
        received = 0;
        const Clock::time_point start = Clock::now();
        const CURLcode code = curl_easy_perform(handle);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK || status != 206 || received != asset.size) {
            std::fprintf(stderr, "range %s of %s: curl %d, status %ld, %llu bytes\n", range.c_str(), pak.c_str(),
                         static_cast<int>(code), status, static_cast<unsigned long long>(received));
            ok = false;
            break;
        }
    }
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    Report(folder, "direct", latencies, 0);
    return ok ? 0 : 1;
}

int Range(const std::string& folder)
{
    const std::vector<OnDemand> list = ReadList(folder);
    if (list.empty())
        return 1;
    std::printf("%u-%u\n", list[0].offset, list[0].offset + list[0].size - 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (args.size() == 4 && args[1] == "make")
        return Make(args[2], static_cast<uint32_t>(std::stoul(args[3])));
    if (args.size() == 6 && args[1] == "run")
        return Run(args[2], args[3], args[4], args[5]);
    if (args.size() == 4 && args[1] == "direct")
        return Direct(args[2], args[3]);
    if (args.size() == 3 && args[1] == "range")
        return Range(args[2]);
    std::fprintf(
        stderr,
        "usage: asset_latency_bench make FOLDER MIB | run FOLDER URL load|idle stream|download | direct FOLDER "
        "URL | range FOLDER\n");
    return 2;
}
