#pragma once
// Work on another thread while the GUI thread goes on serving its event loop, as a sign-in task
// runs beside the window; on the suite's application object (offscreen, or xcb under a virtual
// X server in the suite's x11 run), and what the task hands over.
#include <QApplication>

#include <functional>

#include "cinder/cinderui/accounts/AuthTokenRecipient.h"

namespace ZEL::test {

// The suite's application object (EnsureAccountsApplication).
QApplication& AccountsApplication();

// Runs `work` on a thread of its own and serves the GUI thread's events until it has returned.
void RunOffGuiThread(const std::function<void()>& work);

// Serves the GUI thread's events until this process sees another program owning the clipboard
// with data of `format` (the desktop tells a program of a new owner by an event); false when it
// does not within a generous time.
bool WaitForClipboardOfAnotherProgram(const QString& format);

// Keeps what a sign-in task handed over.
class TaskResult : public AuthTokenRecipient {
public:
    void ReceiveAuthToken(GameAuthResult::ResponseData token, int code) override
    {
        response = token;
        result = code;
    }
    GameAuthResult::ResponseData response;
    int result = -1;
};

}  // namespace ZEL::test
