#pragma once
// ShellExecuteEx with the verb "runas": starting a program with administrator rights. Here an
// elevation helper (pkexec unless a setting names another) starts it as root after asking the
// user; the helper turns into the program, so its process is the program's process. A user who
// declines, or cannot authenticate, ends the helper with its own exit code, which reads as
// "declined" (Windows' "cancelled by the user").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/Handle.h"

namespace ZEL::os {

// What pkexec ends with when the user dismissed its dialog (126) or was not authorised (127).
constexpr int kElevationDeclinedExitCodes[] = {126, 127};

// The helper for a configured value: the value itself when one is configured (empty: none, the
// program starts directly); with nothing configured "pkexec" for a process that is not root and
// none for root, which needs no elevation.
std::string ResolveElevationHelper(const std::optional<std::string>& configured);

struct ElevatedProcess {
    // Process handle (pidfd) of the started process; the caller closes it.
    Handle process = kNullHandle;
    uint32_t pid = 0;
    // Started through a helper, whose exit codes for a refusal then read as declined.
    bool throughHelper = false;
};

// Starts arguments[0] (the program's path) with the other arguments as its own, as an argument
// vector, never through a shell: "<helper> <program> <arguments...>" when a helper is given
// (found through PATH unless it holds a "/"), else the program itself. 0, or the error number
// of the start (ENOENT: helper or program missing).
int StartElevated(const std::vector<std::string>& arguments, const std::string& helper, ElevatedProcess& started);

// How an elevated process ended.
struct ElevatedExit {
    // The user refused the elevation; the program never ran.
    bool declined = false;
    // The program's exit code (-1 when a signal ended it).
    int code = 0;
};

// Reaps the process once it has ended: false while it runs.
bool GetElevatedExit(const ElevatedProcess& started, ElevatedExit& exit);

}  // namespace ZEL::os
