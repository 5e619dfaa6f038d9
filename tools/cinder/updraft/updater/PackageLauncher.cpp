#include "cinder/updraft/updater/PackageLauncher.h"

#include "os/Handle.h"
#include "os/Process.h"
#include "os/Wait.h"

namespace ZEL {

bool OpenPackage(const std::string& path)
{
    uint32_t pid = 0;
    if (!os::ShellOpen(path, pid))
        return false;
    os::Handle process = os::OpenProcess(pid);
    if (process == os::kNullHandle)
        return true;  // already gone and reaped elsewhere: nothing more to learn
    bool started = true;
    if (os::WaitForAny(&process, 1, kLaunchWaitSeconds) == 0) {
        int code = 0;
        started = !os::GetProcessExitCode(process, code) || code == 0;
    }
    os::CloseHandle(process);
    return started;
}

}  // namespace ZEL
