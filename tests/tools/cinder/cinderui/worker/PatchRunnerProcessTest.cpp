// The real runner driving real worker processes: veskpatch patching from the loopback patch
// server, stand-in workers that misbehave, and the elevation helper's stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cinder/cinderui/protocol/WorkerProtocol.h"
#include "cinder/cinderui/worker/PatchRunner.h"
#include "cinder/cinderui/worker/PatchRunnerCallbacks.h"
#include "cinder/director/PatchingDirector.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "tools/cinder/director/PatchServerFixture.h"
#include "tools/cinder/director/RecordingCallbacks.h"

namespace ZEL::test {
namespace {

// Everything the runner reports, with a hook on the first progress of the download phase.
class RecordingRunnerCallbacks : public RecordingCallbacksOf<PatchRunnerCallbacks> {
public:
    void OnProgress(ProgressInfo& info) override
    {
        RecordingCallbacksOf<PatchRunnerCallbacks>::OnProgress(info);
        if (!phases.empty() && phases.back() == PatchingDirectorCallbacks::kDownloading && onDownloading) {
            auto hook = std::move(onDownloading);
            onDownloading = nullptr;
            hook();
        }
    }
    void OnPatchFinished(PatchResultInfo& result) override
    {
        RecordingCallbacksOf<PatchRunnerCallbacks>::OnPatchFinished(result);
        results.push_back(result);
    }
    void OnChannelCreated(uint32_t, uint32_t) override {}
    void OnPakDownloadsComplete() override {}
    void OnPakDownloadsThrottled(bool) override {}
    void OnPakDownloadsUnthrottled() override {}
    void OnDisplayPeerToPeerPrompt() override {}

    std::function<void()> onDownloading;
    std::vector<PatchResultInfo> results;
};

// A depot whose server does not answer (a port nothing listens on), for runs that never reach it.
PatchDepotConfig UnreachableDepot(const TempFolder& folder)
{
    PatchDepotConfig depot;
    depot.Name = "Test";
    depot.RemoteUrl = ("http://127.0.0.1:" + std::to_string(TestServer::ClosedPort())).c_str();
    depot.LocalDir = (folder / "install").c_str();
    depot.DownloadDir = (folder / "download").c_str();
    depot.ApplyDir = (folder / "apply").c_str();
    depot.OldDir = (folder / "oldfiles").c_str();
    return depot;
}

PatchDepotConfig DepotOf(PatchServerFixture& server)
{
    PatchDepotConfig depot;
    depot.Name = "Test";
    depot.RemoteUrl = server.Http().HttpUrl().c_str();
    depot.LocalDir = server.Install().c_str();
    depot.DownloadDir = server.Work("download").c_str();
    depot.ApplyDir = server.Work("apply").c_str();
    depot.OldDir = server.Work("oldfiles").c_str();
    return depot;
}

// The depot as the installation's own configuration document says it.
std::string DepotDocument(const PatchDepotConfig& depot)
{
    return "<Config><Depots><Depot Name=\"" + std::string(depot.Name.c_str()) + "\"><RemoteUrl>" +
           depot.RemoteUrl.c_str() + "</RemoteUrl><LocalDir>" + depot.LocalDir.c_str() + "</LocalDir><DownloadDir>" +
           depot.DownloadDir.c_str() + "</DownloadDir><ApplyDir>" + depot.ApplyDir.c_str() + "</ApplyDir><OldDir>" +
           depot.OldDir.c_str() + "</OldDir></Depot></Depots></Config>";
}

class PatchRunnerProcessTest : public ::testing::Test {
public:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        unsetenv("ZEL_SCRIPTED_WORKER");
        unsetenv("ZEL_FAKE_HELPER_LOG");
        depot = UnreachableDepot(folder);
    }

    // Builds the patch server and points the depot at it.
    PatchServerFixture& UseServer()
    {
        server = std::make_unique<PatchServerFixture>();
        depot = DepotOf(*server);
        return *server;
    }
    void TearDown() override { unsetenv("ZEL_SCRIPTED_WORKER"); }

    // One run to its end; the runner is configured by `setup` before it starts.
    void Run(const std::function<void(PatchRunner&)>& setup = nullptr)
    {
        PatchingDirector director(&callbacks);
        ConfigurePatchingDirector(depot, director);
        PatchRunner runner(&director);
        runner.SetDepotConfig(depot);
        runner.SetUpdateNeeded(true);
        runner.SetWorkerProgram(ZEL_VESKPATCH);
        runner.SetElevationHelper(std::string(ZEL_HELPER_ACCEPTS));
        if (setup)
            setup(runner);
        runner.start();
        ASSERT_TRUE(runner.wait(120000));
        workerPid = runner.GetWorkerProcessId();
    }

