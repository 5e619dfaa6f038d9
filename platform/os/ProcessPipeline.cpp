/*
 * Runs a chain of commands, each reading the output of the one before, and hands the last output
 * to the caller as m_output. The first command reads /dev/null. Start fills m_pids and m_output
 * and refuses to run while either is still set. Wait, which the destructor also calls, closes the
 * output and reaps every child.
 */
#include "os/ProcessPipeline.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

extern char** environ;

namespace ZEL::os {

namespace {

// The input and output descriptors become the child's stdin and stdout, and stderr stays ours.
// posix_spawnp looks up argv[0] through PATH.
bool SpawnOne(const ProcessPipeline::Command& command, int input, int output, pid_t& pid)
{
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    bool ok = posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO) == 0 &&
              posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0;
    // Every descriptor of ours is close-on-exec, so only 0, 1 and 2 reach the program.
    int rc = ok ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0;
}

}  // namespace

ProcessPipeline::~ProcessPipeline()
{
    Wait();
}

bool ProcessPipeline::Start(const std::vector<Command>& commands)
{
    if (!m_pids.empty() || m_output != nullptr || commands.empty())
        return false;
    for (const Command& command : commands)
        if (command.empty())
            return false;

    // For example, {{"ls"},{"sort"}}: ls reads /dev/null and writes pipe A, sort reads A and
    // writes pipe B, and m_output reads B.
    int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return false;
    bool ok = true;
    for (size_t i = 0; i < commands.size() && ok; ++i) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            ok = false;
            break;
        }
        pid_t pid = -1;
        ok = SpawnOne(commands[i], input, pipeFds[1], pid);
        if (ok)
            m_pids.push_back(pid);
        ::close(input);
        ::close(pipeFds[1]);
        input = pipeFds[0];
    }
    if (ok) {
        m_output = ::fdopen(input, "r");
        if (m_output == nullptr) {
            ::close(input);
            ok = false;
        }
    } else {
        ::close(input);
    }
    // Reaps the commands already started when a later step failed.
    if (!ok)
        Wait();
    return ok;
}

bool ProcessPipeline::Wait(std::vector<int>* exitCodes)
{
    // Closing the read end first lets a child blocked on a full pipe fail its write instead of
    // waiting forever, which would hang waitpid.
    if (m_output != nullptr) {
        ::fclose(m_output);
        m_output = nullptr;
    }
    bool ok = !m_pids.empty();
    if (exitCodes)
        exitCodes->clear();
    for (pid_t pid : m_pids) {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        // A wait failure or an end by signal gives -1. Any code other than 0, or an empty
        // pipeline, makes Wait return false.
        int code = (r == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        if (code != 0)
            ok = false;
        if (exitCodes)
            exitCodes->push_back(code);
    }
    m_pids.clear();
    return ok;
}

}  // namespace ZEL::os
