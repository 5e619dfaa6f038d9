#pragma once
// Whether a program that shows windows can reach a display, asked before Qt starts: Qt's own
// answer to a missing X display is to abort the program. Target zel_os_x11 (libxcb).
#include <string>

namespace ZEL::os {

// Empty when windows can be shown: Qt's platform ($QT_QPA_PLATFORM) is one that needs no display
// server (offscreen, minimal, ...) or names a Wayland display that is set, or the X server of
// $DISPLAY accepts a connection. Otherwise the reason, in a few words ("DISPLAY is not set").
std::string MissingDisplayReason();

}  // namespace ZEL::os
