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
//   asset_latency_bench launch FOLDER URL LOAD KIND PACE RATE WORKER
//                                                 a streaming run of the worker program WORKER
//                                                 (veskpatch) from the server at URL while the game
//                                                 asks for the on-demand assets one after the
//                                                 other; LOAD: "load" (the PAKs stream meanwhile,
//                                                 throttled to RATE KiB/s while the game runs, as
//                                                 the launcher throttles the worker while a game
//                                                 plays) or "idle" (the launcher pauses the PAK
//                                                 transfers); KIND: "stream" (until data ready
//                                                 covers the asset) or "download" (until the store
//                                                 entry is complete); PACE: "paced" (one request a
//                                                 frame of 18 ms, the worker's threads idle
//                                                 between) or "back-to-back" (each request as soon
//                                                 as the last one was answered). Prints the
//                                                 latencies' p50, p95 and p99 in milliseconds, how
//                                                 many requests counted, how many the run's end cut
//                                                 off and the worker's peak resident memory (KiB);
//                                                 also into FOLDER/latency-LOAD-KIND-PACE.txt
//   asset_latency_bench game FOLDER LOAD KIND PACE PID:HANDLE
//                                                 the game of a launch (started by it on the
//                                                 announced channel)
//   asset_latency_bench direct FOLDER URL         the same assets' bytes straight from the server
//                                                 at URL: one range GET each, one after the other,
//                                                 on one kept-alive connection (paced as the game
//                                                 paces its requests, and back to back) and on a
//                                                 new connection each; the same figures into
//                                                 FOLDER/latency-direct-paced.txt,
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
#include "os/OwnedHandle.h"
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
// A game asks for assets between its frames: at most one request a frame, the first frame after
// the last answer.
constexpr Clock::duration kFrame = std::chrono::milliseconds(18);
// How long the game waits for one answer while the run goes on.
constexpr auto kAnswerTimeLimit = std::chrono::seconds(60);

// The depot as the launcher configures it: HTTP streaming from the server at `url`, the game's
// folder, the work folders and the settings under `folder`; while the launcher throttles the
// worker, PAKs at `backgroundKiB` KiB/s.
ZEL::PatchDepotConfig LatencyDepot(const std::string& folder, const std::string& url, int32_t backgroundKiB = -1)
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
    depot.BackgroundDownloadSpeed = backgroundKiB;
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
// flush). The folder is listed again only while no open file lists the asset: the worker places
// it before it asks for its bytes, so its entry usually lies in a file the game has open.
bool StoreHasComplete(const std::string& assets, uint64_t id)
{
    static std::vector<std::unique_ptr<ZEL::test::StandInStoreFile>> files;
    static std::vector<std::string> paths;
    bool listed = false;
    bool complete = false;
    auto look = [&] {
        for (const auto& file : files) {
            file->ForEachEntry([&](uint32_t, const ZEL::test::StoreEntryView& entry) {
                listed = listed || entry.id == id;
                complete = complete || (entry.id == id && entry.IsComplete());
                return !complete;
            });
        }
    };
    look();
    if (listed)
        return complete;
    for (const std::string& path : ZEL::test::StandInStoreFile::List(assets)) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            auto file = std::make_unique<ZEL::test::StandInStoreFile>();
            if (!file->Open(path))
                continue;
            files.push_back(std::move(file));
            paths.push_back(path);
        }
    }
    look();
    return complete;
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

// What one side's requests gave: the latencies that count, how many requests the run's end cut
// off (made, never answered because the run was over) and how many were planned.
struct Figures {
    std::vector<double> latencies;
    uint32_t cutOff = 0;
    uint32_t planned = 0;
};