    // Slows every patch file down so that a run can be stopped while it downloads.
    void ThrottleDownloads()
    {
        const std::filesystem::path root = server->Server();
        for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
            const std::string relative = std::filesystem::relative(item.path(), root).generic_string();
            if (item.is_regular_file() && relative.rfind("2.0/", 0) == 0)
                server->Http().SetRule("/" + relative, R"({"throttle": 20000})");
        }
    }

    TempFolder folder;
    std::unique_ptr<PatchServerFixture> server;
    PatchDepotConfig depot;
    RecordingRunnerCallbacks callbacks;
    uint32_t workerPid = 0;
};

// The order of the phases as the worker reported them, each once.
std::vector<int32_t> DistinctPhases(const std::vector<int32_t>& phases)
{
    std::vector<int32_t> distinct;
    for (int32_t phase : phases)
        if (distinct.empty() || distinct.back() != phase)
            distinct.push_back(phase);
    return distinct;
}

TEST_F(PatchRunnerProcessTest, ClassicPatchThroughTheWorker)
{
    PatchServerFixture& server = UseServer();
    Run([](PatchRunner& runner) { runner.SetMode(PatchRunner::kModeVersions); });
    EXPECT_EQ(callbacks.versionsBegin, 1);
    ASSERT_EQ(callbacks.versions.size(), 1u);
    EXPECT_EQ(callbacks.versions[0][0], "2.0");
    EXPECT_EQ(callbacks.versionsEnd, std::vector<int32_t>{PatchingDirector::kResultPatched});
    EXPECT_EQ(workerPid, 0u) << "the version list is read in the launcher";

    Run();
    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, PatchingDirector::kResultPatched)
        << (callbacks.errors.empty() ? "" : callbacks.errors[0]);
    EXPECT_GT(callbacks.results[0].downloadedSize, 0u);
    EXPECT_NE(workerPid, 0u);
    EXPECT_EQ(DistinctPhases(callbacks.phases),
              (std::vector<int32_t>{PatchingDirectorCallbacks::kDownloading, PatchingDirectorCallbacks::kVerifying,
                                    PatchingDirectorCallbacks::kDecompressing, PatchingDirectorCallbacks::kApplying}));
    ASSERT_FALSE(callbacks.progress.empty());
    EXPECT_EQ(callbacks.progress.back().percent, 100.0);
    EXPECT_TRUE(callbacks.HasLog("PATCH DEPOT CONFIGURATION:"));
    EXPECT_TRUE(callbacks.HasLog("Depot: Test"));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));

    callbacks = RecordingRunnerCallbacks();
    Run();
    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, PatchingDirector::kResultCurrent);
}

// An elevated worker (here through the accepting stand-in helper) takes folders, addresses and
// hosts from the configuration beside its program, and refuses a launcher that says otherwise.
TEST_F(PatchRunnerProcessTest, ElevatedWorkerUsesTheInstallationsConfiguration)
{
    PatchServerFixture& server = UseServer();
    const std::string program = folder / "app/veskpatch";
    std::filesystem::create_directories(folder / "app");
    std::error_code linked;
    std::filesystem::create_hard_link(ZEL_VESKPATCH, program, linked);
    if (linked)
        std::filesystem::copy_file(ZEL_VESKPATCH, program);
    folder.Write("app/veskpatch.xml", DepotDocument(depot));
    setenv("ZEL_FAKE_HELPER_LOG", (folder / "helper.log").c_str(), 1);

    PatchDepotConfig launcherDepot = depot;
    launcherDepot.LocalDir = (folder / "elsewhere").c_str();
    std::swap(depot, launcherDepot);
    Run([&](PatchRunner& runner) {
        runner.SetWorkerProgram(program);
        runner.SetElevate(true);
    });
    std::swap(depot, launcherDepot);
    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, kResultWorkerFailed);
    EXPECT_TRUE(callbacks.ErrorContains("(LocalDir)"));
    EXPECT_TRUE(server.InstallEquals(server.OldTree()));

    callbacks = RecordingRunnerCallbacks();
    Run([&](PatchRunner& runner) {
        runner.SetWorkerProgram(program);
        runner.SetElevate(true);
    });
    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, PatchingDirector::kResultPatched)
        << (callbacks.errors.empty() ? "" : callbacks.errors[0]);
    EXPECT_TRUE(callbacks.HasLog("Elevated: True"));
    EXPECT_TRUE(server.InstallEquals(server.NewTree()));

    const std::string log = TempFolder::Read(folder / "helper.log");
    EXPECT_EQ(log.rfind(std::string(ZEL_HELPER_ACCEPTS) + "\n" + program + "\n-patch\n-pid\n", 0), 0u) << log;
    EXPECT_NE(log.find("\n-channel\n"), std::string::npos) << log;
}

