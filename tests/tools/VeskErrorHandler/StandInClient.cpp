#include "StandInClient.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "VeskErrorHandler/core/ReporterLogger.h"
#include "VeskErrorHandler/ui/ReportWindowMessages.h"
#include "ipc/DebugSectionFormat.h"
#include "os/OwnedHandle.h"
#include "os/Process.h"
#include "os/ProcessStatus.h"
#include "os/SharedMemory.h"
#include "os/Wait.h"
#include "os/WindowMessage.h"

// The test's own environment, copied into the child's before SetEnvironment's changes are applied.
extern char** environ;

namespace ZEL::test {
namespace {

// At most one per line, wherever `wanted` sits on it: "a b a\nb" with "a" counts 1.
int CountLinesIn(const std::string& text, const std::string& wanted)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.find(wanted) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Only the first line holding `marker` counts; a marker at the end of its line also yields an
// empty string.
std::string LineAfterIn(const std::string& text, const std::string& marker)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(marker);
        if (at != std::string::npos) {
            return line.substr(at + marker.size());
        }
    }
    return std::string();
}

}  // namespace

// The subreaper flag must be set before Start, or an orphaned reporter would go to another
// ancestor and could not be waited for here.
StandInClient::StandInClient(const TempFolder& folder) : m_folder(folder)
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    std::filesystem::create_directories(SettingsFolder());
}

