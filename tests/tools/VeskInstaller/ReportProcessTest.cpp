// A real veskinstall process on the X display whose report certificates were swapped for the
// test CA (objcopy --update-section, as a deployment puts its own in): an upgrade-only installer
// that finds nothing shows its error, the player closes the window, and the result report and the
// log reach the loopback HTTPS server. Runs where the tests have an X display (the Xvfb run).
#include <gtest/gtest.h>

#include <signal.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "os/Process.h"
#include "os/Wait.h"
#include "os/x11/ProcessWindow.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestServer.h"
#include "tools/VeskInstaller/ReportCertificates.h"

namespace ZEL::test {
namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// What the window manager does when the player closes a window: WM_DELETE_WINDOW to every
// top-level window of the process. The number of windows asked.
int CloseWindowsOf(uint32_t pid)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return 0;
    }
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Atom(connection, "WM_DELETE_WINDOW");
    int asked = 0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    if (tree != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            uint32_t owner = 0;
            if (property != nullptr && xcb_get_property_value_length(property) >= 4) {
                std::memcpy(&owner, xcb_get_property_value(property), 4);
            }
            std::free(property);
            if (owner != pid) {
                continue;
            }
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = children[i];
            event.type = protocols;
            event.data.data32[0] = deleteWindow;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, children[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            ++asked;
        }
        std::free(tree);
    }
    xcb_flush(connection);
    xcb_disconnect(connection);
    return asked;
}

bool WaitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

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