// How a run ends when the worker cannot do its part.
struct FailureRow {
    const char* name;
    bool needsServer;  // the real worker runs against the patch server
    std::function<void(PatchRunnerProcessTest&, PatchRunner&)> setup;
    int32_t code;
    const char* error;  // expected error line; nullptr: none
};

void PrintTo(const FailureRow& row, std::ostream* out)
{
    *out << row.name;
}

class RunnerFailureTest : public PatchRunnerProcessTest, public ::testing::WithParamInterface<FailureRow> {};

TEST_P(RunnerFailureTest, EndsWithItsCode)
{
    const FailureRow& row = GetParam();
    if (row.needsServer)
        UseServer();
    Run([&](PatchRunner& runner) { row.setup(*this, runner); });
    if (workerPid != 0)
        WaitForExit(workerPid, 0.0);  // a worker left running is ended here
    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, row.code);
    if (row.error != nullptr) {
        EXPECT_TRUE(callbacks.HasError(row.error)) << (callbacks.errors.empty() ? "(none)" : callbacks.errors[0]);
    } else if (row.code >= kResultElevationUnavailable && std::string(row.name) != "MissingElevationHelper") {
        EXPECT_TRUE(callbacks.errors.empty()) << callbacks.errors[0];
    }
    if (server) {
        EXPECT_TRUE(server->InstallEquals(server->OldTree()));
    }
    if (std::string(row.name) == "MissingElevationHelper") {
        // The window names what is missing: the result says that the helper is not there.
        EXPECT_EQ(PatchRunnerInterface::kStartErrorHelperMissing, callbacks.results[0].errorCode);
        EXPECT_EQ(folder / "no-such-helper", std::string(callbacks.results[0].errorMessage.c_str()));
        EXPECT_TRUE(callbacks.HasError("launch error 00000002: the elevation helper " + (folder / "no-such-helper") +
                                       " is not installed"))
            << (callbacks.errors.empty() ? "(none)" : callbacks.errors[0]);
    }
}

void UseScriptedWorker(PatchRunner& runner, const char* script)
{
    setenv("ZEL_SCRIPTED_WORKER", script, 1);
    runner.SetWorkerProgram(ZEL_SCRIPTED_WORKER);
}

