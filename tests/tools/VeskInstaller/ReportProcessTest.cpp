// A real veskinstall process on the X display whose report certificates were swapped for the
// test CA (objcopy --update-section, as a deployment puts its own in): an upgrade-only installer
// that finds nothing shows its error, the player closes the window, and the result report and the
// log reach the loopback HTTPS server. Runs where the tests have an X display (the Xvfb run).
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>

#include "os/Process.h"
#include "os/Wait.h"
#include "os/x11/ProcessWindow.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "support/X11Windows.h"
#include "tools/VeskInstaller/ReportCertificates.h"

namespace ZEL::test {
namespace {

TEST(ReportProcess, ClosedInstallerReportsAndUploadsItsLog)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        GTEST_SKIP() << "needs an X display (the Xvfb run)";
    }
    TempFolder folder;
    TestServer server(folder / "www");
    // The program with the deployment's certificates: the test CA as the roots.
    std::filesystem::create_directories(folder / "installer");
    const std::string program = folder / "installer/veskinstall";
    std::filesystem::copy_file(ZEL_VESKINSTALL, program);
    const std::string roots = folder.Write("roots.p7b", MakeCertificateBundle(folder, TestServer::CaFile(), "ca"));
    const ProgramRun swap = RunProgram({ZEL_OBJCOPY, "--update-section", ".vesk.rsrc.102=" + roots, program}, 120);
    ASSERT_EQ(0, swap.exitCode) << swap.err;
    folder.Write("installer/veskinstall.cfg",
                 "[Installer]\r\nGameName = VESK\r\nUninstallKey = VESK\r\nUpgradeOnly = 1\r\nLogFile = " +
                     (folder / "veskinstall.log") + "\r\nResultReportingUrl = " + server.HttpsUrl("/result") +
                     "\r\nLogReportingUrl = " + server.HttpsUrl("/logs") + "\r\n");

    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    uint32_t pid = 0;
    const bool started = os::StartProcess(program, {program, "-debug", "-language", "english"}, pid);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_STATE_HOME");
    ASSERT_TRUE(started);

    // The error is shown on its window; the player closes the window.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return TempFolder::Read(folder / "veskinstall.log").find("Aborting upgrade") != std::string::npos &&
                   os::FindProcessWindow(pid) == os::ProcessWindowState::kShown;
        },
        120));
    // Asked again while it runs: a request that reaches a window still being set up is lost.
    os::Handle process = os::OpenProcess(pid);
    ASSERT_NE(os::kNullHandle, process);
    int code = -2;
    const bool ended = WaitUntil(
        [&] {
            CloseWindowsOf(pid);
            return os::WaitForAny(&process, 1, 1.0f) == 0 && os::GetProcessExitCode(process, code);
        },
        120);
    os::CloseHandle(process);
    if (!ended) {
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        WaitForExit(pid, 10);
    }
    ASSERT_TRUE(ended) << TempFolder::Read(folder / "veskinstall.log");
    // 5191 leaves the process as 191.
    EXPECT_EQ(191, code);

    const std::vector<ServerRequest> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("GET", requests[0].method);
    EXPECT_EQ("https", requests[0].listener);
    EXPECT_EQ("/result", requests[0].path);
    EXPECT_EQ(0u, requests[0].query.rfind("result=cancelled&app=veskinstall&appversion=STABLE-203-3C-821189&"
                                          "errorlocation=5191&errorcode=0&",
                                          0))
        << requests[0].query;
    EXPECT_EQ("PUT", requests[1].method);
    EXPECT_EQ(0u, requests[1].path.rfind("/logs/VeskInstall_5191_STABLE-203-3C-821189_", 0)) << requests[1].path;
    EXPECT_NE(std::string::npos, requests[1].body.find("ERR (#5191): Aborting upgrade because no existing "
                                                       "installation was found."));
    const std::string log = TempFolder::Read(folder / "veskinstall.log");
    EXPECT_NE(std::string::npos, log.find("Sending logs to server."));
}

}  // namespace
}  // namespace ZEL::test
