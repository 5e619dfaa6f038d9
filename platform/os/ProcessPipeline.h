#pragma once
// Runs programs as a pipeline without a shell: arguments are argv vectors, the first program
// reads /dev/null, each program's standard output feeds the next one's standard input, and the
// last one's standard output is handed to the caller as a stdio stream. Standard error is shared
// with the calling process.
#include <cstdio>
#include <string>
#include <vector>

#include <sys/types.h>

namespace ZEL::os {

class ProcessPipeline {
public:
    using Command = std::vector<std::string>;

    ProcessPipeline() = default;
    ProcessPipeline(const ProcessPipeline&) = delete;
    ProcessPipeline& operator=(const ProcessPipeline&) = delete;
    // Closes the output and waits for every program still running.
    ~ProcessPipeline();

    // Starts every command (the program is looked up in PATH). False when a pipe could not be
    // made or a program could not be started; programs already started are then waited for.
    bool Start(const std::vector<Command>& commands);

    // The last program's standard output, or null before a successful Start.
    FILE* Output() const { return m_output; }

    // Closes the output, waits for every program and returns true when each one exited with
    // status 0. The exit codes (-1 for a program ended by a signal) go to exitCodes when given.
    bool Wait(std::vector<int>* exitCodes = nullptr);

private:
    std::vector<pid_t> m_pids;
    FILE* m_output = nullptr;
};

}  // namespace ZEL::os
