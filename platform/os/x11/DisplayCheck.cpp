/*
 * Decides from the environment, and for X by a trial connection, whether Qt will find a display,
 * and returns a short reason when it will not.
 */
#include "os/x11/DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace ZEL::os {

std::string MissingDisplayReason()
{
    const char* platformVariable = std::getenv("QT_QPA_PLATFORM");
    std::string platform = platformVariable != nullptr ? platformVariable : "";
    // Options after a colon are dropped, so "xcb:foo" checks as "xcb", and any platform starting
    // with "wayland", such as "wayland-egl", takes the Wayland branch.
    platform = platform.substr(0, platform.find(':'));
    if (platform.rfind("wayland", 0) == 0) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        return wayland != nullptr && *wayland != '\0' ? std::string() : std::string("WAYLAND_DISPLAY is not set");
    }
    // Without a platform named, Qt shows its windows on the X display.
    if (!platform.empty() && platform != "xcb") {
        return std::string();
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "DISPLAY is not set";
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool refused = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (refused) {
        return std::string("the X server of DISPLAY ") + display + " cannot be reached";
    }
    return std::string();
}

}  // namespace ZEL::os
