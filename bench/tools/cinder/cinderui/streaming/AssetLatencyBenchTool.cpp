// The game client's side of run_asset_latency_bench.sh, as a player's programs meet: the launcher
// (this program) starts the real "veskpatch -patch" worker through the patch runner, and the game
// (this program again, a process of its own) asks the worker for assets over the game channel the
// worker announced. One operation per run:
//   asset_latency_bench make FOLDER MIB URL       a streaming depot of MIB MiB of core assets in 8
//                                                 plain PAKs and 128 assets of 64 KiB fetched on
//                                                 demand only, with the patch server of its
//                                                 classic step (version "1.0", which brings the
//                                                 asset manifest); FOLDER/server is served at URL.
//                                                 The installation is patched to 1.0 once here
//                                                 (FOLDER/template), so that every run's classic
//                                                 step finds it current
//   asset_latency_bench launch FOLDER URL LOAD KIND WORKER
//                                                 a streaming run of the worker program WORKER
//                                                 (veskpatch) from the server at URL while the game
//                                                 asks for the on-demand assets one after the
//                                                 other; LOAD: "load" (the PAKs stream meanwhile)
//                                                 or "idle" (the launcher pauses the PAK
//                                                 transfers); KIND: "stream" (until data ready
//                                                 covers the asset) or "download" (until the store
//                                                 entry is complete). Prints the latencies' p50,
//                                                 p95 and p99 in milliseconds, how many requests
//                                                 the PAK transfer overlapped and the worker's
//                                                 peak resident memory (KiB); also into
//                                                 FOLDER/latency-LOAD-KIND.txt
//   asset_latency_bench game FOLDER LOAD KIND PID:HANDLE
//                                                 the game of a launch (started by it on the
//                                                 announced channel)
//   asset_latency_bench direct FOLDER URL         the same assets' bytes straight from the server
//                                                 at URL: one range GET each, one after the other,
//                                                 on one kept-alive connection and on a new
//                                                 connection each; the same figures into
//                                                 FOLDER/latency-direct.txt and
//                                                 FOLDER/latency-direct-new.txt
//   asset_latency_bench range FOLDER              offset and end of the first on-demand asset in
//                                                 its PAK ("a-b" for curl -r)
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cinder/cinderui/streaming/GameClientMessages.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/depot/PatchDepotConfig.h"
#include "cinder/director/PatchingDirector.h"
#include "cinder/prepare/PatchServerBuilder.h"
#include "cinder/types/PatchResultInfo.h"
#include "ipc/SharedMemoryChannel.h"
#include "os/Event.h"
#include "os/Process.h"
#include "os/Wait.h"
#include "support/StandInStoreFile.h"
#include "support/StreamingDepotBuilder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr uint32_t kOnDemand = 128;
constexpr uint32_t kOnDemandSize = 65536;
constexpr const char* kVersion = "1.0";

// The depot as the launcher configures it: HTTP streaming from the server at `url`, the game's
// folder, the work folders and the settings under `folder`.
ZEL::PatchDepotConfig LatencyDepot(const std::string& folder, const std::string& url)
{
    ZEL::PatchDepotConfig depot;
    depot.Name = "Bench";
    depot.PatchType = kPatchTypeHttpStreaming;
    depot.RemoteUrl = url.c_str();
    depot.LocalDir = (folder + "/game").c_str();
    depot.AssetDir = "assets";
    depot.DownloadDir = (folder + "/download").c_str();
    depot.ApplyDir = (folder + "/apply").c_str();
    depot.OldDir = (folder + "/old").c_str();
    depot.AssetManifestName = "assets.manifest";
    depot.AssetLanguage = "all";
    depot.HttpsSupport = false;
    return depot;
}

void UseSettingsOf(const std::string& folder)
{
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
}

