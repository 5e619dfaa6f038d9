// The crash-handler client in a real program: it creates the section at start-up, starts the
// reporter beside its executable with the section on the command line, and the reporter reads
// the values its parent wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Process.h"
#include "os/SharedMemory.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

// The client program run to its end with the arguments; the stub reporter writes its report
// into a folder of the run's own.
struct ClientRun {
    explicit ClientRun(const std::vector<std::string>& arguments)
    {
        char name[] = "/tmp/zel-crash-client-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            return;
        folder = name;
        report = folder + "/report";
        ::setenv("ZEL_TEST_REPORT", report.c_str(), 1);
        std::vector<std::string> command = {ZEL_CRASH_CLIENT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        int status = 0;
        if (os::StartProcess(ZEL_CRASH_CLIENT, command, pid) &&
            ::waitpid(static_cast<pid_t>(pid), &status, 0) == static_cast<pid_t>(pid) && WIFEXITED(status))
            exitCode = WEXITSTATUS(status);
    }
    ~ClientRun()
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::vector<std::string> ReportLines() const
    {
        std::ifstream file(report);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    std::string folder;
    std::string report;
    uint32_t pid = 0;
    int exitCode = -1;  // -1: not started, or not ended normally
};

TEST(CrashHandlerClient, StartsTheReporterWhichReadsTheSection)
{
    const ClientRun run({"--flag", "two words"});
    ASSERT_EQ(0, run.exitCode);
    const std::vector<std::string> lines = run.ReportLines();
    const uint32_t pid = run.pid;
    const std::string name = "Vesk.CrashHandler.DebugSection-" + std::to_string(pid);
    const std::string reporter =
        std::filesystem::path(ZEL_CRASH_CLIENT).parent_path().string() + "/veskpatcherrorhandler.exe";
    const std::vector<std::string> expected = {
        reporter,
        "-attach",
        "-pid",
        std::to_string(pid),
        "-section",
        name,
        "--",
        std::string("CommandLine=") + ZEL_CRASH_CLIENT + " --flag \"two words\"",
        "BuildType=Release",
        "Channel=Channel_1",
        "ApplicationName=VeskPatch",
        "ApplicationDisplayName=VESK - Patcher",
        "ConfigFile=veskpatch.cfg",
        "SettingsPath=/home/someone/.config/vesk",
    };
    EXPECT_EQ(expected, lines);

    // The program removed the section's name when it ended.
    size_t size = 0;
    EXPECT_EQ(os::kNullHandle, os::OpenNamedSharedMemory(name.c_str(), true, size));
}

// A program asked for its usage ("--help" as its first argument) only prints it: the client
// makes no section and starts no reporter, so the program finds neither (its exit code 1).
TEST(CrashHandlerClient, StartsNothingForAUsageRequest)
{
    const ClientRun run({"--help"});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_FALSE(std::filesystem::exists(run.report));
}

// The reporter gets no console: a client started from a terminal gives it /dev/null for each
// standard stream, so nothing it writes reaches the player's terminal; a client whose output goes
// into a file (a log that keeps it) passes that file on.
TEST(CrashHandlerClient, TheReporterWritesIntoTheClientsLogButNeverOntoItsTerminal)
{
    const test::TempFolder folder;
    const std::string report = folder / "report";
    const std::string streams = report + ".streams";

    const test::ProgramRun run = test::RunProgramOnTerminal({ZEL_CRASH_CLIENT}, 60.0, {"ZEL_TEST_REPORT=" + report});
    EXPECT_EQ(0, run.exitCode) << run.out;
    EXPECT_EQ("/dev/null\n/dev/null\n/dev/null\n", test::TempFolder::Read(streams));

    std::filesystem::remove(report);
    const std::string log = folder / "client.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::string variable = "ZEL_TEST_REPORT=" + report;
    char* argv[] = {const_cast<char*>(ZEL_CRASH_CLIENT), nullptr};
    char* envp[] = {variable.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(0, ::posix_spawn(&pid, ZEL_CRASH_CLIENT, &actions, nullptr, argv, envp));
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(0, test::WaitForExit(static_cast<uint32_t>(pid), 60.0));
    EXPECT_EQ("/dev/null\n" + log + "\n" + log + "\n", test::TempFolder::Read(streams));
}

}  // namespace
}  // namespace ZEL
