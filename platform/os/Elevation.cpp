/*
 * Starts a program with elevated rights, through an optional helper command, and reads how it
 * ended. StartElevated spawns the helper with the program and arguments and opens a handle, which
 * GetElevatedExit then reads.
 */
#include "os/Elevation.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/Process.h"

extern char** environ;

namespace ZEL::os {

std::string ResolveElevationHelper(const std::optional<std::string>& configured)
{
    if (configured.has_value()) {
        return *configured;
    }
    // A root process gets an empty helper, so the program is spawned directly.
    return ::geteuid() == 0 ? std::string() : std::string("pkexec");
}

int StartElevated(const std::vector<std::string>& arguments, const std::string& helper, ElevatedProcess& started)
{
    // Reset first, so that every failure leaves a null handle behind.
    started = ElevatedProcess();
    if (arguments.empty() || arguments[0].empty()) {
        return EINVAL;
    }
    std::vector<char*> argv;
    if (!helper.empty()) {
        argv.push_back(const_cast<char*>(helper.c_str()));
    }
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // Without a helper the program path is used as given; a helper name goes through
    // posix_spawnp's PATH search.
    const int error = helper.empty()
                          ? ::posix_spawn(&child, arguments[0].c_str(), nullptr, nullptr, argv.data(), environ)
                          : ::posix_spawnp(&child, helper.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        return error;
    }
    // Our child is not reaped before we wait for it, so its id cannot name another process yet.
    started.process = OpenProcess(static_cast<uint32_t>(child));
    if (started.process == kNullHandle) {
        return errno != 0 ? errno : ESRCH;
    }
    started.pid = static_cast<uint32_t>(child);
    started.throughHelper = !helper.empty();
    return 0;
}

bool GetElevatedExit(const ElevatedProcess& started, ElevatedExit& exit)
{
    int code = 0;
    if (!GetProcessExitCode(started.process, code)) {
        return false;
    }
    exit.code = code;
    // A program started directly that ends with 126 keeps it as its own code.
    exit.declined = started.throughHelper &&
                    std::find(std::begin(kElevationDeclinedExitCodes), std::end(kElevationDeclinedExitCodes), code) !=
                        std::end(kElevationDeclinedExitCodes);
    return true;
}

}  // namespace ZEL::os
