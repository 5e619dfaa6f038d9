// Stands in for the programs the installer's window starts from an installation: the game and
// the uninstaller.
//
// As the uninstaller (started with "-event <name>"): writes its arguments, one a line, into
// "<its own path>.argv", waits for "<its own path>.go" when that file is named by
// "<its own path>.wait" (so a test can look at the window meanwhile), sets the named event and
// ends with 0.
// As the game: "--record <file>" writes its arguments (all of them, the first included) one a
// line, then "cwd=<current folder>" and "pid=<process id>"; "--window" maps a window carrying
// its process id on the X display when one is reachable; "--exit <code>" ends at once with that
// code; otherwise it runs "--run-seconds <n>" seconds (default 30) and ends with 0.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "os/FileSystem.h"
#include "os/NamedEvent.h"
#include "os/Process.h"

namespace {

void WriteLines(const std::string& file, const std::vector<std::string>& lines)
{
    std::ofstream out(file, std::ios::trunc);
    for (const std::string& line : lines) {
        out << line << '\n';
    }
}

int RunUninstaller(const std::vector<std::string>& arguments, const std::string& eventName)
{
    const std::string self = ZEL::os::GetOwnExecutablePath();
    WriteLines(self + ".argv", arguments);
    if (std::filesystem::exists(self + ".wait")) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(self + ".go") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ZEL::os::NamedEvent event;
    if (!event.Open(eventName) || !event.Set()) {
        return 2;
    }
    return 0;
}

// A mapped window with _NET_WM_PID; the connection stays open while the game runs.
xcb_connection_t* ShowWindow()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return nullptr;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const char* name = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (atom != nullptr) {
        const uint32_t pid = ZEL::os::GetCurrentProcessId();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(atom);
    }
    xcb_map_window(connection, window);
    xcb_flush(connection);
    return connection;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv, argv + argc);
    std::string record;
    int exitCode = -1;
    bool window = false;
    int seconds = 30;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const bool hasValue = i + 1 < arguments.size();
        if (arguments[i] == "-event" && hasValue) {
            return RunUninstaller(arguments, arguments[i + 1]);
        }
        if (arguments[i] == "--record" && hasValue) {
            record = arguments[++i];
        } else if (arguments[i] == "--exit" && hasValue) {
            exitCode = std::atoi(arguments[++i].c_str());
        } else if (arguments[i] == "--run-seconds" && hasValue) {
            seconds = std::atoi(arguments[++i].c_str());
        } else if (arguments[i] == "--window") {
            window = true;
        }
    }
    if (!record.empty()) {
        std::vector<std::string> lines = arguments;
        lines.push_back("cwd=" + ZEL::os::GetCurrentFolder());
        lines.push_back("pid=" + std::to_string(ZEL::os::GetCurrentProcessId()));
        WriteLines(record + ".tmp", lines);
        std::filesystem::rename(record + ".tmp", record);
    }
    if (exitCode >= 0) {
        return exitCode;
    }
    xcb_connection_t* connection = window ? ShowWindow() : nullptr;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    if (connection != nullptr) {
        xcb_disconnect(connection);
    }
    return 0;
}
