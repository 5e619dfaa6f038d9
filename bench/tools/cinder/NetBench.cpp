// Loopback download throughput and CPU cost of HttpDownloader against the curl command-line tool,
// in one run and against the same nginx (the server depots are served by in practice, with
// sendfile, so that the server is not the limit):
//   one 1 GiB file; 2000 files of 64 KiB with 4 transfers; the accuracy of the speed cap.
// Counters of each case, per iteration: wall_s, cpu_s (user + system of the downloading side:
// this process for HttpDownloader, the curl process for curl), server_cpu_s (nginx's master and
// workers), cpu_s_per_GiB and MiB_per_s.
#include "cinder/net/HttpDownloader.h"
#include "support/NginxServer.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using ZEL::test::NginxServer;
using ZEL::test::TempFolder;

// 1 GiB, written as 1024 copies of the 1 MiB pattern block.
constexpr uint64_t kBigSize = uint64_t(1) << 30;
constexpr int kSmallCount = 2000;
constexpr size_t kSmallSize = 64 * 1024;

// Files under served are what nginx serves, and local receives each download.
struct Fixture {
    TempFolder served;
    TempFolder local;
    std::unique_ptr<NginxServer> server;

    Fixture()
    {
        std::string block = ZEL::test::PatternBytes(1 << 20);
        {
            std::ofstream f(served / "big.bin", std::ios::binary);
            // 1 GiB / 1 MiB = 1024 writes of the block.
            for (uint64_t i = 0; i < kBigSize / block.size(); ++i)
                f.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        for (int i = 0; i < kSmallCount; ++i)
            served.Write("small/" + std::to_string(i) + ".bin", block.substr(i % 1024, kSmallSize));
        // 1 MiB plus seven whole blocks makes 8 MiB, the size the speed-cap case downloads.
        served.Write("cap.bin", block.substr(0, 1 << 20) + block + block + block + block + block + block + block);
        // Without nginx the server stays null, and Shared then skips every case with the missing
        // message.
        if (NginxServer::Available())
            server = std::make_unique<NginxServer>(served.Path().string());
    }

    void ClearLocal()
    {
        // Emptied before each iteration, so each download writes a new file rather than finding
        // one already there.
        for (auto& e : std::filesystem::directory_iterator(local.Path()))
            std::filesystem::remove_all(e.path());
    }
};

Fixture* Shared(benchmark::State& state)
{
    // Static, so the 1 GiB file and the 2000 small files are written once, on the first call, and
    // shared by all the cases.
    static Fixture fixture;
    if (!fixture.server) {
        state.SkipWithError(NginxServer::MissingMessage());
        return nullptr;
    }
    return &fixture;
}

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    // Seconds and microseconds are summed separately: utime 1.7 s plus stime 0.5 s gives 1 + 1.2e6
    // / 1e6 = 2.2.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall, CPU and server CPU time of the timed transfers of one case.
class CostMeter {
public:
    CostMeter(const NginxServer& server, int who) : m_server(server), m_who(who) {}

    // Takes before and after snapshots around each transfer and adds the differences, so the
    // totals build up over the iterations and leave out the paused clearing.
    void Measure(const std::function<void()>& transfer)
    {
        const double cpu = CpuSeconds(m_who);
        const double server = m_server.CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        transfer();
        m_wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_cpu += CpuSeconds(m_who) - cpu;
        m_serverCpu += m_server.CpuSeconds() - server;
    }

