// Stands in for a running game client that takes window messages: registers as "vesk" (with its
// window, unless "--no-window"), writes "<folder>/ready" once registered, appends each message as
// "<message> <wParam> <lParam>" to "<folder>/messages" and ends after the character message (or
// after 60 seconds).
//   stand_in_game_window <folder> [--no-window]
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "ipc/InstanceRegistry.h"
#include "os/Wait.h"
#include "os/WindowMessage.h"

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
    const bool withWindow = !(argc > 2 && std::strcmp(argv[2], "--no-window") == 0);
    ZEL::os::WindowSocket socket;
    if (socket.Open(ZEL::os::NewWindowHandle()) != 0)
        return 3;
    if (!ZEL::InstanceRegistry::Instance().Register(u"vesk"))
        return 4;
    if (withWindow)
        (void)ZEL::InstanceRegistry::Instance().SetMainWindow(static_cast<int64_t>(socket.Window()));
    std::ofstream(folder + "/ready") << "ready\n";
    bool done = false;
    const std::time_t end = std::time(nullptr) + 60;
    while (!done && std::time(nullptr) < end) {
        const ZEL::os::Handle handle = socket.Descriptor();
        if (ZEL::os::WaitForAny(&handle, 1, 1.0) != 0)
            continue;
        (void)socket.ServeOne(
            [&](const ZEL::os::WindowMessage& message) {
                std::ofstream(folder + "/messages", std::ios::app)
                    << message.message << ' ' << message.wParam << ' ' << message.lParam << '\n';
                done = message.message == 0x0400 + 7;
                return int64_t{1};
            },
            1.0);
    }
    return done ? 0 : 1;
}
