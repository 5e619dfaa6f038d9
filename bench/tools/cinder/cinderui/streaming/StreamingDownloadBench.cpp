// Loopback throughput of the HTTP streaming downloader against the curl command-line tool, in
// one run and against the same server and file:
//   2000 ranges of 64 KiB from one 1 GiB file (8 at a time, as both queues allow);
//   the same 1 GiB file whole into the download folder.
// The downloader's log lines are dropped (threshold WRN): the comparison is of the transfers.
#include "cinder/cinderui/streaming/StreamingDownloaderHttp.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "text/Logger.h"
#include "text/StringUtils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using ZEL::test::TempFolder;
using ZEL::test::TestServer;

// The served file: 1024 copies of one 1 MiB block, written once by the fixture.
constexpr uint64_t kBigSize = uint64_t(1) << 30;
constexpr int kRangeCount = 2000;
constexpr uint64_t kRangeSize = 64 * 1024;
// Range i starts at i × 512 KiB, so the last of the 2000 starts at 999.5 MiB and ends 64 KiB
// later, inside the 1 GiB file.
constexpr uint64_t kRangeStep = 512 * 1024;  // ranges spread over the first 1000 MiB

// Built once per process through Shared(): the served folder holds big.pak for the test server,
// and the local folder is the download folder that each whole-file run empties first.
struct Fixture {
    TempFolder served;
    TempFolder local;
    std::unique_ptr<TestServer> server;

    Fixture()
    {
        ZEL::GetLogger()->SetThreshold(ZEL::LogLevelWarning);
        std::string block = ZEL::test::PatternBytes(1 << 20);
        std::ofstream f(served / "big.pak", std::ios::binary);
        for (uint64_t i = 0; i < kBigSize / block.size(); ++i)
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
        f.close();
        // The server starts only after the file is closed, so every request sees the whole file.
        server = std::make_unique<TestServer>(served.Path().string());
    }

    // Removes every entry under the download folder, so a whole-file run never starts on a copy
    // left by the previous iteration.
    void ClearLocal()
    {
        for (auto& e : std::filesystem::directory_iterator(local.Path()))
            std::filesystem::remove_all(e.path());
    }
};

Fixture& Shared()
{
    // A function-local static, so the 1 GiB file is written on the first benchmark's first call
    // and reused by every later one.
    static Fixture fixture;
    return fixture;
}

// Counts what arrives; the data itself is only touched by the copy into the downloader's queue.
struct CountingCallbacks : ZEL::StreamingDownloaderCallbacks {
    uint64_t bytes = 0;
    int complete = 0;
    int failed = 0;
    void OnBytesReceived(uint64_t, uint64_t) override {}
    // Returns true for every block; only the sizes are added up, to be checked against the
    // expected total.
    bool OnData(uint32_t, uint64_t, const void*, uint32_t size) override
    {
        bytes += size;
        return true;
    }
    void OnRequestComplete(uint32_t) override { ++complete; }
    void OnRequestFailed(uint32_t, int32_t) override { ++failed; }
};

// Sets up a downloader on the test server's base address and the local folder, queues every
// request while paused so none starts early, then polls every millisecond until completions plus
// failures reach requests; true only when nothing failed.
bool RunDownloader(Fixture& f, CountingCallbacks& callbacks, int requests,
                   const std::function<void(ZEL::StreamingDownloaderHttp&)>& queue)
{
    ZEL::StreamingDownloaderHttp d;
    zel::vector<zel::string> hosts;
    const zel::wstring folder(ZEL::ToWide(f.local.Path().string() + "/").c_str());
    if (!d.Initialize(f.server->HttpUrl("/").c_str(), folder, hosts, false, false, &callbacks))
        return false;
    d.Pause();
    queue(d);
    d.Resume();
    while (callbacks.complete + callbacks.failed < requests) {
        d.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    d.Stop();
    return callbacks.failed == 0;
}

void RunCurl(benchmark::State& state, const std::string& arguments)
{
    // --noproxy '*' makes curl connect straight to the loopback server whatever proxy the
    // environment names; a nonzero exit marks the benchmark as failed.
    std::string command = "curl -s --no-progress-meter --noproxy '*' " + arguments;
    if (std::system(command.c_str()) != 0)
        state.SkipWithError("curl failed");
}

void BM_2000RangesOf64KiB_StreamingDownloader(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        CountingCallbacks callbacks;
        const bool ok = RunDownloader(f, callbacks, kRangeCount, [](ZEL::StreamingDownloaderHttp& d) {
            for (int i = 0; i < kRangeCount; ++i)
                d.DownloadDirect("big.pak", i * kRangeStep, kRangeSize, 0, false);
        });
        // Expected total: 2000 × 65,536 = 131,072,000 bytes.
        if (!ok || callbacks.bytes != kRangeCount * kRangeSize)
            state.SkipWithError("ranges failed");
    }
    // Throughput is reported from the expected byte count, not from what arrived.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRangeCount * kRangeSize));
}

void BM_2000RangesOf64KiB_CurlParallel8(benchmark::State& state)
{
    Fixture& f = Shared();
    // The curl config sits beside the served folder, not inside it.
    const std::string config = f.served / "../curl-ranges.txt";
    {
        std::ofstream list(config);
        for (int i = 0; i < kRangeCount; ++i) {
            // Each block after the first is preceded by next, which starts a new transfer in
            // curl's config syntax; range ends are inclusive, so range 1 is 524288-589823.
            if (i)
                list << "next\n";
            const uint64_t first = i * kRangeStep;
            list << "url = \"" << f.server->HttpUrl("/big.pak") << "\"\n"
                 << "range = \"" << first << "-" << first + kRangeSize - 1 << "\"\n"
                 << "output = \"/dev/null\"\n";
        }
    }
    // The config is written before the timed loop, so only curl's run is measured.
    for (auto _ : state)
        RunCurl(state, "--parallel --parallel-max 8 -K " + config);
    std::filesystem::remove(config);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRangeCount * kRangeSize));
}

void BM_OneGiBWhole_StreamingDownloader(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        // Emptying the folder is kept out of the timing.
        state.PauseTiming();
        f.ClearLocal();
        state.ResumeTiming();
        CountingCallbacks callbacks;
        const bool ok = RunDownloader(
            f, callbacks, 1, [](ZEL::StreamingDownloaderHttp& d) { d.DownloadPak("big.pak", kBigSize, 250, false); });
        if (!ok || callbacks.bytes != kBigSize)
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void BM_OneGiBWhole_CurlTool(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearLocal();
        state.ResumeTiming();
        RunCurl(state, "-o " + (f.local / "big.pak") + " " + f.server->HttpUrl("/big.pak"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

// Wall-clock time is measured because the work happens in a curl process or while this thread
// sleeps between polls; each benchmark runs exactly three iterations.
BENCHMARK(BM_2000RangesOf64KiB_StreamingDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_2000RangesOf64KiB_CurlParallel8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneGiBWhole_StreamingDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneGiBWhole_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
