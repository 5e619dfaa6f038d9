/*
 * Decides at start whether this launcher may run. The lock on its own executable file is the test.
 * The instance registry and the activation message only matter when another process already holds
 * that lock.
 */
#include "cinder/cinderui/shell/SingleInstanceGuard.h"

#include <QCoreApplication>

#include <cerrno>

#include "cinder/cinderui/shell/MessageBoxes.h"
#include "ipc/InstanceRegistry.h"
#include "os/DebugOutput.h"
#include "os/Process.h"
#include "os/WindowMessage.h"

namespace ZEL {
namespace {

constexpr double kActivateTimeoutSeconds = 5.0;

}  // namespace

bool SingleInstanceGuard::AcquireSingleInstance(const char16_t* instanceName)
{
    const std::string program = os::GetOwnExecutablePath();
    // The executable opened read-only: a lock every user of the installation can take.
    const int error = program.empty() ? ENOENT : m_lock.TryLock(program);
    // Zero means this process now holds the lock.
    if (error == 0) {
        return true;
    }
    // Only EWOULDBLOCK means another launcher holds the lock. Any other error, including ENOENT
    // for an unknown path, lets this launcher run.
    if (error != EWOULDBLOCK) {
        // Without a lockable executable the guard cannot tell; it does not stop the launcher.
        os::WriteDebugOutput("veskpatch: the single-instance lock cannot be taken: " + program);
        return true;
    }
    InstanceInfo running;
    // A launcher registered under instanceName is asked to come forward. This process stops
    // whether or not the message gets through within kActivateTimeoutSeconds.
    if (InstanceRegistry::Instance().FindRunning(instanceName, running)) {
        int64_t answer = 0;
        if (os::SendWindowMessage(running.mainWindow, kWindowMessageActivate, 0, 0, kActivateTimeoutSeconds, answer) ==
            0) {
            os::WriteDebugOutput("veskpatch: the running launcher of this installation was brought forward");
        }
        return false;
    }
    // The lock is taken but no registered launcher was found, so the holder is treated as another
    // user's, and this one stops after the box.
    ShowMessageBox(nullptr, QMessageBox::Critical,
                   QCoreApplication::translate("QObject", "Vesk Patcher Running", "Error"),
                   QCoreApplication::translate("QObject",
                                               "Another user is currently running an instance of the Vesk Patcher "
                                               "from this installation directory. Only one instance of the patcher "
                                               "can be running at a time.",
                                               "VeskPatcher"),
                   QMessageBox::Ok);
    return false;
}

}  // namespace ZEL
