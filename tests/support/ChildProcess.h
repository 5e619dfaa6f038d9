#pragma once
// Waiting for a child process that a test started.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ZEL::test {

// The child's exit code (128 + the signal for one ended by a signal), or -1 when it did not
// end within the time; it is then killed and reaped.
int WaitForExit(uint32_t pid, double seconds);

// What a finished program printed and how it ended.
struct ProgramRun {
    int exitCode = -1;  // as WaitForExit gives it; -1 when it did not end within the time
    std::string out;
    std::string err;
};

// Runs a program (arguments[0] is its path) with standard output and standard error captured,
// waits at most `seconds` for it and returns what it printed.
ProgramRun RunProgram(const std::vector<std::string>& arguments, double seconds);
// The same with `environment` ("NAME=value", replacing a variable of ours of that name) added to
// our environment, and `whileRunning` called with the program's id once it started: it may
// stop the program, kill it, or wait for something it does.
ProgramRun RunProgram(const std::vector<std::string>& arguments, double seconds,
                      const std::vector<std::string>& environment, const std::function<void(pid_t)>& whileRunning);

// Runs a program (arguments[0] is its path) with its standard streams on a terminal of its own
// (a new pseudo-terminal), `environment` added as for RunProgram. What the terminal showed goes
// to `out`, read until no process holds the terminal any more (the program and whatever it
// started that kept its streams) or the time is up; the program's exit code as WaitForExit gives
// it within that time.
ProgramRun RunProgramOnTerminal(const std::vector<std::string>& arguments, double seconds,
                                const std::vector<std::string>& environment);

// Polls the condition (every 50 ms) until it holds (true) or the seconds have passed (false):
// for what a child process does that the test can only look at, such as its windows.
bool WaitUntil(const std::function<bool()>& condition, double seconds);

// Waits until a started child stops (SIGSTOP, a stop point of os/StopPoint.h) without reaping
// it: true once it is stopped, false when it ended first or did not stop within the time.
bool WaitUntilStopped(uint32_t pid, double seconds);

// A server a test runs beside it: its standard input is a pipe the server watches (it ends when
// the pipe closes, so a test process that dies takes it along), and it prints one line on its
// standard output once it serves.
struct ServerProcess {
    pid_t pid = -1;
    int input = -1;         // our end of its standard input
    std::string firstLine;  // what it printed once it served (empty when it ended first)
};

// Starts the program (arguments[0], looked up in the PATH) and reads its first line.
// False when it could not be started.
bool StartServerProcess(const std::vector<std::string>& arguments, ServerProcess& server);

// Closes its input, asks it to end (SIGTERM) and reaps it.
void StopServerProcess(ServerProcess& server);

}  // namespace ZEL::test
