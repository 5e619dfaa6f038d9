#pragma once
// Work on another thread while the GUI thread goes on serving its event loop, as a sign-in task
// runs beside the window; on the suite's application object (offscreen, or xcb under a virtual
// X server in the suite's x11 run).
#include <QApplication>

#include <functional>

namespace ZEL::test {

// The suite's application object (EnsureAccountsApplication).
QApplication& AccountsApplication();

// Runs `work` on a thread of its own and serves the GUI thread's events until it has returned.
void RunOffGuiThread(const std::function<void()>& work);

}  // namespace ZEL::test
