// The launcher and its worker with the reporter the build puts beside them: a launcher that
// crashes is reported by it, and a worker that ends as usual is let go with its own exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "ProgramSymbols.h"
#include "ReporterTest.h"
#include "StandInClient.h"
#include "VeskErrorHandler/minidump/MinidumpReader.h"
#include "ipc/InstanceRegistry.h"
#include "ipc/SharedMemoryChannel.h"
#include "support/ZipReading.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

// What a report saved by the reporter of the launcher or its worker names: the own frames of the
// stack text, by the program's functions, and the stack trace hash.
struct LoggedStack {
    std::vector<std::string> frames;
    std::string hash;
};

class LauncherReportTest : public test::ReporterTest {
protected:
    // Reports are saved into the folder "reports" without asking ([CrashDump] of "veskpatch.cfg"
    // in the program's folder).
    std::string SaveReports()
    {
        const std::string reports = m_folder / "reports";
        m_folder.Write("app/veskpatch.cfg",
                       "[CrashDump]\nReportCrashDumpToServer = False\nSaveCrashDumpLocally = True\n"
                       "SaveAutomatically = True\nDirectory = " +
                           reports + "\n");
        return reports;
    }

    // Waits up to a minute until the launcher `pid` has put its record into the registry of
    // running programs (with its main window when `withWindow`).
    static bool WaitUntilRegistered(pid_t pid, bool withWindow)
    {
        const auto registered = [&] {
            InstanceInfo info;
            return InstanceRegistry::Instance().FindRunning(u"veskpatch", info) &&
                   info.processId == static_cast<uint32_t>(pid) && (!withWindow || info.mainWindow != 0);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!registered()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Starts the launcher `program` and waits until its reporter follows it and it is registered
    // (with its window when `withWindow`): its main thread runs its event loop. Without a window
    // (a message box first) it also waits until that thread waits for events. The login page
    // pulses the glow of its button, a frame every 16 ms, and on a busy machine the window's
    // thread has the next frame to draw before it ever gets to wait: it crashes where it is in
    // the loop.
    static void StartUntilWaiting(test::StandInClient& launcher, const std::string& program, bool withWindow)
    {
        launcher.SetProgram(program);
        ASSERT_TRUE(launcher.StartWith({}));
        ASSERT_NE(0u, launcher.WaitUntilTraced()) << launcher.GetOutput();
        ASSERT_TRUE(WaitUntilRegistered(launcher.GetPid(), withWindow)) << launcher.GetOutput();
        if (!withWindow) {
            ASSERT_TRUE(launcher.WaitUntilInSystemCall(SYS_poll));  // the message box's event loop
        }
    }

    // Stops the program's main thread by SIGABRT, a crash where it stands (a sanitizer build
    // handles SIGSEGV itself); the reporter saves the report. What it logged of the stack, named
    // by `symbols`.
    static LoggedStack CrashAndReport(test::StandInClient& program, const test::ProgramSymbols& symbols)
    {
        LoggedStack logged;
        EXPECT_EQ(0, ::syscall(SYS_tgkill, program.GetPid(), program.GetPid(), SIGABRT));
        EXPECT_TRUE(program.PressOnPage("final", 1)) << program.GetOutput();
        EXPECT_TRUE(program.WaitForClient().ended);
        EXPECT_TRUE(program.WaitForReporter().ended);
        logged.frames = symbols.Frames(ToWide(program.LogLineAfter(" DBG stack trace own: ")));
        logged.hash = program.LineAfter(", stack trace hash ");
        return logged;
    }

    // The launcher's folder as the build leaves it.
    static std::filesystem::path BuildFolder() { return std::filesystem::path(ZEL_VESKPATCH).parent_path(); }

    // An installation of the launcher with the reporter (and its diagnostics program) beside it,
    // under a name of this test's own (and of this run's, for runs side by side): launchers look
    // for running programs of their name.
    std::string Install()
    {
        const std::filesystem::path folder = m_folder / "app";
        std::filesystem::create_directories(folder);
        const std::string program =
            folder / ("veskpatch_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                      std::to_string(::getpid()));
        std::filesystem::copy_file(ZEL_VESKPATCH, program);
        for (const char* name : {"veskpatcherrorhandler.exe", "veskdiag"}) {
            std::filesystem::copy_file(BuildFolder() / name, folder / name);
        }
        m_folder.Write("app/veskpatch.xml", "<Config><Depots><Live Name=\"Live\"/></Depots></Config>");
        m_folder.Write("config/VESK/veskpatch.cfg", "[Patcher]\nRegion=us\n");  // no region question
        return program;
    }
};

TEST_F(LauncherReportTest, TheBuildPutsTheReporterBesideTheLauncher)
{
    for (const char* name : {"veskpatcherrorhandler.exe", "veskdiag"}) {
        EXPECT_TRUE(std::filesystem::exists(BuildFolder() / name)) << name;
    }
}

// The launcher aborts; the reporter beside it reports it and saves the report as the
// launcher's configuration says ([CrashDump] of "veskpatch.cfg" in its folder).
TEST_F(LauncherReportTest, ACrashedLauncherIsReportedByTheReporterBesideIt)
{
    const std::string program = Install();
    const std::string reports = SaveReports();
    test::StandInClient launcher(m_folder);
    launcher.SetProgram(program);
    ASSERT_TRUE(launcher.StartWith({}));
    const auto pid = static_cast<uint32_t>(launcher.GetPid());
    // Once the reporter follows its main thread, an abort there is the crash.
    const uint32_t tracer = launcher.WaitUntilTraced();
    ASSERT_NE(0u, tracer) << launcher.GetOutput();
    ASSERT_EQ(0, ::syscall(SYS_tgkill, pid, pid, SIGABRT));

    ASSERT_TRUE(launcher.PressOnPage("final", 1)) << launcher.GetOutput();
    const test::ProcessEnd end = launcher.WaitForClient();
    EXPECT_TRUE(end.ended && !end.exited);
    const test::ProcessEnd reporter = launcher.WaitForReporter();
    const std::string output = launcher.GetOutput();
    SCOPED_TRACE(output);
    EXPECT_EQ(static_cast<pid_t>(tracer), launcher.ReporterPid());
    EXPECT_TRUE(reporter.ended && reporter.exited && reporter.code == 0);
    EXPECT_EQ(1, launcher.CountLines(" report due: crash of process "));

    // The launcher's report: its name, and the dump of its stopped main thread.
    std::vector<std::filesystem::path> archives;
    for (const auto& entry : std::filesystem::directory_iterator(reports)) {
        archives.push_back(entry.path());
    }
    ASSERT_EQ(1u, archives.size());
    EXPECT_NE(std::string::npos, archives[0].filename().string().find("VeskPatch")) << archives[0];
    std::vector<test::ZipEntryRead> entries;
    ASSERT_TRUE(test::ReadZipFile(archives[0], entries));
    std::string dumpBytes;
    for (const test::ZipEntryRead& entry : entries) {
        dumpBytes = entry.name == "ZEL_crash.dmp" ? entry.data : dumpBytes;
    }
    ProcessSnapshot dump;
    std::string error;
    ASSERT_TRUE(MinidumpReader::Read(reinterpret_cast<const uint8_t*>(dumpBytes.data()), dumpBytes.size(), dump, error))
        << error;
    EXPECT_EQ(pid, dump.processId.value_or(0));
    ASSERT_TRUE(dump.exception.has_value());
    EXPECT_EQ(static_cast<uint32_t>(SIGABRT), dump.exception->code);
    EXPECT_EQ(pid, dump.exception->threadId);
    bool launcherModule = false;
    for (const MinidumpModule& module : dump.modules) {
        launcherModule = launcherModule || module.name == ToWide(program);
    }
    EXPECT_TRUE(launcherModule);
    EXPECT_TRUE(Counters().empty());
}

// A worker that ends at once (its channel cannot be opened: 2) ends with its own code while the
// reporter beside it in the build follows it: no report, no internal error, and the leak checker
// of a sanitizer build checks the worker all the same.
TEST_F(LauncherReportTest, AWorkerWithTheReporterBesideItEndsWithItsOwnCode)
{
    test::StandInClient worker(m_folder);
    worker.SetProgram(ZEL_VESKPATCH);
    ASSERT_TRUE(worker.StartWith({"-patch", "-pid", std::to_string(::getpid()), "-channel", "987654"}));
    const test::ProcessEnd end = worker.WaitForClient();
    EXPECT_TRUE(end.ended && end.exited);
    EXPECT_EQ(2, end.code);
    EXPECT_EQ(0, worker.CountLines(" report due: "));
    const std::string output = worker.GetOutput();
    EXPECT_EQ(std::string::npos, output.find("LeakSanitizer")) << output;
    EXPECT_TRUE(Counters().empty()) << output;
}

// The launcher and its worker keep frame pointers, so the reporter walks them from a crash back
// to their start. A launcher that crashes at its login page (in its event loop, under
// RunLauncher), one that crashes while it warns that another program of its name runs (in the
// message box's event loop, under ShowMessageBox) and a worker that crashes while it waits for
// its patch options (in the channel's receive, under WorkerPatchTask::Run) give stack texts that
// name each of their own functions on the way, and the three places hash apart, though the last
// two crashed in the same system call. The worker's first own frame is the function that called
// poll: the C library's poll keeps no frame pointer, so the frame-pointer register still holds
// that function's frame, whose record leads past it to its caller; the library's unwind table
// finds the return address into it.
TEST_F(LauncherReportTest, TheStackTextNamesEveryCallerInTheLauncherAndInItsWorker)
{
    const std::string program = Install();
    SaveReports();
    const test::ProgramSymbols symbols(program);
    ASSERT_FALSE(symbols.IsEmpty());

    test::StandInClient launcher(m_folder);
    ASSERT_NO_FATAL_FAILURE(StartUntilWaiting(launcher, program, true));
    const LoggedStack atLogin = CrashAndReport(launcher, symbols);

    // Another program of the launcher's name runs (an idle stand-in, for a minute) while a second
    // launcher starts: that one warns about it in a message box before it opens its window.
    std::filesystem::resize_file(m_folder / "output", 0);
    const std::filesystem::path namesakePath = m_folder / "namesake" / std::filesystem::path(program).filename();
    std::filesystem::create_directories(namesakePath.parent_path());
    std::filesystem::copy_file(ZEL_STAND_IN_CLIENT, namesakePath);
    test::StandInClient namesake(m_folder);
    namesake.SetProgram(namesakePath.string());
    ASSERT_TRUE(namesake.StartWith({"--mode", "idle", "--no-reporter"}));
    ASSERT_TRUE(namesake.WaitUntilRunning()) << namesake.GetOutput();
    test::StandInClient warning(m_folder);
    ASSERT_NO_FATAL_FAILURE(StartUntilWaiting(warning, program, false));
    const LoggedStack atWarning = CrashAndReport(warning, symbols);

    std::filesystem::resize_file(m_folder / "output", 0);
    SharedMemoryChannel channel;
    ASSERT_TRUE(channel.CreateChannel(65536, 65536));
    test::StandInClient worker(m_folder);
    worker.SetProgram(program);
    ASSERT_TRUE(worker.StartWith(
        {"-patch", "-pid", std::to_string(::getpid()), "-channel", std::to_string(channel.GetMappingHandle())}));
    ASSERT_TRUE(channel.Accept(60.0f)) << worker.GetOutput();
    ASSERT_NE(0u, worker.WaitUntilTraced()) << worker.GetOutput();
    ASSERT_TRUE(worker.WaitUntilInSystemCall(SYS_poll));  // the wait for its channel
    const LoggedStack waiting = CrashAndReport(worker, symbols);

    // Each function named here calls the next one from another unit, so no build inlines it;
    // the walk goes on to the program's start.
    const struct {
        const LoggedStack& logged;
        std::vector<std::string> callers;
        const char* first;  // the first own frame, when the test knows it
    } rows[] = {
        {atLogin, {"ZEL::RunLauncher", "main"}, nullptr},
        {atWarning, {"ZEL::ShowMessageBox", "ZEL::RunLauncher", "main"}, nullptr},
        {waiting,
         {"ZEL::os::WaitForAny", "ZEL::SharedMemoryChannel::Receive", "ZEL::WorkerPatchTask::Run",
          "ZEL::RunPatchWorker", "main"},
         "ZEL::os::WaitForAny"},
    };
    for (const auto& row : rows) {
        std::string frames;
        for (const std::string& frame : row.logged.frames) {
            frames += frame + "\n";
        }
        SCOPED_TRACE(frames);
        auto at = row.logged.frames.begin();
        for (const std::string& caller : row.callers) {
            // The function's name without its parameter list.
            at = std::find_if(at, row.logged.frames.end(),
                              [&](const std::string& frame) { return frame.substr(0, frame.find('(')) == caller; });
            EXPECT_NE(row.logged.frames.end(), at) << caller;
        }
        ASSERT_FALSE(row.logged.frames.empty());
        if (row.first != nullptr) {
            const std::string& first = row.logged.frames.front();
            EXPECT_EQ(row.first, first.substr(0, first.find('(')));
        }
        EXPECT_EQ("_start", row.logged.frames.back());
        EXPECT_EQ(8u, row.logged.hash.size());
    }
    EXPECT_NE(atLogin.hash, waiting.hash);
    EXPECT_NE(atLogin.hash, atWarning.hash);
    EXPECT_NE(atWarning.hash, waiting.hash);
}

}  // namespace
}  // namespace ZEL
