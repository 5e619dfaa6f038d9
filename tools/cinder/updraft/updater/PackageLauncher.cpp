/*
 * Opens the package through the shell, then waits up to kLaunchWaitSeconds for the opener to end
 * so that its exit code can be judged.
 */
#include "cinder/updraft/updater/PackageLauncher.h"

#include "os/OwnedHandle.h"
#include "os/Process.h"
#include "os/Wait.h"

namespace ZEL {

bool OpenPackage(const std::string& path)
{
    uint32_t pid = 0;
    if (!os::ShellOpen(path, pid))
        return false;
    const os::OwnedHandle owner(os::OpenProcess(pid));
    const os::Handle process = owner.get();
    if (process == os::kNullHandle)
        return true;  // already gone and reaped elsewhere: nothing more to learn
    // When it ends in time, a readable non-zero exit code is a failure; an exit code that cannot
    // be read counts as started.
    if (os::WaitForAny(&process, 1, kLaunchWaitSeconds) == 0) {
        int code = 0;
        return !os::GetProcessExitCode(process, code) || code == 0;
    }
    return true;
}

}  // namespace ZEL
