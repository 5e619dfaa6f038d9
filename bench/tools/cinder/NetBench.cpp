// Loopback download throughput of HttpDownloader against the curl command-line tool, in one
// run and against the same server:
//   one 1 GiB file; 2000 files of 64 KiB with 4 transfers; the accuracy of the speed cap.
#include "cinder/net/HttpDownloader.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ZEL::test::TempFolder;
using ZEL::test::TestServer;

constexpr uint64_t kBigSize = uint64_t(1) << 30;
constexpr int kSmallCount = 2000;
constexpr size_t kSmallSize = 64 * 1024;

struct Fixture {
    TempFolder served;
    TempFolder local;
    std::unique_ptr<TestServer> server;

    Fixture()
    {
        std::string block = ZEL::test::PatternBytes(1 << 20);
        {
            std::ofstream f(served / "big.bin", std::ios::binary);
            for (uint64_t i = 0; i < kBigSize / block.size(); ++i)
                f.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        for (int i = 0; i < kSmallCount; ++i)
            served.Write("small/" + std::to_string(i) + ".bin", block.substr(i % 1024, kSmallSize));
        served.Write("cap.bin", block.substr(0, 1 << 20) + block + block + block + block + block + block + block);
        server = std::make_unique<TestServer>(served.Path().string());
    }

    void ClearLocal()
    {
        for (auto& e : std::filesystem::directory_iterator(local.Path()))
            std::filesystem::remove_all(e.path());
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void RunCurl(benchmark::State& state, const std::string& arguments)
{
    std::string command = "curl -s --no-progress-meter --noproxy '*' " + arguments;
    if (std::system(command.c_str()) != 0)
        state.SkipWithError("curl failed");
}

void BM_OneGiB_HttpDownloader(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearLocal();
        state.ResumeTiming();
        ZEL::HttpDownloader d(nullptr);
        d.SetNoProxy("*");
        ZEL::DownloadListEntry e(f.server->HttpUrl("/big.bin").c_str(), (f.local / "big.bin").c_str(), "", kBigSize, 0);
        if (!d.DownloadEntry(e))
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void BM_OneGiB_CurlTool(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearLocal();
        state.ResumeTiming();
        RunCurl(state, "-o " + (f.local / "big.bin") + " " + f.server->HttpUrl("/big.bin"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void BM_2000x64KiB_HttpDownloader(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearLocal();
        ZEL::DownloadListEntries entries;
        for (int i = 0; i < kSmallCount; ++i) {
            std::string name = std::to_string(i) + ".bin";
            entries.push_back(ZEL::DownloadListEntry(f.server->HttpUrl("/small/" + name).c_str(),
                                                     (f.local / name).c_str(), "", kSmallSize, 0));
        }
        state.ResumeTiming();
        ZEL::HttpDownloader d(nullptr);
        d.SetNoProxy("*");
        d.SetMaxConcurrentTransfers(4);
        if (!d.DownloadEntries(entries))
            state.SkipWithError("download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSmallCount * kSmallSize));
}

void BM_2000x64KiB_CurlTool(benchmark::State& state)
{
    Fixture& f = Shared();
    std::string config = f.served / "../curl-list.txt";
    {
        std::ofstream list(config);
        for (int i = 0; i < kSmallCount; ++i) {
            std::string name = std::to_string(i) + ".bin";
            list << "url = \"" << f.server->HttpUrl("/small/" + name) << "\"\n"
                 << "output = \"" << (f.local / name) << "\"\n";
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearLocal();
        state.ResumeTiming();
        RunCurl(state, "--parallel --parallel-max 4 -K " + config);
    }
    std::filesystem::remove(config);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSmallCount * kSmallSize));
}

// A cap of 4 MiB/s over 8 MiB: the counters give the achieved rate and its ratio to the cap.
void BM_SpeedCap_4MiBps(benchmark::State& state)
{
    Fixture& f = Shared();
    const uint64_t size = 8u << 20;
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.ClearLocal();
        state.ResumeTiming();
        ZEL::HttpDownloader d(nullptr);
        d.SetNoProxy("*");
        d.SetMaxDownloadSpeed(4096);
        ZEL::DownloadListEntries entries;
        entries.push_back(
            ZEL::DownloadListEntry(f.server->HttpUrl("/cap.bin").c_str(), (f.local / "cap.bin").c_str(), "", size, 0));
        auto start = std::chrono::steady_clock::now();
        if (!d.DownloadEntries(entries))
            state.SkipWithError("download failed");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ratio = (static_cast<double>(size) / seconds) / (4096.0 * 1024);
    }
    state.counters["rate_to_cap"] = ratio;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_OneGiB_HttpDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneGiB_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_2000x64KiB_HttpDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_2000x64KiB_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SpeedCap_4MiBps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