StandInClient::~StandInClient()
{
    // Kill then reap, so no zombie outlives the test; ids reset to -1 by a finished wait are
    // skipped.
    for (pid_t pid : {m_pid, m_reporter}) {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

bool StandInClient::Start(const std::string& mode, const std::vector<std::string>& extra)
{
    // Start("hang", {"--resource-id", "102"}) gives "--mode hang --settings <folder>/settings
    // --resource-id 102".
    std::vector<std::string> arguments = {"--mode", mode, "--settings", SettingsFolder()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return StartWith(arguments);
}

bool StandInClient::StartWith(const std::vector<std::string>& programArguments)
{
    std::vector<std::string> arguments = {m_program};
    arguments.insert(arguments.end(), programArguments.begin(), programArguments.end());
    // The pointers point into `arguments`, which must stay alive and unchanged until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const std::string output = m_folder / "output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Appending lets the client, the reporter that inherits these descriptors, and later runs
    // share one file; fd 2 then becomes a copy of fd 1.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    // All entries of the name are removed first, then the change is added back only if text
    // follows the name: "FOO=1" (5 > 3) sets it, "FOO" (3) only removes it, and "FOO=" sets it
    // empty.
    for (const std::string& change : m_environmentChanges) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(variables, [&](const std::string& variable) { return variable.rfind(name + "=", 0) == 0; });
        if (change.size() > name.size()) {
            variables.push_back(change);
        }
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno; -1 keeps the destructor from
    // killing a pid that was never ours.
    const int error = ::posix_spawn(&m_pid, m_program.c_str(), &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        m_pid = -1;
    }
    return error == 0;
}

bool StandInClient::WaitUntilRunning()
{
    // The section's name comes from the client's pid; it is reopened every millisecond because it
    // may not exist yet at first.
    char name[DebugSectionFormat::kNameCapacity];
    DebugSectionFormat::SectionName(static_cast<uint32_t>(m_pid), name);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        size_t size = 0;
        const os::OwnedHandle section(os::OpenNamedSharedMemory(name, true, size));
        const void* view = os::MapNamedSharedMemory(section.get(), size, true);
        zel::vector<DebugSectionEntry> entries;
        if (view != nullptr) {
            DebugSectionFormat::ReadEntries(view, size, entries);
        }
        os::UnmapSharedMemory(const_cast<void*>(view), size);
        for (const DebugSectionEntry& entry : entries) {
            if (entry.key.view() == std::u16string_view(u"CommandLine")) {
                return true;  // the client writes it last
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The tracer seen is stored because ReporterPid prefers it to the reporter's own log lines.
uint32_t StandInClient::WaitUntilTraced()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    uint32_t tracer = 0;
    while (tracer == 0 && std::chrono::steady_clock::now() < end) {
        os::GetTracerProcessId(static_cast<uint32_t>(m_pid), tracer);
        if (tracer == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_tracer = static_cast<pid_t>(tracer);
    return tracer;
}

bool StandInClient::WaitUntilInSystemCall(long number) const
{
    // The first number of the file is the system call the thread is blocked in.
    const std::string file = "/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/syscall";
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (TempFolder::Read(file).rfind(std::to_string(number) + " ", 0) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Returns ended false when the process cannot be opened, does not end within 60 s, or is not
// reaped. The handle is closed in the inner scope before waitpid reaps the process.
ProcessEnd StandInClient::WaitForEnd(pid_t pid)
{
    ProcessEnd end;
    int ready = os::kWaitTimeout;
    {
        const os::OwnedHandle owner(os::OpenProcess(static_cast<uint32_t>(pid)));
        if (!owner) {
            return end;
        }
        const os::Handle process = owner.get();
        ready = os::WaitForAny(&process, 1, 60.0f);
    }
    int status = 0;
    if (ready != 0 || ::waitpid(pid, &status, 0) != pid) {
        return end;
    }
    end.ended = true;
    end.exited = WIFEXITED(status);
    // code is set only for a normal exit and signal only for a signal, so the other one stays 0.
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

ProcessEnd StandInClient::WaitForClient()
{
    const ProcessEnd end = WaitForEnd(m_pid);
    if (end.ended) {
        // Cleared so that the destructor does not kill a pid that the system may reuse.
        m_pid = -1;
    }
    return end;
}

ProcessEnd StandInClient::WaitForReporter()
{
    // Read from the output now; 0 means the reporter is not known yet, and the result then has
    // ended false.
    m_reporter = ReporterPid();
    if (m_reporter <= 0) {
        return ProcessEnd();
    }
    const ProcessEnd end = WaitForEnd(m_reporter);
    if (end.ended) {
        m_reporter = -1;
    }
    return end;
}

std::string StandInClient::GetOutput() const
{
    return TempFolder::Read(m_folder / "output");
}

pid_t StandInClient::ReporterPid() const
{
    // "stand-in <pid>: reporter <reporter pid>", else the reporter's own "veskerrorhandler <pid> "
    // lines (a program that does not tell).
    std::istringstream lines(GetOutput());
    pid_t logged = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(": reporter ");
        if (line.rfind("stand-in ", 0) == 0 && at != std::string::npos) {
            return static_cast<pid_t>(std::stol(line.substr(at + 11)));
        }
        if (logged == 0 && line.rfind("veskerrorhandler ", 0) == 0) {
            logged = static_cast<pid_t>(std::atol(line.c_str() + 17));
        }
    }
    return m_tracer > 0 ? m_tracer : logged;
}

bool StandInClient::PressOnPage(const std::string& page, int button, int occurrence)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        const pid_t reporter = ReporterPid();
        // The reporter's id and the page count are read again every 20 ms, so a reporter that
        // appears late is still found.
        if (reporter > 0 && CountLines("INF report page " + page) >= occurrence) {
            for (uint64_t window : os::ListWindows()) {
                int64_t answer = 0;
                // A window belongs to the reporter when the upper 32 bits of its id equal the pid.
                // Windows are tried in turn until one accepts the message (result 0) and answers
                // 1.
                if ((window >> 32) == static_cast<uint64_t>(reporter) &&
                    os::SendWindowMessage(window, TDM_CLICK_BUTTON, static_cast<uint64_t>(button), 0, 10, answer) ==
                        0 &&
                    answer == 1) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string StandInClient::LineAfter(const std::string& marker) const
{
    return LineAfterIn(GetOutput(), marker);
}

bool StandInClient::WaitForLine(const std::string& text) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The line is checked before the deadline is tested, so one that is already there returns true
    // at once.
    while (CountLines(text) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string StandInClient::GetReporterLog() const
{
    const pid_t reporter = ReporterPid();
    if (reporter <= 0) {
        return std::string();
    }
    // The trailing space keeps pid 12 from matching the lines of pid 123 in the shared log.
    const std::string mark = "veskerrorhandler " + std::to_string(reporter) + " ";
    std::istringstream lines(TempFolder::Read(ReporterLogger::DefaultLogPath()));
    std::string own;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(mark) != std::string::npos) {
            own += line + "\n";
        }
    }
    return own;
}

int StandInClient::CountLogLines(const std::string& text) const
{
    // Like CountLines, but only over this reporter's lines of the log.
    return CountLinesIn(GetReporterLog(), text);
}

std::string StandInClient::LogLineAfter(const std::string& marker) const
{
    // Like LineAfter, but only over this reporter's lines of the log.
    return LineAfterIn(GetReporterLog(), marker);
}

int StandInClient::CountLines(const std::string& text) const
{
    // The output file is read again on every call, so the count includes lines written since the
    // last one.
    return CountLinesIn(GetOutput(), text);
}

}  // namespace ZEL::test
