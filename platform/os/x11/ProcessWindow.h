#pragma once
// WaitForInputIdle of a started program: whether it has come as far as showing a window. On
// an X display that is a mapped top-level window whose _NET_WM_PID names the process (also one
// level down, where a window manager has put the program's window into a frame of its own).
// Target zel_os_x11 (libxcb), so that only the programs that look for windows link it.
#include <cstdint>

namespace ZEL::os {

enum class ProcessWindowState {
    kShown,      // the process has a mapped top-level window
    kNotShown,   // not yet (or never)
    kNoDisplay,  // no X display can be reached ($DISPLAY unset or refused)
};

// Asks the X server of $DISPLAY, through a connection of its own that ends with the call.
ProcessWindowState FindProcessWindow(uint32_t pid);

}  // namespace ZEL::os
