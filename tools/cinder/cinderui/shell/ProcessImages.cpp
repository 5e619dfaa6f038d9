/*
 * Finds running programs by executable file name. ProcessImageName asks the OS for a process's
 * executable path and keeps what follows the last '/'. IsProcessRunning compares that name exactly
 * against each listed process id.
 */
#include "cinder/cinderui/shell/ProcessImages.h"

#include <string>
#include <vector>

#include "os/Process.h"

namespace ZEL {
namespace {

constexpr size_t kMaxListedProcesses = 1024;

}  // namespace

QString ProcessImageName(uint32_t pid)
{
    std::string path;
    if (!os::GetProcessExecutablePath(pid, path))
        return QString();
    const size_t slash = path.rfind('/');
    // A path without '/' is returned whole; "/usr/bin/app" gives "app".
    return QString::fromLocal8Bit(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
}

bool IsProcessRunning(const QString& imageName, uint32_t skipPid)
{
    std::vector<uint32_t> ids;
    if (!os::ListProcessIds(ids, kMaxListedProcesses))
        return false;
    // A process that cannot be inspected gives an empty name, so it only matches an empty
    // imageName.
    for (uint32_t pid : ids) {
        if (pid != skipPid && ProcessImageName(pid) == imageName)
            return true;
    }
    return false;
}

bool IsProcessNotRunning(const QString& imageName)
{
    return !IsProcessRunning(imageName, 0);
}

}  // namespace ZEL
