#pragma once
// Processes: ids, process handles (pidfds), executable paths, starting programs.
#include <cstdint>
#include <string>
#include <vector>

#include "os/Handle.h"

namespace ZEL::os {

uint32_t GetCurrentProcessId();

// Opens a process handle (a pidfd, close-on-exec). It becomes signalled (readable for
// WaitForAny) when the process ends. kNullHandle when no such process exists.
Handle OpenProcess(uint32_t pid);

// Whether a process of that id runs now, whoever's it is. One that has ended counts as gone
// even while its parent has not reaped it yet (a zombie), and so does one on its way out (it has
// begun to give up its executable and memory). Names that carry a process id (a
// section, a window socket, a record) are found stale this way: an id taken again by another
// process keeps such a name, never the other way round.
bool IsProcessRunning(uint32_t pid);

// The full path of a process's executable (the target of /proc/<pid>/exe). An executable
// that was replaced or removed since the process started keeps its path: the kernel's
// " (deleted)" mark is taken off. False when the process does not exist (or is a zombie)
// or cannot be inspected.
bool GetProcessExecutablePath(uint32_t pid, std::string& path);

// The running program's own executable path, empty when unknown.
std::string GetOwnExecutablePath();

// The running program's command line, one argument an entry (argv[0] first).
std::vector<std::string> GetOwnCommandLine();

// Starts `program` with the argument vector `arguments` (arguments[0] is the program's
// name for itself) and the current environment and folder, without a shell. Only the
// standard streams are inherited. The started process's id goes to `pid`. False when the
// program could not be started, with the error number in errno (and in `error` when given;
// EACCES: the file may not be run).
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, uint32_t& pid,
                  int* error = nullptr);
// As StartProcess, with `folder` as the started program's current folder (empty: ours). A
// folder that cannot be entered fails the start with its error number.
bool StartProcessInFolder(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, uint32_t& pid, int* error = nullptr);
// CreateProcess with CREATE_NO_WINDOW: as StartProcess, but the program gets no console. A
// standard stream of ours that is a terminal is /dev/null in the started program, so nothing
// it writes reaches the terminal we were started from; files and pipes (a log that keeps our
// output) are passed on as they are.
bool StartProcessWithoutConsole(const std::string& program, const std::vector<std::string>& arguments, uint32_t& pid);
// CreateProcess with inherited handles: as StartProcess, but the handles in `inherited` stay
// open in the started program at their own descriptor numbers (every other descriptor of ours
// is close-on-exec), and the program starts with no signal blocked and every signal at its
// default action, whatever this process blocks.
bool StartProcessInheriting(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<Handle>& inherited, uint32_t& pid);
// CreateProcess of a detached program with chosen inherited handles and a current folder (the
// launcher's start of the game): as StartProcessInheriting, with `folder` as the program's
// current folder (empty: ours) and in a session of its own (setsid), so that it outlives us
// and no signal of our terminal reaches it. Descriptors this process itself inherited open
// across exec are not passed on: the program gets the standard streams and `inherited` only. A folder that cannot be
// entered or a program that cannot be run fails the start with its error number (in errno, and in `error` when given).
bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::vector<Handle>& inherited, uint32_t& pid,
                          int* error = nullptr);
// The ids of the processes running on the machine (the numeric entries of /proc), at most
// `limit` of them. False when the list cannot be read.
bool ListProcessIds(std::vector<uint32_t>& ids, size_t limit);

// Whether `path` names a program this process could start: 0, or the error number a start
// would fail with (ENOENT missing, EACCES not executable or not a regular file). A program
// started through a helper is checked this way first, so that its own start error is not
// hidden behind the helper's exit code.
int CheckExecutable(const std::string& path);

// ShellExecute "open" on a file: starts `xdg-open` (found through PATH) with the path as its
// one argument, without a shell; the desktop opens the file with its handler. The id of the
// started xdg-open goes to `pid`. False when it could not be started (the error number in errno).
bool ShellOpen(const std::string& path, uint32_t& pid);

// The exit code of an ended child process of ours, through its process handle (a pidfd from
// OpenProcess); reaps it. False while it still runs (or when the handle is no child of ours).
// A child ended by a signal gives -1.
bool GetProcessExitCode(Handle process, int& code);

// Lets process `pid` trace this one (Yama's restricted ptrace scope); a no-op where Yama is
// not active. True when allowed or nothing needed allowing.
bool AllowTracer(uint32_t pid);

// Asks the process behind a process handle (a pidfd) to end: SIGTERM, which it may handle. True
// when the signal went out.
bool AskProcessToEnd(Handle process);

// TerminateProcess: ends the process behind a process handle (a pidfd) at once (SIGKILL
// through the pidfd, so a recycled process id can never be hit). True when the signal went
// out; a child must still be waited for (GetProcessExitCode gives -1).
bool TerminateProcess(Handle process);

}  // namespace ZEL::os
