// veskpatch as a real process, started from a test installation folder: it opens its window on
// the depot chosen at start (whose override it asks for; only the chosen depot's override comes
// from the second environment) and asks the account server for its clock. On an X server (the _x11 run) the screen is
// saved as the player sees it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "WindowTestSupport.h"
#include "ipc/InstanceRegistry.h"
#include "os/Process.h"
#include "support/ChildProcess.h"
#include "support/TestServer.h"

namespace ZEL {
namespace {

bool WaitForWindow(uint32_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        InstanceInfo info;
        if (InstanceRegistry::Instance().FindRunning(u"veskpatch", info) && info.mainWindow != 0 &&
            info.processId == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string DepotElement(const std::string& name, const std::string& environment, const std::string& overrideUrl)
{
    return "<" + name + " Name=\"" + name + "\"><PatchServerName>External</PatchServerName><EnvironmentName>" +
           environment +
           "</EnvironmentName><PatchName>Release</PatchName><PatchAuthentication>1</PatchAuthentication>" +
           "<ConfigOverrideUrl>" + overrideUrl + "</ConfigOverrideUrl></" + name + ">";
}

TEST(WindowProcess, OpensOnTheDepotChosenAtStart)
{
    test::WindowEnvironment environment;
    test::TempFolder root;
    root.Write("eu.xml", "<Config><Depots/></Config>");
    root.Write("na.xml", "<Config><Depots/></Config>");
    test::TestServer server(root.Path().string());
    server.SetRule("/time", R"({"body": "4102444800000"})");

    const std::filesystem::path install = environment.Folder().Path() / "install";
    std::filesystem::create_directories(install);
    const std::string program = (install / "veskpatch_window_process").string();
    std::filesystem::copy_file(ZEL_VESKPATCH, program);
    std::filesystem::copy_file(std::filesystem::path(ZEL_VESKPATCH).parent_path() / "cinderui.ico",
                               install / "cinderui.ico");
    const std::string depots = DepotElement("LiveEU", "Europe", server.HttpsUrl("/eu.xml")) +
                               DepotElement("LiveNA", "North America", server.HttpsUrl("/na.xml"));
    environment.Folder().Write("install/veskpatch.xml",
                               "<Config><Settings><Services><AuthServerUrl>" + server.HttpsUrl() +
                                   "</AuthServerUrl></Services></Settings><Depots>" + depots + "</Depots></Config>");
    environment.Folder().Write("config/VESK/veskpatch.cfg",
                               "[Patcher]\nRegion=us\nTrustedCaFile=" + test::TestServer::CaFile() + "\n");

    test::ScopedEnvironment variables;
    std::filesystem::create_directory(environment.Folder().Path() / "run");
    std::filesystem::permissions(environment.Folder().Path() / "run", std::filesystem::perms::owner_all);
    variables.Set("XDG_RUNTIME_DIR", (environment.Folder().Path() / "run").string());
    variables.Set("ZEL_MESSAGE_BOX_LOG", (environment.Folder().Path() / "boxes.log").string());
    const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    variables.Set("QT_QPA_PLATFORM", onX ? "xcb" : "offscreen");

    uint32_t pid = 0;
    ASSERT_TRUE(os::StartProcess(program, {program, "-depot", "LiveNA"}, pid));
    EXPECT_TRUE(WaitForWindow(pid));
    EXPECT_TRUE(server.WaitForLog(
        [](const std::vector<test::ServerRequest>& log) {
            bool override = false, time = false;
            for (const test::ServerRequest& request : log) {
                override = override || request.path == "/na.xml";
                time = time || request.path == "/time";
            }
            return override && time;
        },
        60));
    // No box, but the warning that another veskpatch runs: tests running beside this one start
    // veskpatch processes of their own, and the launcher rightly says so.
    std::istringstream boxes(test::TempFolder::Read((environment.Folder().Path() / "boxes.log").string()));
    for (std::string line; std::getline(boxes, line);)
        EXPECT_EQ(0u, line.rfind("Warning|Vesk Patcher Still Running|", 0)) << line;
    // The run's log in the installation folder, with the lines of the process logger.
    const std::string log = test::TempFolder::Read((install / "veskpatch.0.log").string());
    EXPECT_NE(std::string::npos, log.find("] Log opened\r\n")) << log;
    if (onX) {
        // The window's first frames: wait until the screen shows more than the empty root.
        QScreen* screen = QGuiApplication::primaryScreen();
        QPixmap shot;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            shot = screen->grabWindow(0);
        } while (shot.toImage().pixel(405, 300) == shot.toImage().pixel(1, 1) &&
                 std::chrono::steady_clock::now() < deadline);
        const std::filesystem::path folder = ZEL_SCREENSHOT_FOLDER;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(shot.save(QString::fromStdString((folder / "veskpatch_process_x11.png").string())));
    }
    test::WaitForExit(pid, 0);  // ends it
}

}  // namespace
}  // namespace ZEL
