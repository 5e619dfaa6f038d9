#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "support/ChildProcess.h"
#include "support/CodeSigning.h"
#include "support/TempFolder.h"

namespace ZEL {
namespace {

// The real program on this machine (no graphics hardware): it writes its keys with GPU time
// FLT_MAX and preset 0, prints nothing and ends with 0.
TEST(DevicescoutProgram, WritesItsKeysSilently)
{
    test::TempFolder config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    std::string output;
    const int code = test::RunProgram({ZEL_DEVICESCOUT_PROGRAM}, &output);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(0, code);
    EXPECT_EQ("", output);

    const std::string text = test::TempFolder::Read(config / "VESK/vesk.cfg");
    const std::string head = "[Client]\r\nCPUBenchmarkTime = ";
    ASSERT_EQ(0u, text.rfind(head, 0)) << text;
    const size_t end = text.find("\r\n", head.size());
    const double cpu = std::strtod(text.substr(head.size(), end - head.size()).c_str(), nullptr);
    EXPECT_GT(cpu, 0.0);
    EXPECT_EQ(
        "\r\nDefaultVideoPreset = 0\r\n"
        "GPUBenchmarkTime = 340282346638528859811704183484516925440.000000\r\n\r\n",
        text.substr(end));
}

// A benchmark killed in the one moment when its new "vesk.cfg" has a name of its own (linked,
// not yet renamed over the old file) leaves the old file and that name; the next run removes the
// name as it saves. (A kill at any other moment leaves no name at all: the reporter's settings
// test shows it on a program that needs no benchmark first.)
TEST(DevicescoutProgram, ASaveKilledBeforeItsRenameLeavesNothingAfterTheNextRun)
{
    constexpr double kSeconds = 300;
    test::TempFolder config;
    const std::string before = "[Client]\r\nKeep = 1\r\n";
    const std::string settings = config.Write("VESK/vesk.cfg", before);
    const std::string home = "XDG_CONFIG_HOME=" + config.Path().string();
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(config / "VESK"))
            found.insert(entry.path().filename().string());
        return found;
    };
    const test::ProgramRun killed = test::RunProgram(
        {ZEL_DEVICESCOUT_PROGRAM}, kSeconds, {home, "ZEL_STOP_AT=replace-file-linked"}, [&](pid_t pid) {
            if (test::WaitUntilStopped(static_cast<uint32_t>(pid), kSeconds))
                ::kill(pid, SIGKILL);
        });
    ASSERT_EQ(128 + SIGKILL, killed.exitCode) << killed.err;
    EXPECT_EQ(before, test::TempFolder::Read(settings));
    std::set<std::string> left = names();
    ASSERT_EQ(3u, left.size());
    left.erase("vesk.cfg");
    left.erase("vesk.cfg.lock");
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(0u, left.begin()->rfind("vesk.cfg.", 0)) << *left.begin();

    const test::ProgramRun next = test::RunProgram({ZEL_DEVICESCOUT_PROGRAM}, kSeconds, {home}, {});
    EXPECT_EQ(0, next.exitCode) << next.err;
    EXPECT_EQ((std::set<std::string>{"vesk.cfg", "vesk.cfg.lock"}), names());
    const std::string after = test::TempFolder::Read(settings);
    EXPECT_NE(std::string::npos, after.find("Keep = 1\r\n")) << after;
    EXPECT_NE(std::string::npos, after.find("DefaultVideoPreset = 0\r\n")) << after;
}

}  // namespace
}  // namespace ZEL
