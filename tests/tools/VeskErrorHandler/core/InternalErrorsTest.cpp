// The reporter's internal error counters in the per-user settings file.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "os/Process.h"
#include "support/ChildProcess.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/ReporterTest.h"

namespace ZEL {
namespace {

using InternalErrorsTest = test::ReporterTest;

TEST_F(InternalErrorsTest, EachCodeAndSystemErrorHasItsOwnCounter)
{
    EXPECT_EQ(ToWide(CounterFile()), GetUserConfigPath());
    std::vector<InternalErrorCount> counts;
    EXPECT_FALSE(ReadInternalErrorCounts(counts));  // no file yet
    EXPECT_FALSE(ClearInternalErrorCounts());

    ReportInternalError(1100, 2);
    ReportInternalError(1100, 2);
    ReportInternalError(1100, 13);
    ReportInternalError(1109, 0);
    ReportInternalError(11, 4294967295u);
    const std::map<std::string, int> expected = {{"1100_2", 2}, {"1100_13", 1}, {"1109_0", 1}, {"11_4294967295", 1}};
    EXPECT_EQ(expected, Counters());
    EXPECT_EQ("[Errors]\r\n1100_13 = 1\r\n1100_2 = 2\r\n1109_0 = 1\r\n11_4294967295 = 1\r\n\r\n",
              test::TempFolder::Read(CounterFile()));

    EXPECT_TRUE(ClearInternalErrorCounts());
    EXPECT_TRUE(Counters().empty());
    ReportInternalError(1001, 1);
    EXPECT_EQ((std::map<std::string, int>{{"1001_1", 1}}), Counters());
}

TEST_F(InternalErrorsTest, AFileThatDoesNotReadCompletelyIsLeftAlone)
{
    const std::string damaged = "[Errors]\n1100_2 = 4\n.if\n";  // a directive without its argument
    m_folder.Write("config/VESK/veskerrorhandler.cfg", damaged);
    ReportInternalError(1100, 2);
    EXPECT_EQ(damaged, test::TempFolder::Read(CounterFile()));
}

TEST_F(InternalErrorsTest, ReportersCountingAtTheSameTimeLoseNothing)
{
    // Four processes of two threads, 25 counts each, all on one key.
    std::vector<uint32_t> writers(4);
    for (uint32_t& pid : writers) {
        ASSERT_TRUE(
            os::StartProcess(ZEL_INTERNAL_ERROR_WRITER, {ZEL_INTERNAL_ERROR_WRITER, "1003", "4", "2", "25"}, pid));
    }
    for (uint32_t pid : writers) {
        int status = 0;
        ASSERT_EQ(static_cast<pid_t>(pid), ::waitpid(static_cast<pid_t>(pid), &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ((std::map<std::string, int>{{"1003_4", 200}}), Counters());
}

// A reporter killed while it replaces its settings file leaves the file as it was. Killed while
// it writes the new file, it leaves nothing else: that file has no name yet. Killed in the one
// moment when the new file has a name (linked, not yet renamed over the old one), it leaves that
// name, which the next save of the file removes.
TEST_F(InternalErrorsTest, AReporterKilledWhileItSavesLeavesNothingAfterTheNextSave)
{
    const struct {
        const char* point;
        bool leavesAName;
    } rows[] = {
        {"replace-file-written", false},
        {"replace-file-linked", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.point);
        ASSERT_TRUE(ClearInternalErrorCounts() || Counters().empty());
        ReportInternalError(1100, 2);
        const std::string before = test::TempFolder::Read(CounterFile());
        const auto names = [this] {
            std::set<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(m_folder / "config/VESK"))
                found.insert(entry.path().filename().string());
            return found;
        };
        const test::ProgramRun killed = test::RunProgram(
            {ZEL_INTERNAL_ERROR_WRITER, "1003", "4", "1", "1"}, 60,
            {"XDG_CONFIG_HOME=" + (m_folder / "config"), std::string("ZEL_STOP_AT=") + row.point}, [](pid_t pid) {
                if (test::WaitUntilStopped(static_cast<uint32_t>(pid), 60))
                    ::kill(pid, SIGKILL);
            });
        ASSERT_EQ(128 + SIGKILL, killed.exitCode) << killed.err;
        EXPECT_EQ(before, test::TempFolder::Read(CounterFile()));
        std::set<std::string> left = names();
        EXPECT_EQ(row.leavesAName ? 3u : 2u, left.size());
        left.erase("veskerrorhandler.cfg");
        left.erase("veskerrorhandler.cfg.lock");
        for (const std::string& name : left)
            EXPECT_EQ(0u, name.rfind("veskerrorhandler.cfg.", 0)) << name;

        ReportInternalError(1100, 2);
        EXPECT_EQ((std::set<std::string>{"veskerrorhandler.cfg", "veskerrorhandler.cfg.lock"}), names());
        EXPECT_EQ((std::map<std::string, int>{{"1100_2", 2}}), Counters());
    }
}

}  // namespace
}  // namespace ZEL