int Make(const std::string& folder, uint32_t mib, const std::string& url)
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
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::string error;
    // Version 1.0 of the game brings the asset manifest; its PAKs lie in the version's folder.
    fs::create_directories(folder + "/old");
    std::ofstream(folder + "/old/readme.txt") << "version 0.9\n";
    fs::create_directories(folder + "/new");
    std::ofstream(folder + "/new/readme.txt") << "version 1.0\n";
    if (!builder.WritePaks(folder + "/server/" + kVersion, error) ||
        !builder.WriteManifest(folder + "/new/assets.manifest", error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    fs::copy(folder + "/old", folder + "/game", fs::copy_options::recursive);
    ZEL::PatchServerBuilder::Options options;
    options.oldFolder = folder + "/old";
    options.oldVersion = "0.9";
    options.newFolder = folder + "/new";
    options.newVersion = kVersion;
    options.serverFolder = folder + "/server";
    options.oldManifestFile = folder + "/game/manifest.txt";
    ZEL::PatchServerBuilder server(options);
    if (!server.Build()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    // The installation at 1.0: what every run starts from.
    UseSettingsOf(folder);
    ZEL::PatchingDirector director(nullptr);
    ZEL::ConfigurePatchingDirector(LatencyDepot(folder, url), director);
    director.SetVersion(kVersion);
    director.SetRemoveVersionFolder(kVersion);
    if (!director.Run() || !fs::exists(folder + "/game/assets.manifest")) {
        std::fprintf(stderr, "the classic update to %s failed (result %d)\n", kVersion,
                     director.GetResult().resultCode);
        return 1;
    }
    fs::rename(folder + "/game", folder + "/template");
    for (const char* work : {"/download", "/apply", "/old", "/new"})
        fs::remove_all(folder + work, ignored);

    // The on-demand assets' ids and offsets, for the game and for curl.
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
// flush).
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

long PeakKiB(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

// Prints the figures and writes them into FOLDER/latency-NAME.txt: count, overlapped, p50, p95,
// p99 (ms), peak resident memory (KiB).
void Report(const std::string& folder, const std::string& name, const std::vector<double>& latencies,
            uint32_t overlapped, long peak)
{
    std::printf("%s: %zu requests (%u while PAKs streamed) p50 %.3f ms p95 %.3f ms p99 %.3f ms, peak memory %ld KiB\n",
                name.c_str(), latencies.size(), overlapped, Percentile(latencies, 0.5), Percentile(latencies, 0.95),
                Percentile(latencies, 0.99), peak);
    if (FILE* figures = std::fopen((folder + "/latency-" + name + ".txt").c_str(), "w")) {
        std::fprintf(figures, "%zu %u %.3f %.3f %.3f %ld\n", latencies.size(), overlapped, Percentile(latencies, 0.5),
                     Percentile(latencies, 0.95), Percentile(latencies, 0.99), peak);
        std::fclose(figures);
    }
}

std::string PaksCompleteMark(const std::string& folder)
{
    return folder + "/paks-complete";
}

std::string GameLatencies(const std::string& folder)
{
    return folder + "/game-latencies.txt";
}

// The game: one request at a time, each timed from its record to its answer. Under load only
// the requests made before the launcher heard that the last PAK arrived count.
int Game(const std::string& folder, const std::string& load, const std::string& kind, const std::string& channelText)
{
    const std::vector<OnDemand> list = ReadList(folder);
    const bool idle = load == "idle";
    const bool stream = kind == "stream";
    const size_t colon = channelText.find(':');
    ZEL::SharedMemoryChannel channel;
    if (colon == std::string::npos ||
        !channel.OpenChannel(static_cast<uint32_t>(std::strtoul(channelText.substr(0, colon).c_str(), nullptr, 10)),
                             static_cast<uint32_t>(std::strtoul(channelText.substr(colon + 1).c_str(), nullptr, 16)))) {
        std::fprintf(stderr, "cannot open the game channel %s\n", channelText.c_str());
        return 2;
    }
    const std::string assets = folder + "/game/assets";
    auto paksComplete = [&] { return !idle && fs::exists(PaksCompleteMark(folder)); };
    std::vector<double> latencies;
    uint32_t overlapped = 0;
    uint8_t buffer[ZEL::kGameMessageCapacity];
    uint32_t streamId = 0;
    for (const OnDemand& asset : list) {
        if (paksComplete())
            break;
        const Clock::time_point start = Clock::now();
        const ZEL::GameClientRecord record =
            stream ? ZEL::GameClientMessages::Write(ZEL::StreamAssetMessage{asset.id, 0, 0, ++streamId, 250})
                   : ZEL::GameClientMessages::Write(ZEL::DownloadAssetMessage{asset.id, 250, 0});
        if (!channel.Send(record.bytes, record.size))
            break;
        bool answered = false;
        const Clock::time_point deadline = start + std::chrono::seconds(60);
        while (!answered && Clock::now() < deadline) {
            const uint32_t length = channel.Receive(buffer, sizeof buffer, stream ? 0.05f : 0.0f);
            uint32_t type = 0;
            if (length > 0 && ZEL::GameClientMessages::ReadType(buffer, length, type) &&
                type == ZEL::kGameAssetDataReady) {
                const ZEL::AssetDataReadyMessage ready = ZEL::GameClientMessages::ReadAssetDataReady(buffer, length);
                answered = ready.assetId == asset.id && ready.offset == 0 && ready.length >= asset.size;
            }
            if (!stream && length == 0)
                answered = StoreHasComplete(assets, asset.id);
            if (length == 0 && !channel.IsConnected())
                break;  // the run is over
        }
        if (!answered)
            break;
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!paksComplete())
            ++overlapped;
    }
    channel.Close();
    std::ofstream out(GameLatencies(folder));
    out << overlapped << "\n";
    for (double latency : latencies)
        out << latency << "\n";
    return latencies.empty() ? 1 : 0;
}

// The launcher's side of a run: it relays nothing to a window, it only starts the game on the
// first channel the worker announces, pauses the PAK transfers for an idle run and marks when
// the last PAK has arrived.
class LatencyLauncher : public ZEL::PatchRunnerCallbacks {
public:
    LatencyLauncher(std::string folder, std::string load, std::string kind)
        : m_folder(std::move(folder)), m_load(std::move(load)), m_kind(std::move(kind))
    {
    }

    void OnLog(const char*) override {}
    void OnError(const char* text) override { std::fprintf(stderr, "worker: %s\n", text); }
    void OnProgress(ProgressInfo&) override {}
    bool OnData(const ZEL::DownloadListEntry&, uint64_t, const void*, size_t) override { return true; }
    void OnRequestSucceeded(const ZEL::DownloadListEntry&) override {}
    void OnRequestFailed(const ZEL::DownloadListEntry&) override {}
    void OnLowDiskSpace(uint64_t, uint64_t) override {}
    void OnPhase(int32_t) override {}
    void OnPatchFinished(PatchResultInfo& result) override { m_result = result.resultCode; }
    void OnVersionsBegin() override {}
    void OnVersion(const char*, const char*, const char*, const char*) override {}
    void OnVersionsEnd(int32_t) override {}
    void OnChannelCreated(uint32_t workerPid, uint32_t mappingHandle) override
    {
        if (m_gamePid != 0)
            return;  // the channel made anew after the game left
        if (m_load == "idle")
            m_runner->Pause();
        char channel[32];
        std::snprintf(channel, sizeof channel, "%u:%08x", workerPid, mappingHandle);
        const std::string self = ZEL::os::GetOwnExecutablePath();
        uint32_t pid = 0;
        if (!ZEL::os::StartProcess(self, {self, "game", m_folder, m_load, m_kind, channel}, pid)) {
            std::fprintf(stderr, "cannot start the game\n");
            m_runner->Cancel();
            return;
        }
        m_game = ZEL::os::OpenProcess(pid);
        m_gamePid = pid;
        // An idle run has no end of its own: the launcher cancels it once the game is done.
        if (m_load == "idle")
            m_watcher = std::thread([this] {
                ZEL::os::WaitForAny(&m_game, 1, std::numeric_limits<float>::infinity());
                m_runner->Cancel();
            });
    }
    void OnPakDownloadsComplete() override { std::ofstream(PaksCompleteMark(m_folder)) << ""; }
    void OnPakDownloadsThrottled(bool) override {}
    void OnPakDownloadsUnthrottled() override {}
    void OnDisplayPeerToPeerPrompt() override {}

    void SetRunner(ZEL::PatchRunner* runner) { m_runner = runner; }
    // Waits for the game to end; its exit code (-1 when there was none).
    int WaitForGame()
    {
        if (m_watcher.joinable())
            m_watcher.join();
        if (m_game == ZEL::os::kNullHandle)
            return -1;
        ZEL::os::WaitForAny(&m_game, 1, 120.0f);
        int code = -1;
        ZEL::os::GetProcessExitCode(m_game, code);
        ZEL::os::CloseHandle(m_game);
        m_game = ZEL::os::kNullHandle;
        return code;
    }
    int32_t GetResult() const { return m_result; }

private:
    std::string m_folder;
    std::string m_load;
    std::string m_kind;
    ZEL::PatchRunner* m_runner = nullptr;
    ZEL::os::Handle m_game = ZEL::os::kNullHandle;
    uint32_t m_gamePid = 0;
    std::thread m_watcher;
    int32_t m_result = 0;
};

int Launch(const std::string& folder, const std::string& url, const std::string& load, const std::string& kind,
           const std::string& worker)
{
    UseSettingsOf(folder);
    std::error_code ignored;
    for (const char* work : {"/game", "/download", "/apply", "/old"})
        fs::remove_all(folder + work, ignored);
    fs::remove(PaksCompleteMark(folder), ignored);
    fs::remove(GameLatencies(folder), ignored);
    fs::copy(folder + "/template", folder + "/game", fs::copy_options::recursive);

    const ZEL::PatchDepotConfig depot = LatencyDepot(folder, url);
    LatencyLauncher launcher(folder, load, kind);
    ZEL::PatchingDirector director(&launcher);
    ZEL::ConfigurePatchingDirector(depot, director);
    director.SetVersion(kVersion);
    director.SetRemoveVersionFolder(kVersion);
    ZEL::PatchRunner runner(&director);
    launcher.SetRunner(&runner);
    runner.SetDepotConfig(depot);
    runner.SetUpdateNeeded(true);
    runner.SetWorkerProgram(worker);
    runner.start();
    runner.wait();
    const int game = launcher.WaitForGame();
    // The worker's own peak: reaped here unless the runner already did (it waits for it only a
    // moment), then it counts among the children this process waited for.
    long peak = 0;
    rusage usage{};
    int status = 0;
    if (runner.GetWorkerProcessId() != 0 &&
        wait4(static_cast<pid_t>(runner.GetWorkerProcessId()), &status, 0, &usage) > 0)
        peak = usage.ru_maxrss;
    peak = std::max(peak, PeakKiB(RUSAGE_CHILDREN));

    std::ifstream in(GameLatencies(folder));
    uint32_t overlapped = 0;
    std::vector<double> latencies;
    in >> overlapped;
    for (double latency = 0; in >> latency;)
        latencies.push_back(latency);
    Report(folder, load + "-" + kind, latencies, overlapped, peak);
    const bool ended = launcher.GetResult() == ZEL::PatchingDirector::kResultPatched ||
                       launcher.GetResult() == ZEL::PatchingDirector::kResultCancelled;
    if (!ended || game != 0)
        std::fprintf(stderr, "run result %d, game exit %d\n", launcher.GetResult(), game);
    return ended && !latencies.empty() ? 0 : 1;
}

size_t CountBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<uint64_t*>(total) += size * count;
    return size * count;
}

// The least a request can cost: the asset's bytes as a range of its PAK from the server without
// a worker in between, one after the other, on a connection that stays open ("direct") and on a
// new connection each ("direct-new").
int Direct(const std::string& folder, const std::string& url)
{
    const std::vector<OnDemand> list = ReadList(folder);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string pak = url + "/" + kVersion + "/assets/ondemand.pak";
    bool ok = !list.empty();
    for (const bool kept : {true, false}) {
        CURL* handle = nullptr;
        uint64_t received = 0;
        std::vector<double> latencies;
        for (const OnDemand& asset : list) {
            if (handle == nullptr) {
                handle = curl_easy_init();
                curl_easy_setopt(handle, CURLOPT_URL, pak.c_str());
                curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
                curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CountBytes);
                curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
            }
            const std::string range =
                std::to_string(asset.offset) + "-" + std::to_string(asset.offset + asset.size - 1);
            curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
            received = 0;
            const Clock::time_point start = Clock::now();
            const CURLcode code = curl_easy_perform(handle);
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            long status = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            if (!kept) {
                curl_easy_cleanup(handle);
                handle = nullptr;
            }
            if (code != CURLE_OK || status != 206 || received != asset.size) {
                std::fprintf(stderr, "range %s of %s: curl %d, status %ld, %llu bytes\n", range.c_str(), pak.c_str(),
                             static_cast<int>(code), status, static_cast<unsigned long long>(received));
                ok = false;
                break;
            }
        }
        if (handle != nullptr)
            curl_easy_cleanup(handle);
        Report(folder, kept ? "direct" : "direct-new", latencies, 0, PeakKiB(RUSAGE_SELF));
    }
    curl_global_cleanup();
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
    if (args.size() == 5 && args[1] == "make")
        return Make(args[2], static_cast<uint32_t>(std::stoul(args[3])), args[4]);
    if (args.size() == 7 && args[1] == "launch")
        return Launch(args[2], args[3], args[4], args[5], args[6]);
    if (args.size() == 6 && args[1] == "game")
        return Game(args[2], args[3], args[4], args[5]);
    if (args.size() == 4 && args[1] == "direct")
        return Direct(args[2], args[3]);
    if (args.size() == 3 && args[1] == "range")
        return Range(args[2]);
    std::fprintf(
        stderr,
        "usage: asset_latency_bench make FOLDER MIB URL | launch FOLDER URL load|idle stream|download WORKER | "
        "game FOLDER load|idle stream|download PID:HANDLE | direct FOLDER URL | range FOLDER\n");
    return 2;
}
