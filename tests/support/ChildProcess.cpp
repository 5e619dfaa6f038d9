/*
 * Starts child processes for tests and waits for them, each wait being a poll against a
 * steady-clock deadline. RunProgram sends the child's standard output and error to unnamed
 * temporary files and reads them back after the child is reaped. RunProgramOnTerminal gives the
 * child a new pseudo-terminal and reads it until no process holds it. StartServerProcess connects
 * pipes and returns after the server's first line. WithVariables and Pointers build the
 * environment and argument arrays, whose strings must outlive the spawn; WaitUntilStopped only
 * looks at a child while WaitForExit reaps it, so the former may come before the latter for the
 * same child.
 */
#include "support/ChildProcess.h"

#include "support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace ZEL::test {

int WaitForExit(uint32_t pid, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int status = 0;
        // WNOHANG makes this a check rather than a wait; a child killed by signal 9 gives 128 + 9
        // = 137.
        if (::waitpid(static_cast<pid_t>(pid), &status, WNOHANG) == static_cast<pid_t>(pid))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // On timeout the child is killed and then reaped with a blocking wait, so no zombie is
        // left; -1 cannot be confused with a real result, which is never negative.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ::waitpid(static_cast<pid_t>(pid), &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool WaitUntilStopped(uint32_t pid, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        siginfo_t info{};
        // WNOWAIT: a child that ended stays to be reaped by WaitForExit.
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == static_cast<pid_t>(pid))
            return info.si_code == CLD_STOPPED;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

// Our environment with `environment` ("NAME=value") added, replacing variables of those names.
std::vector<std::string> WithVariables(const std::vector<std::string>& environment)
{
    // The added variables come first; each of ours is appended after them unless an added one has
    // the same name.
    std::vector<std::string> variables(environment);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text(*variable);
        // The name keeps its '=' so a mere prefix cannot match: for HOME=/a, an added HOME=/b
        // replaces it but HOMEDIR=/b does not.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : environment)
            replaced = replaced || added.compare(0, name.size(), name) == 0;
        if (!replaced)
            variables.push_back(text);
    }
    return variables;
}

// The texts as a null-terminated vector, for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    // The pointers point into texts, so texts must stay alive and unchanged until exec has used
    // them; data() on a non-const string is what yields char*.
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, double seconds)
{
    return RunProgram(arguments, seconds, {}, {});
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, double seconds,
                      const std::vector<std::string>& environment, const std::function<void(pid_t)>& whileRunning)
{
    ProgramRun run;
    // Unnamed files rather than pipes: a chatty program never blocks on a full pipe.
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    // With no files or no program, the run comes back with its defaults: exit code -1 and nothing
    // printed.
    if (!out || !err || arguments.empty()) {
        if (out)
            std::fclose(out);
        if (err)
            std::fclose(err);
        return run;
    }
    std::vector<std::string> argumentCopy = arguments;
    std::vector<char*> argv = Pointers(argumentCopy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
    std::vector<std::string> variables = WithVariables(environment);
    std::vector<char*> envp = Pointers(variables);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path, without a PATH lookup; if spawning fails, the exit code
    // stays -1 and the empty files are read anyway.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        if (whileRunning)
            whileRunning(pid);
        run.exitCode = WaitForExit(static_cast<uint32_t>(pid), seconds);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The files are read only after the child was reaped or killed, so everything it wrote is
    // already in them.
    run.out = ReadStream(out);
    run.err = ReadStream(err);
    std::fclose(out);
    std::fclose(err);
    return run;
}

ProgramRun RunProgramOnTerminal(const std::vector<std::string>& arguments, double seconds,
                                const std::vector<std::string>& environment)
{
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (terminal < 0 || arguments.empty() || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0 ||
        ::ptsname_r(terminal, name, sizeof name) != 0) {
        if (terminal >= 0)
            ::close(terminal);
        return run;
    }
    const int side = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (side < 0) {
        ::close(terminal);
        return run;
    }
    // The bytes as the program wrote them: no "\r" added before each "\n".
    termios settings{};
    if (::tcgetattr(side, &settings) == 0) {
        settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        ::tcsetattr(side, TCSANOW, &settings);
    }
    std::vector<std::string> argumentCopy = arguments;
    std::vector<char*> argv = Pointers(argumentCopy);
    std::vector<std::string> variables = WithVariables(environment);
    std::vector<char*> envp = Pointers(variables);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_adddup2(&actions, side, stream);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // Our copy of the terminal's other side is closed right after the spawn; otherwise reading
    // would never see EIO, because we would still hold it open.
    posix_spawn_file_actions_destroy(&actions);
    ::close(side);
    if (started == 0) {
        // Reading fails with EIO once no process has the terminal open any more.
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{terminal, POLLIN, 0};
            // When poll times out or no time is left, reading ends at the shared deadline, and the
            // same deadline then bounds the wait below.
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) == 0)
                break;
            char buffer[4096];
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got > 0)
                run.out.append(buffer, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        const double remaining = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // The remaining time is clamped at zero, so after a full timeout WaitForExit checks once
        // and then kills the child.
        run.exitCode = WaitForExit(static_cast<uint32_t>(pid), remaining > 0 ? remaining : 0);
    }
    ::close(terminal);
    return run;
}

bool StartServerProcess(const std::vector<std::string>& arguments, ServerProcess& server)
{
    int in[2], out[2];
    // Both pipes are close-on-exec, so the child keeps only the ends duplicated onto its standard
    // streams and inherits none of the others.
    if (arguments.empty() || pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&server.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends for two reasons: reading the server's output then sees end
    // of file if the server exits before printing, and the server sees its input close once input
    // is closed.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        server.pid = -1;
        close(in[1]);
        close(out[0]);
        return false;
    }
    server.input = in[1];
    server.firstLine.clear();
    char c;
    ssize_t n;
    // Reading one byte at a time consumes nothing after the newline; EINTR is retried, and end of
    // file or an error leaves firstLine as far as it got.
    while ((n = read(out[0], &c, 1)) == 1 || (n < 0 && errno == EINTR))
        if (n == 1) {
            if (c == '\n')
                break;
            server.firstLine.push_back(c);
        }
    close(out[0]);
    return true;
}

void StopServerProcess(ServerProcess& server)
{
    // Input is closed before SIGTERM is sent; resetting both fields to -1 makes a second call do
    // nothing.
    if (server.input >= 0) {
        close(server.input);
        server.input = -1;
    }
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        int status = 0;
        while (waitpid(server.pid, &status, 0) < 0 && errno == EINTR) {
        }
        server.pid = -1;
    }
}

}  // namespace ZEL::test
