#pragma once
// Waiting for a child process that a test started.
#include <cstdint>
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

}  // namespace ZEL::test
