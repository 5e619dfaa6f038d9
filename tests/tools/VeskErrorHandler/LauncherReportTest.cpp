// The launcher and its worker with the reporter the build puts beside them: a launcher that
// crashes is reported by it, and a worker that ends as usual is let go with its own exit code.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "ReporterTest.h"
#include "StandInClient.h"
#include "VeskErrorHandler/minidump/MinidumpReader.h"
#include "support/ZipReading.h"
#include "text/StringUtils.h"

namespace ZEL {
namespace {

class LauncherReportTest : public test::ReporterTest {
protected:
    // The launcher's folder as the build leaves it.
    static std::filesystem::path BuildFolder() { return std::filesystem::path(ZEL_VESKPATCH).parent_path(); }

    // An installation of the launcher with the reporter (and its diagnostics program) beside it,
    // under a name of this test's own: launchers look for running programs of their name.
    std::string Install()
    {
        const std::filesystem::path folder = m_folder / "app";
        std::filesystem::create_directories(folder);
        const std::string program =
            folder / ("veskpatch_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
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
    const std::string reports = m_folder / "reports";
    m_folder.Write("app/veskpatch.cfg",
                   "[CrashDump]\nReportCrashDumpToServer = False\nSaveCrashDumpLocally = True\n"
                   "SaveAutomatically = True\nDirectory = " +
                       reports + "\n");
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

}  // namespace
}  // namespace ZEL
