#pragma once
// What a test sees of another program's windows on the X display of $DISPLAY, and what the
// window manager does when the player closes one. Each call talks to the server through a
// connection of its own; without a display there is nothing to see or close.
#include <cstdint>
#include <string>
#include <vector>

namespace ZEL::test {

struct ShownWindow {
    uint32_t id = 0;
    std::string title;  // _NET_WM_NAME (UTF-8), else WM_NAME
};

// The mapped top-level windows whose _NET_WM_PID names the process, in stacking order.
std::vector<ShownWindow> ShownWindowsOf(uint32_t pid);

// Sends WM_DELETE_WINDOW to the window, as a window manager does for its close box.
void CloseWindow(uint32_t window);

// The same for every top-level window of the process (mapped or not); the number asked.
int CloseWindowsOf(uint32_t pid);

}  // namespace ZEL::test
