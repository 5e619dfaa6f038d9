// The minidump and stack walk of a stopped target with 200 threads, beside `eu-stack -p` (elfutils)
// on the same process, in one run:
//   DumpAndWalk      what the report waits for: every thread's registers, the dump written to
//                    a file, the stack walk and its hash (the target already stopped);
//   AttachDumpDetach the whole cycle: attach, stop every thread, the same, release (it includes
//                    the bench's own wait until every thread is traced before it asks the
//                    target for its report);
//   EuStack          eu-stack attaching to the process, unwinding every thread and releasing it.
// The target is the stand-in game client, idle with 199 more threads; SIGUSR1 makes it force a
// report, which stops it for the monitor.
// Counters per run: wall_ms (the timed part) and cpu_ms, the user + system time of that part:
// this process's (every thread) for the monitor, eu-stack's for eu-stack.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "VeskErrorHandler/core/PropertyMap.h"
#include "os/Debugger.h"
#include "os/OwnedHandle.h"
#include "os/Process.h"
#include "os/ProcessPipeline.h"
#include "os/ProcessStatus.h"
#include "os/Wait.h"
#include "support/TempFolder.h"
#include "text/StringUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kThreads = 200;

struct Target {
    ZEL::test::TempFolder folder;
    uint32_t pid = 0;

    Target()
    {
        ZEL::os::Debugger::BlockEventSignals();
        std::filesystem::create_directories(folder / "settings");
        const std::vector<std::string> arguments = {
            ZEL_STAND_IN_CLIENT, "--mode",           "idle", "--no-reporter", "--threads", std::to_string(kThreads - 1),
            "--settings",        folder / "settings"};
        ZEL::os::StartProcess(ZEL_STAND_IN_CLIENT, arguments, pid);
        // Ready once every thread runs.
        for (int i = 0; i < 10000; ++i) {
            std::vector<uint32_t> threads;
            if (ZEL::os::Debugger::ListThreads(pid, threads) && threads.size() == kThreads) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~Target()
    {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        const ZEL::os::OwnedHandle owner(ZEL::os::OpenProcess(pid));
        const ZEL::os::Handle process = owner.get();
        int code = 0;
        ZEL::os::WaitForAny(&process, 1, 10.0f);
        ZEL::os::GetProcessExitCode(process, code);
    }
};

Target& Shared()
{
    static Target target;
    return target;
}

// True when this process traces every thread of the target (the forced report's signal may
// reach any of them, and one not traced yet would take it itself).
bool AllTraced(uint32_t pid)
{
    std::vector<uint32_t> threads;
    ZEL::os::Debugger::ListThreads(pid, threads);
    for (uint32_t thread : threads) {
        uint32_t tracer = 0;
        if (!ZEL::os::GetTracerProcessId(thread, tracer) || tracer != ZEL::os::GetCurrentProcessId()) {
            return false;
        }
    }
    return !threads.empty();
}

// Attaches a monitor until the target's forced report has stopped it.
bool AttachStopped(ZEL::ProcessMonitor& monitor, uint32_t pid)
{
    std::thread request([pid] {
        for (int i = 0; i < 100000; ++i) {
            if (AllTraced(pid)) {
                ::kill(static_cast<pid_t>(pid), SIGUSR1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const bool due = monitor.Attach(pid, u"", u"", u"", u"", 0);
    request.join();
    return due && monitor.IsForcedReport();
}

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall and CPU time of the timed part of every run, reported as averages per run.
class Cost {
public:
    explicit Cost(int who) : m_who(who) {}
    void Start()
    {
        m_start = Clock::now();
        m_cpuStart = CpuSeconds(m_who);
    }
    // The wall seconds since Start.
    double Stop()
    {
        const double wall = std::chrono::duration<double>(Clock::now() - m_start).count();
        m_wall += wall;
        m_cpu += CpuSeconds(m_who) - m_cpuStart;
        return wall;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["wall_ms"] = benchmark::Counter(m_wall * 1000, benchmark::Counter::kAvgIterations);
        state.counters["cpu_ms"] = benchmark::Counter(m_cpu * 1000, benchmark::Counter::kAvgIterations);
    }

private:
    int m_who;
    Clock::time_point m_start;
    double m_cpuStart = 0;
    double m_wall = 0;
    double m_cpu = 0;
};

bool DumpAndWait(ZEL::ProcessMonitor& monitor, const std::string& path, const ZEL::PropertyMap& map)
{
    ZEL::os::Handle done = monitor.StartDumpThread(ZEL::ToWide(path), map);
    return done != ZEL::os::kNullHandle && ZEL::os::WaitForAny(&done, 1, INFINITY) == 0 && monitor.GetDumpError() == 0;
}

void DumpAndWalk(benchmark::State& state)
{
    Target& target = Shared();
    const ZEL::PropertyMap map;
    Cost cost(RUSAGE_SELF);
    for (auto _ : state) {
        ZEL::ProcessMonitor monitor;
        if (!AttachStopped(monitor, target.pid)) {
            state.SkipWithError("the target was not stopped");
            break;
        }
        cost.Start();
        const bool dumped = DumpAndWait(monitor, target.folder / "dump.dmp", map);
        state.SetIterationTime(cost.Stop());
        monitor.ContinueStoredEvent();
        monitor.Detach();
        if (!dumped) {
            state.SkipWithError("the dump failed");
            break;
        }
    }
    cost.Report(state);
    state.counters["dump_bytes"] = static_cast<double>(std::filesystem::file_size(target.folder / "dump.dmp"));
}

void AttachDumpDetach(benchmark::State& state)
{
    Target& target = Shared();
    const ZEL::PropertyMap map;
    Cost cost(RUSAGE_SELF);
    for (auto _ : state) {
        cost.Start();
        ZEL::ProcessMonitor monitor;
        const bool dumped = AttachStopped(monitor, target.pid) && DumpAndWait(monitor, target.folder / "dump.dmp", map);
        monitor.ContinueStoredEvent();
        monitor.Detach();
        state.SetIterationTime(cost.Stop());
        if (!dumped) {
            state.SkipWithError("the dump failed");
            break;
        }
    }
    cost.Report(state);
}

void EuStack(benchmark::State& state)
{
    Target& target = Shared();
    Cost cost(RUSAGE_CHILDREN);
    for (auto _ : state) {
        cost.Start();
        ZEL::os::ProcessPipeline pipeline;
        if (!pipeline.Start({{"eu-stack", "-p", std::to_string(target.pid)}})) {
            state.SkipWithError("eu-stack could not be started");
            break;
        }
        char buffer[65536];
        size_t lines = 0;
        while (std::fgets(buffer, sizeof(buffer), pipeline.Output()) != nullptr) {
            ++lines;
        }
        std::vector<int> codes;
        pipeline.Wait(&codes);
        state.SetIterationTime(cost.Stop());
        state.counters["lines"] = static_cast<double>(lines);
    }
    cost.Report(state);
}

BENCHMARK(DumpAndWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(AttachDumpDetach)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(EuStack)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
