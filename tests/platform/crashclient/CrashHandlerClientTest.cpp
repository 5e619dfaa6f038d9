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

#include <sys/wait.h>
#include <unistd.h>

#include "os/Process.h"
#include "os/SharedMemory.h"

namespace ZEL {
namespace {

TEST(CrashHandlerClient, StartsTheReporterWhichReadsTheSection)
{
    char folder[] = "/tmp/zel-crash-client-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string report = std::string(folder) + "/report";
    ::setenv("ZEL_TEST_REPORT", report.c_str(), 1);

    uint32_t pid = 0;
    ASSERT_TRUE(os::StartProcess(ZEL_CRASH_CLIENT, {ZEL_CRASH_CLIENT, "--flag", "two words"}, pid));
    int status = 0;
    ASSERT_EQ(static_cast<pid_t>(pid), ::waitpid(static_cast<pid_t>(pid), &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));

    std::ifstream file(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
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
    std::filesystem::remove_all(folder);
}

// A program asked for its usage ("--help" as its first argument) only prints it: the client
// makes no section and starts no reporter, so the program finds neither (its exit code 1).
TEST(CrashHandlerClient, StartsNothingForAUsageRequest)
{
    char folder[] = "/tmp/zel-crash-client-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string report = std::string(folder) + "/report";
    ::setenv("ZEL_TEST_REPORT", report.c_str(), 1);

    uint32_t pid = 0;
    ASSERT_TRUE(os::StartProcess(ZEL_CRASH_CLIENT, {ZEL_CRASH_CLIENT, "--help"}, pid));
    int status = 0;
    ASSERT_EQ(static_cast<pid_t>(pid), ::waitpid(static_cast<pid_t>(pid), &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_FALSE(std::filesystem::exists(report));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ZEL
