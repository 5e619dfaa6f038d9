#pragma once
// Runs the stand-in game client (tests/support) for a test, or another program that starts the
// reporter beside it (a copy of the launcher): started as a child of the test with its output,
// and that of the reporter it starts, in one file; the test process is made a subreaper, so
// that the reporter, whose parent the client is, becomes the test's child when the client ends
// and its end can be waited for as well.
#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace ZEL::test {

struct ProcessEnd {
    bool ended = false;
    bool exited = false;  // false: ended by `signal`
    int code = 0;
    int signal = 0;
};

class StandInClient {
public:
    explicit StandInClient(const TempFolder& folder);
    // Kills whatever still runs.
    ~StandInClient();

    // Starts the client: "--mode <mode>", "--settings <folder>/settings", then `extra`.
    bool Start(const std::string& mode, const std::vector<std::string>& extra = {});
    // Starts the program with `arguments` after its name.
    bool StartWith(const std::vector<std::string>& arguments);
    // Starts a copy of the client (with the reporter it starts beside it), or another program
    // that starts the reporter, instead.
    void SetProgram(const std::string& program) { m_program = program; }
    // Changes the environment the program is started with (the test's own otherwise): each
    // "NAME=value" sets a variable, a bare "NAME" removes it.
    void SetEnvironment(std::vector<std::string> changes) { m_environmentChanges = std::move(changes); }
    // Waits up to a minute until the client has written its crash annotations (its start-up is
    // over).
    bool WaitUntilRunning();
    // Waits up to a minute until the program is traced (by the reporter it started): the
    // tracer's process id, 0 when that did not happen.
    uint32_t WaitUntilTraced();
    // Waits up to a minute until the program's main thread is blocked in the system call
    // `number` (SYS_poll, ...), as /proc tells.
    bool WaitUntilInSystemCall(long number) const;
    // Waits up to a minute for the client's end.
    ProcessEnd WaitForClient();
    // Waits up to a minute for the end of the reporter the client started (after the client's).
    ProcessEnd WaitForReporter();

    // Waits (up to a minute) until the reporter has shown the report page `page` ("choice",
    // "final", ...) `occurrence` times, then presses `button` on it through the window socket of
    // its dialog, as another program would; false when the page did not come or took no click.
    bool PressOnPage(const std::string& page, int button, int occurrence = 1);
    // The reporter's process id (from the client's output, or the reporter's own lines); 0
    // before it is known.
    pid_t ReporterPid() const;

    pid_t GetPid() const { return m_pid; }
    std::string GetOutput() const;
    // Waits (up to a minute) until a line of the output holds `text`.
    bool WaitForLine(const std::string& text) const;
    // How many lines of the output hold `text`.
    int CountLines(const std::string& text) const;
    // The text after `marker` on the first line of the output that holds it; empty when none does.
    std::string LineAfter(const std::string& marker) const;
    // The lines the client's reporter wrote into the reporter's log (which holds its debug lines
    // too), as CountLines and LineAfter read the output.
    std::string GetReporterLog() const;
    int CountLogLines(const std::string& text) const;
    std::string LogLineAfter(const std::string& marker) const;
    // The folder the client's "SettingsPath" names.
    std::string SettingsFolder() const { return m_folder / "settings"; }

private:
    static ProcessEnd WaitForEnd(pid_t pid);

    const TempFolder& m_folder;
    std::string m_program = ZEL_STAND_IN_CLIENT;
    std::vector<std::string> m_environmentChanges;
    pid_t m_pid = -1;
    pid_t m_reporter = -1;
    pid_t m_tracer = 0;  // the tracer WaitUntilTraced saw
};

}  // namespace ZEL::test
