#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Process.h"
#include "os/ProcessStatus.h"

namespace ZEL::os {
namespace {

TEST(ProcessPath, OwnExecutableAndCommandLine)
{
    EXPECT_EQ("os_tests", std::filesystem::path(GetOwnExecutablePath()).filename().string());
    const std::vector<std::string> arguments = GetOwnCommandLine();
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(std::string::npos, arguments[0].find("os_tests"));
}

TEST(ProcessPath, ReplacedExecutableKeepsItsPathWithoutTheDeletedMark)
{
    char folder[] = "/tmp/zel-os-exe-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string copy = std::string(folder) + "/renamed-sleep";
    std::filesystem::copy_file("/bin/sleep", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    uint32_t pid = 0;
    ASSERT_TRUE(StartProcess(copy, {copy, "30"}, pid));
    std::string path;
    for (int i = 0; i < 200 && (!GetProcessExecutablePath(pid, path) || path != copy); ++i) {
        ::usleep(10000);  // until the exec has happened
    }
    EXPECT_EQ(copy, path);
    std::filesystem::remove(copy);
    ASSERT_TRUE(GetProcessExecutablePath(pid, path));
    EXPECT_EQ(copy, path);

    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    EXPECT_FALSE(GetProcessExecutablePath(pid, path));
    std::filesystem::remove_all(folder);
}

TEST(ProcessPath, TheProcessListHoldsThisProcessAndKeepsItsLimit)
{
    std::vector<uint32_t> ids;
    ASSERT_TRUE(os::ListProcessIds(ids, 100000));
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), os::GetCurrentProcessId()));
    ASSERT_TRUE(os::ListProcessIds(ids, 1));
    EXPECT_EQ(1u, ids.size());
}

}  // namespace
}  // namespace ZEL::os

namespace ZEL::os {
namespace {

// What a start would fail with, told before an elevation helper would hide it.
TEST(ProcessPath, CheckExecutableTellsWhyAProgramCannotStart)
{
    char folder[] = "/tmp/zel-os-check-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string plain = std::string(folder) + "/plain";
    {
        std::ofstream(plain) << "#!/bin/sh\n";
    }
    std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    struct Row {
        std::string path;
        int error;
    };
    const Row rows[] = {
        {GetOwnExecutablePath(), 0}, {std::string(folder) + "/missing", ENOENT}, {folder, EACCES}, {plain, EACCES}};
    for (const Row& row : rows)
        EXPECT_EQ(CheckExecutable(row.path), row.error) << row.path;
    std::filesystem::remove_all(folder);
}

TEST(ProcessPath, ProcessUserIdIsTheRealUser)
{
    uint32_t uid = 12345;
    ASSERT_TRUE(GetProcessUserId(GetCurrentProcessId(), uid));
    EXPECT_EQ(uid, static_cast<uint32_t>(::getuid()));
    EXPECT_FALSE(GetProcessUserId(0, uid));
}

}  // namespace
}  // namespace ZEL::os

namespace ZEL::os {
namespace {

// A detached start runs in its folder, in a session of its own, with the chosen descriptors at
// their own numbers and no other descriptor of ours (not even one we were given open).
TEST(DetachedStart, RunsInItsFolderAndSessionWithOnlyTheChosenDescriptors)
{
    char folder[] = "/tmp/zel-os-detached-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const int chosen = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int ours = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    const int leaked = ::open("/dev/zero", O_RDONLY);  // as a descriptor this process was started with
    ASSERT_TRUE(chosen >= 0 && ours >= 0 && leaked >= 0);
    const std::string out = std::string(folder) + "/out";
    // The shell reports its session, its folder and its descriptors (the listing's own aside).
    const std::string script =
        "echo $(cut -d' ' -f6 /proc/$$/stat) $(pwd) > out.tmp; ls /proc/$$/fd >> out.tmp; mv out.tmp out";
    uint32_t pid = 0;
    int error = -1;
    ASSERT_TRUE(StartDetachedProcess("/bin/sh", {"sh", "-c", script}, folder, {chosen}, pid, &error));
    EXPECT_EQ(0, error);
    for (int i = 0; i < 3000 && !std::filesystem::exists(out); ++i) {
        ::usleep(10000);
    }
    std::ifstream in(out);
    std::string session;
    std::string where;
    in >> session >> where;
    EXPECT_EQ(std::to_string(pid), session);
    EXPECT_EQ(folder, where);
    std::vector<int> descriptors;
    for (int fd; in >> fd;) {
        descriptors.push_back(fd);
    }
    EXPECT_NE(descriptors.end(), std::find(descriptors.begin(), descriptors.end(), chosen));
    EXPECT_EQ(descriptors.end(), std::find(descriptors.begin(), descriptors.end(), ours));
    EXPECT_EQ(descriptors.end(), std::find(descriptors.begin(), descriptors.end(), leaked));
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);

    // A folder that cannot be entered fails the start with its error.
    EXPECT_FALSE(StartDetachedProcess("/bin/true", {"true"}, std::string(folder) + "/missing", {}, pid, &error));
    EXPECT_EQ(ENOENT, error);
    ::close(chosen);
    ::close(ours);
    ::close(leaked);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ZEL::os