    void Report(benchmark::State& state, uint64_t bytesPerIteration) const
    {
        const double n = static_cast<double>(state.iterations());
        // With no iterations no counters are set, which avoids dividing by zero.
        if (n == 0)
            return;
        const double gib = static_cast<double>(bytesPerIteration) / double(1u << 30);
        state.counters["wall_s"] = m_wall / n;
        state.counters["cpu_s"] = m_cpu / n;
        state.counters["server_cpu_s"] = m_serverCpu / n;
        state.counters["cpu_s_per_GiB"] = m_cpu / n / gib;
        // For example, 1 GiB a time over 3 iterations in 6 s of total wall time gives 1 × 1024 × 3
        // / 6 = 512 MiB/s.
        state.counters["MiB_per_s"] = gib * 1024 * n / m_wall;
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    }

private:
    const NginxServer& m_server;
    int m_who;
    double m_wall = 0, m_cpu = 0, m_serverCpu = 0;
};

void RunCurl(benchmark::State& state, const std::string& arguments)
{
    // The --noproxy '*' matches SetNoProxy("*") in the HttpDownloader cases, so both sides talk to
    // nginx directly.
    std::string command = "curl -s --no-progress-meter --noproxy '*' " + arguments;
    // A nonzero status from the shell or curl marks the case as an error rather than giving a
    // timing.
    if (std::system(command.c_str()) != 0)
        state.SkipWithError("curl failed");
}

void BM_OneGiB_HttpDownloader(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (!f)
        return;
    // RUSAGE_SELF counts the CPU of this process, where HttpDownloader runs.
    CostMeter meter(*f->server, RUSAGE_SELF);
    for (auto _ : state) {
        state.PauseTiming();
        f->ClearLocal();
        state.ResumeTiming();
        meter.Measure([&] {
            // A new downloader is made inside each measured transfer, so setting it up counts in
            // the cost.
            ZEL::HttpDownloader d(nullptr);
            d.SetNoProxy("*");
            ZEL::DownloadListEntry e(f->server->HttpUrl("/big.bin").c_str(), (f->local / "big.bin").c_str(), "",
                                     kBigSize, 0);
            if (!d.DownloadEntry(e))
                state.SkipWithError("download failed");
        });
    }
    meter.Report(state, kBigSize);
}

void BM_OneGiB_CurlTool(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (!f)
        return;
    // std::system waits for the shell and curl, so their CPU has joined RUSAGE_CHILDREN by the
    // time the after snapshot is taken.
    CostMeter meter(*f->server, RUSAGE_CHILDREN);
    for (auto _ : state) {
        state.PauseTiming();
        f->ClearLocal();
        state.ResumeTiming();
        meter.Measure([&] { RunCurl(state, "-o " + (f->local / "big.bin") + " " + f->server->HttpUrl("/big.bin")); });
    }
    meter.Report(state, kBigSize);
}

void BM_2000x64KiB_HttpDownloader(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (!f)
        return;
    CostMeter meter(*f->server, RUSAGE_SELF);
    for (auto _ : state) {
        state.PauseTiming();
        f->ClearLocal();
        // The entry list is built while timing is paused and outside Measure, so only the transfer
        // itself is counted.
        ZEL::DownloadListEntries entries;
        for (int i = 0; i < kSmallCount; ++i) {
            std::string name = std::to_string(i) + ".bin";
            entries.push_back(ZEL::DownloadListEntry(f->server->HttpUrl("/small/" + name).c_str(),
                                                     (f->local / name).c_str(), "", kSmallSize, 0));
        }
        state.ResumeTiming();
        meter.Measure([&] {
            ZEL::HttpDownloader d(nullptr);
            d.SetNoProxy("*");
            // Four concurrent transfers, the same as curl's --parallel-max 4.
            d.SetMaxConcurrentTransfers(4);
            if (!d.DownloadEntries(entries))
                state.SkipWithError("download failed");
        });
    }
    meter.Report(state, kSmallCount * kSmallSize);
}

void BM_2000x64KiB_CurlTool(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (!f)
        return;
    // The curl config is written once, before the loop, next to the served folder rather than
    // inside it.
    std::string config = f->served / "../curl-list.txt";
    {
        std::ofstream list(config);
        for (int i = 0; i < kSmallCount; ++i) {
            std::string name = std::to_string(i) + ".bin";
            // One url and output pair per file, read by curl's -K.
            list << "url = \"" << f->server->HttpUrl("/small/" + name) << "\"\n"
                 << "output = \"" << (f->local / name) << "\"\n";
        }
    }
    CostMeter meter(*f->server, RUSAGE_CHILDREN);
    for (auto _ : state) {
        state.PauseTiming();
        f->ClearLocal();
        state.ResumeTiming();
        meter.Measure([&] { RunCurl(state, "--parallel --parallel-max 4 -K " + config); });
    }
    // The config is removed only after every iteration has used it.
    std::filesystem::remove(config);
    meter.Report(state, kSmallCount * kSmallSize);
}

// A cap of 4 MiB/s over 8 MiB: the counters give the achieved rate and its ratio to the cap.
void BM_SpeedCap_4MiBps(benchmark::State& state)
{
    Fixture* f = Shared(state);
    if (!f)
        return;
    const uint64_t size = 8u << 20;
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f->ClearLocal();
        state.ResumeTiming();
        ZEL::HttpDownloader d(nullptr);
        d.SetNoProxy("*");
        // The ratio below divides by 4096 × 1024 bytes per second: 8 MiB downloaded in exactly 2 s
        // gives 1.0.
        d.SetMaxDownloadSpeed(4096);
        ZEL::DownloadListEntries entries;
        entries.push_back(ZEL::DownloadListEntry(f->server->HttpUrl("/cap.bin").c_str(), (f->local / "cap.bin").c_str(),
                                                 "", size, 0));
        auto start = std::chrono::steady_clock::now();
        if (!d.DownloadEntries(entries))
            state.SkipWithError("download failed");
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Set on every iteration, so the counter holds the last one's ratio; the case is
        // registered with one iteration.
        ratio = (static_cast<double>(size) / seconds) / (4096.0 * 1024);
    }
    state.counters["rate_to_cap"] = ratio;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Fixed iteration counts and wall-clock timing, since most of the work happens in other processes
// and in I/O.
BENCHMARK(BM_OneGiB_HttpDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneGiB_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_2000x64KiB_HttpDownloader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_2000x64KiB_CurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SpeedCap_4MiBps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