// Prints the figures and writes them into FOLDER/latency-NAME.txt: count, cut off, planned, p50,
// p95, p99 (ms; "-" when no request counted), peak resident memory (KiB).
void Report(const std::string& folder, const std::string& name, const Figures& figures, long peak)
{
    const std::vector<double>& latencies = figures.latencies;
    char percentiles[96] = "- - -";
    if (!latencies.empty())
        std::snprintf(percentiles, sizeof percentiles, "%.3f %.3f %.3f", Percentile(latencies, 0.5),
                      Percentile(latencies, 0.95), Percentile(latencies, 0.99));
    std::printf(
        "%s: %zu of %u requests counted (%u cut off by the run's end), p50 p95 p99 %s ms, peak memory %ld KiB\n",
        name.c_str(), latencies.size(), figures.planned, figures.cutOff, percentiles, peak);
    if (FILE* out = std::fopen((folder + "/latency-" + name + ".txt").c_str(), "w")) {
        std::fprintf(out, "%zu %u %u %s %ld\n", latencies.size(), figures.cutOff, figures.planned, percentiles, peak);
        std::fclose(out);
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

// Paces a run of requests as a game does, between frames: the next request goes out at the
// first frame boundary after the last answer (frames counted from the first request), so the
// other side has at least the rest of the frame to fall idle. Back to back, it never waits.
class FramePacer {
public:
    explicit FramePacer(bool paced) : m_paced(paced) {}

    void WaitForNextRequest()
    {
        if (!m_paced)
            return;
        const Clock::time_point now = Clock::now();
        if (m_first == Clock::time_point()) {
            m_first = now;
            return;
        }
        const auto frames = (now - m_first) / kFrame + 1;
        std::this_thread::sleep_until(m_first + frames * kFrame);
    }

private:
    bool m_paced;
    Clock::time_point m_first;
};

enum class Answer { kAnswered, kRunEnded, kTimedOut };

// Waits for the answer to the request for `asset`: for a stream, data ready that covers it; for
// a download, its store entry complete. The run's end (the worker's last message, or the channel
// gone) ends the wait too: the request was cut off, not refused.
Answer WaitForAnswer(ZEL::SharedMemoryChannel& channel, const OnDemand& asset, bool stream, const std::string& assets)
{
    uint8_t buffer[ZEL::kGameMessageCapacity];
    const Clock::time_point deadline = Clock::now() + kAnswerTimeLimit;
    while (Clock::now() < deadline) {
        const uint32_t length = channel.Receive(buffer, sizeof buffer, stream ? 0.05f : 0.0f);
        uint32_t type = 0;
        if (length > 0 && ZEL::GameClientMessages::ReadType(buffer, length, type)) {
            if (type == ZEL::kGameStreamingFinished)
                return Answer::kRunEnded;
            if (type == ZEL::kGameAssetDataReady) {
                const ZEL::AssetDataReadyMessage ready = ZEL::GameClientMessages::ReadAssetDataReady(buffer, length);
                if (ready.assetId == asset.id && ready.offset == 0 && ready.length >= asset.size)
                    return Answer::kAnswered;
            }
        }
        if (!stream && length == 0) {
            if (StoreHasComplete(assets, asset.id))
                return Answer::kAnswered;
            // The game looks again at once, but a worker thread waiting for this processor
            // runs first: on a busy machine the look must not hold up the answer it waits for.
            std::this_thread::yield();
        }
        if (length == 0 && !channel.IsConnected())
            return Answer::kRunEnded;
    }
    return Answer::kTimedOut;
}

// The game: one request at a time, each timed from its record to its answer, paced or back to
// back. Under load it asks only while the PAKs stream: once the launcher heard that the last PAK
// arrived it stops, and what it asked before counts. A request the run's end cuts off is counted
// as such; only a request left unanswered while the run goes on is a failure (exit 1).
int Game(const std::string& folder, const std::string& load, const std::string& kind, const std::string& pace,
         const std::string& channelText)
{
    const std::vector<OnDemand> list = ReadList(folder);
    const bool idle = load == "idle";
    const bool stream = kind == "stream";
    const size_t colon = channelText.find(':');
    const auto workerPid = static_cast<uint32_t>(std::strtoul(channelText.substr(0, colon).c_str(), nullptr, 10));
    ZEL::SharedMemoryChannel channel;
    std::vector<double> latencies;
    uint32_t cutOff = 0;
    auto writeFigures = [&] {
        std::ofstream out(GameLatencies(folder));
        out << cutOff << " " << list.size() << "\n";
        for (double latency : latencies)
            out << latency << "\n";
    };
    if (colon == std::string::npos ||
        !channel.OpenChannel(workerPid,
                             static_cast<uint32_t>(std::strtoul(channelText.substr(colon + 1).c_str(), nullptr, 16)))) {
        // A run whose PAKs were all in before the game came closes the channel and ends: the
        // game then asks nothing, and that is no failure.
        const ZEL::os::OwnedHandle worker(ZEL::os::OpenProcess(workerPid));
        const ZEL::os::Handle handle = worker.get();
        if (!idle && (handle == ZEL::os::kNullHandle || ZEL::os::WaitForAny(&handle, 1, 10.0f) == 0)) {
            writeFigures();
            return 0;
        }
        std::fprintf(stderr, "cannot open the game channel %s\n", channelText.c_str());
        return 2;
    }
    const std::string assets = folder + "/game/assets";
    auto paksComplete = [&] { return !idle && fs::exists(PaksCompleteMark(folder)); };
    bool timedOut = false;
    uint32_t streamId = 0;
    FramePacer pacer(pace == "paced");
    for (const OnDemand& asset : list) {
        pacer.WaitForNextRequest();
        if (paksComplete())
            break;
        const Clock::time_point start = Clock::now();
        const ZEL::GameClientRecord record =
            stream ? ZEL::GameClientMessages::Write(ZEL::StreamAssetMessage{asset.id, 0, 0, ++streamId, 250})
                   : ZEL::GameClientMessages::Write(ZEL::DownloadAssetMessage{asset.id, 250, 0});
        if (!channel.Send(record.bytes, record.size)) {
            cutOff += channel.IsConnected() ? 0 : 1;
            timedOut = channel.IsConnected();
            break;
        }
        const Answer answer = WaitForAnswer(channel, asset, stream, assets);
        if (answer != Answer::kAnswered) {
            cutOff += answer == Answer::kRunEnded ? 1 : 0;
            timedOut = answer == Answer::kTimedOut;
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    channel.Close();
    writeFigures();
    if (timedOut)
        std::fprintf(stderr, "request %zu of %zu unanswered while the run went on\n", latencies.size() + 1,
                     list.size());
    return timedOut ? 1 : 0;
}

// The launcher's side of a run: it relays nothing to a window, it only starts the game on the
// first channel the worker announces and marks when the last PAK has arrived. While the game
// runs it throttles the worker, as the launcher does while a game plays, and lifts the throttle
// once the game has ended; for an idle run it pauses the PAK transfers instead and cancels the
// run once the game has ended.
class LatencyLauncher : public ZEL::PatchRunnerCallbacks {
public:
    LatencyLauncher(std::string folder, std::string load, std::string kind, std::string pace)
        : m_folder(std::move(folder)), m_load(std::move(load)), m_kind(std::move(kind)), m_pace(std::move(pace))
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
        const bool idle = m_load == "idle";
        if (idle)
            m_runner->Pause();
        else
            m_runner->Throttle();
        char channel[32];
        std::snprintf(channel, sizeof channel, "%u:%08x", workerPid, mappingHandle);
        const std::string self = ZEL::os::GetOwnExecutablePath();
        uint32_t pid = 0;
        if (!ZEL::os::StartProcess(self, {self, "game", m_folder, m_load, m_kind, m_pace, channel}, pid)) {
            std::fprintf(stderr, "cannot start the game\n");
            m_runner->Cancel();
            return;
        }
        m_game.reset(ZEL::os::OpenProcess(pid));
        m_gamePid = pid;
        // An idle run has no end of its own: the launcher cancels it once the game is done. A
        // run under load ends once its PAKs are in, at full speed after the game.
        m_watcher = std::thread([this, idle] {
            const ZEL::os::Handle game = m_game.get();
            ZEL::os::WaitForAny(&game, 1, std::numeric_limits<float>::infinity());
            if (idle)
                m_runner->Cancel();
            else
                m_runner->Unthrottle();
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
        if (!m_game)
            return -1;
        const ZEL::os::Handle game = m_game.get();
        ZEL::os::WaitForAny(&game, 1, 120.0f);
        int code = -1;
        ZEL::os::GetProcessExitCode(game, code);
        m_game.reset();
        return code;
    }
    int32_t GetResult() const { return m_result; }

private:
    std::string m_folder;
    std::string m_load;
    std::string m_kind;
    std::string m_pace;
    ZEL::PatchRunner* m_runner = nullptr;
    ZEL::os::OwnedHandle m_game;
    uint32_t m_gamePid = 0;
    std::thread m_watcher;
    int32_t m_result = 0;
};

int Launch(const std::string& folder, const std::string& url, const std::string& load, const std::string& kind,
           const std::string& pace, int32_t backgroundKiB, const std::string& worker)
{
    UseSettingsOf(folder);
    std::error_code ignored;
    for (const char* work : {"/game", "/download", "/apply", "/old"})
        fs::remove_all(folder + work, ignored);
    fs::remove(PaksCompleteMark(folder), ignored);
    fs::remove(GameLatencies(folder), ignored);
    fs::copy(folder + "/template", folder + "/game", fs::copy_options::recursive);

    const ZEL::PatchDepotConfig depot = LatencyDepot(folder, url, backgroundKiB);
    LatencyLauncher launcher(folder, load, kind, pace);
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

    Figures figures;
    std::ifstream in(GameLatencies(folder));
    in >> figures.cutOff >> figures.planned;
    for (double latency = 0; in >> latency;)
        figures.latencies.push_back(latency);
    Report(folder, load + "-" + kind + "-" + pace, figures, peak);
    const bool ended = launcher.GetResult() == ZEL::PatchingDirector::kResultPatched ||
                       launcher.GetResult() == ZEL::PatchingDirector::kResultCancelled;
    if (!ended || game != 0)
        std::fprintf(stderr, "run result %d, game exit %d\n", launcher.GetResult(), game);
    return ended && game == 0 ? 0 : 1;
}

size_t CountBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<uint64_t*>(total) += size * count;
    return size * count;
}

// The least a request can cost: the asset's bytes as a range of its PAK from the server without
// a worker in between, one after the other: on one connection that stays open, paced as the game
// paces its requests ("direct-paced") and back to back ("direct"), and on a new connection each
// ("direct-new"). libcurl's easy handle, kept between requests, keeps the connection.
int Direct(const std::string& folder, const std::string& url)
{
    const std::vector<OnDemand> list = ReadList(folder);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string pak = url + "/" + kVersion + "/assets/ondemand.pak";
    bool ok = !list.empty();
    struct Side {
        const char* name;
        bool kept;
        bool paced;
    };
    for (const Side& side :
         {Side{"direct-paced", true, true}, Side{"direct", true, false}, Side{"direct-new", false, false}}) {
        CURL* handle = nullptr;
        uint64_t received = 0;
        Figures figures;
        figures.planned = static_cast<uint32_t>(list.size());
        FramePacer pacer(side.paced);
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
            pacer.WaitForNextRequest();
            const Clock::time_point start = Clock::now();
            const CURLcode code = curl_easy_perform(handle);
            figures.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            long status = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
            if (!side.kept) {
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
        Report(folder, side.name, figures, PeakKiB(RUSAGE_SELF));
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
    if (args.size() == 9 && args[1] == "launch")
        return Launch(args[2], args[3], args[4], args[5], args[6], std::stoi(args[7]), args[8]);
    if (args.size() == 7 && args[1] == "game")
        return Game(args[2], args[3], args[4], args[5], args[6]);
    if (args.size() == 4 && args[1] == "direct")
        return Direct(args[2], args[3]);
    if (args.size() == 3 && args[1] == "range")
        return Range(args[2]);
    std::fprintf(
        stderr,
        "usage: asset_latency_bench make FOLDER MIB URL | launch FOLDER URL load|idle stream|download "
        "paced|back-to-back RATE_KIB WORKER | game FOLDER load|idle stream|download paced|back-to-back PID:HANDLE | "
        "direct FOLDER URL | range FOLDER\n");
    return 2;
}