const FailureRow kFailureRows[] = {
    {"WorkerExitsBeforeConnecting", false, [](auto&, PatchRunner& r) { UseScriptedWorker(r, "exit:3"); },
     kResultStartFailed, "start error 3"},
    {"WorkerNeverConnects", false,
     [](auto&, PatchRunner& r) {
         UseScriptedWorker(r, "silent");
         r.SetConnectTimeLimit(1.0);
     },
     kResultStartFailed, "timed out"},
    {"CancelledBeforeTheWorkerConnects", false,
     [](auto&, PatchRunner& r) {
         UseScriptedWorker(r, "silent");
         r.Cancel();
     },
     kResultStartFailed, "start error 259"},
    {"ElevationDeclined", false,
     [](auto&, PatchRunner& r) {
         r.SetElevate(true);
         r.SetElevationHelper(std::string(ZEL_HELPER_REFUSES));
     },
     kResultElevationDeclined, nullptr},
    {"MissingProgram", false,
     [](PatchRunnerProcessTest& t, PatchRunner& r) { r.SetWorkerProgram(t.folder / "missing"); }, kResultStartFailed,
     "launch error 00000002"},
    {"MissingElevationHelper", false,
     [](PatchRunnerProcessTest& t, PatchRunner& r) {
         r.SetElevate(true);
         r.SetElevationHelper(t.folder / "no-such-helper");
     },
     kResultStartFailed, nullptr},
    {"ProgramNotExecutable", false,
     [](PatchRunnerProcessTest& t, PatchRunner& r) { r.SetWorkerProgram(t.folder.Write("worker", "#!/bin/sh\n")); },
     kResultStartRefused, nullptr},
    {"OversizedRecord", false, [](auto&, PatchRunner& r) { UseScriptedWorker(r, "oversized"); }, kResultChannelBroken,
     nullptr},
    {"WorkerKilledMidRun", true,
     [](PatchRunnerProcessTest& t, PatchRunner& r) {
         t.ThrottleDownloads();
         t.callbacks.onDownloading = [&r] { WaitForExit(r.GetWorkerProcessId(), 0.0); };
     },
     kResultChannelBroken, nullptr},
    {"CancelledRun", true,
     [](PatchRunnerProcessTest& t, PatchRunner& r) {
         t.ThrottleDownloads();
         t.callbacks.onDownloading = [&r] { r.Cancel(); };
     },
     PatchingDirector::kResultCancelled, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Failures, RunnerFailureTest, ::testing::ValuesIn(kFailureRows),
                         [](const ::testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

// Results as the runner relays them: a classic depot's first result is final; a streaming
// depot's first successful result is held and merged into the next; a failure is final at once.
TEST_F(PatchRunnerProcessTest, ResultsAreHeldOnlyForStreamingDepots)
{
    struct Row {
        const char* script;
        int32_t patchType;
        int32_t code;
    };
    const Row rows[] = {{"first:10", kPatchTypeClassic, PatchingDirector::kResultPatched},
                        {"first:207", kPatchTypeHttpStreaming, kResultWorkerFailed},
                        {"streaming", kPatchTypeGridLoadStreaming, PatchingDirector::kResultPatched}};
    for (const Row& row : rows) {
        callbacks = RecordingRunnerCallbacks();
        depot.PatchType = row.patchType;
        Run([&](PatchRunner& runner) { UseScriptedWorker(runner, row.script); });
        ASSERT_EQ(callbacks.results.size(), 1u) << row.script;
        EXPECT_EQ(callbacks.results[0].resultCode, row.code) << row.script;
    }
    const PatchResultInfo& merged = callbacks.results[0];
    EXPECT_EQ(merged.errorCode, 3);
    EXPECT_EQ(merged.totalTime, 10);
    EXPECT_EQ(merged.downloadedSize, 4000u);
    EXPECT_EQ(merged.downloadSpeed, 200.0f);
    EXPECT_EQ(merged.averageLatency, 1.0f);
    PatchResultInfo::ValueMap values = merged.values;
    EXPECT_STREQ(values[zel::string("kept")].c_str(), "first");
    EXPECT_STREQ(values[zel::string("both")].c_str(), "second");
}

// The worker takes its first record as the options: a command the window sends while the
// worker connects (here a pause, sent over and over for the whole run) never goes before them.
// The moment between the connection and the options is short: several runs make it likely that
// a pause falls into it.
TEST_F(PatchRunnerProcessTest, CommandsNeverGoBeforeTheOptions)
{
    setenv("ZEL_SCRIPTED_WORKER", "options", 1);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        callbacks = RecordingRunnerCallbacks();
        PatchingDirector director(&callbacks);
        ConfigurePatchingDirector(depot, director);
        PatchRunner runner(&director);
        runner.SetDepotConfig(depot);
        runner.SetUpdateNeeded(true);
        runner.SetWorkerProgram(ZEL_SCRIPTED_WORKER);
        std::atomic<bool> done{false};
        runner.start();
        std::thread window([&] {
            while (!done)
                runner.Pause();
        });
        const bool ended = runner.wait(120000);
        done = true;
        window.join();
        ASSERT_TRUE(ended);
        ASSERT_EQ(callbacks.results.size(), 1u);
        EXPECT_EQ(callbacks.results[0].resultCode, PatchingDirector::kResultPatched);
    }
}

// Elevation is needed but nothing is to be done: no worker starts and the run reports 11.
TEST_F(PatchRunnerProcessTest, ElevatedRunWithoutUpdateNeedsNoWorker)
{
    Run([](PatchRunner& runner) {
        runner.SetElevate(true);
        runner.SetUpdateNeeded(false);
    });
    EXPECT_EQ(workerPid, 0u);
    ASSERT_EQ(callbacks.results.size(), 1u);
    EXPECT_EQ(callbacks.results[0].resultCode, PatchingDirector::kResultCurrent);
}

}  // namespace
}  // namespace ZEL::test
