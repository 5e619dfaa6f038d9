/*
 * Wraps Linux process facilities. Process handles are pidfds from pidfd_open, and
 * GetProcessExitCode, AskProcessToEnd and TerminateProcess take them. Liveness, executable path,
 * command line and the process list come from reading /proc. Every start function fills a
 * SpawnOptions and hands it to one Spawn routine, which turns the options into posix_spawn file
 * actions and attributes.
 */
#include "os/Process.h"

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef P_PIDFD
#define P_PIDFD 3  // waitid on a pidfd (Linux 5.4); older C library headers lack the name
#endif

#include "os/ProcFolder.h"

// The environment handed unchanged to every program started here.
extern char** environ;

namespace ZEL::os {

uint32_t GetCurrentProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

Handle OpenProcess(uint32_t pid)
{
    // An id above 0x7fffffff would turn negative once cast to pid_t, so it is refused before the
    // call.
    if (pid == 0 || pid > 0x7fffffffu) {
        return kNullHandle;
    }
    // pidfds are close-on-exec from birth.
    long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    return fd < 0 ? kNullHandle : static_cast<Handle>(fd);
}

bool IsProcessRunning(uint32_t pid)
{
    if (pid == 0 || pid > 0x7fffffffu) {
        return false;
    }
    // Signal 0 sends nothing and only checks. EPERM means the process exists but belongs to
    // someone we may not signal, so it still counts as present.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) {
        return false;  // ESRCH: no such process
    }
    // "<pid> (<name>) <state> ...": the name may hold blanks and parentheses, the state follows
    // the last ')'.
    char path[48];
    std::snprintf(path, sizeof(path), "/proc/%u/stat", pid);
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line)) {
        return true;  // it exists; its state cannot be read
    }
    const size_t close = line.rfind(')');
    // There is no room for the ") X" that should follow the name, so the state is unknown and the
    // process is taken as running.
    if (close == std::string::npos || close + 2 >= line.size()) {
        return true;
    }
    // For example, in "12 (a) b) Z 1" the last ')' is the one after b, and two characters on
    // stands the state 'Z'.
    if (line[close + 2] == 'Z') {
        return false;
    }
    // A process on its way out has begun to give up what it held (its executable first) before it
    // becomes a zombie: the kernel's PF_EXITING among the flags, the 7th field after the name.
    constexpr unsigned long kExiting = 0x4;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // The fields read from the state onward are state, ppid, pgrp, session, tty_nr, tpgid and
    // flags, so after seven reads `field` holds the flags.
    for (int i = 0; i < 7 && fields >> field;) {
        ++i;
    }
    // For example, flags 0x404 (1028) contain the 0x4 bit, so the process counts as gone; flags
    // 0x400100 do not.
    return field.empty() || (std::strtoul(field.c_str(), nullptr, 10) & kExiting) == 0;
}

bool GetProcessExecutablePath(uint32_t pid, std::string& path)
{
    path.clear();
    char link[48];
    if (pid == 0) {
        return false;
    }
    std::snprintf(link, sizeof(link), "/proc/%u/exe", pid);
    // readlink never adds a terminator and silently fills the whole buffer when the target is
    // longer. A length equal to the size may therefore be cut off, so the buffer doubles (4096,
    // 8192, ...) and the read is tried again.
    std::string buffer(4096, '\0');
    for (;;) {
        ssize_t length = ::readlink(link, buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    static constexpr std::string_view kDeleted = " (deleted)";
    // For example, "/opt/g/bin (deleted)" becomes "/opt/g/bin".
    if (buffer.size() > kDeleted.size() && buffer.ends_with(kDeleted)) {
        buffer.resize(buffer.size() - kDeleted.size());
    }
    path = std::move(buffer);
    return !path.empty();
}

std::string GetOwnExecutablePath()
{
    std::string path;
    // The result is ignored: on failure the path has been cleared, so the caller gets an empty
    // string.
    GetProcessExecutablePath(GetCurrentProcessId(), path);
    return path;
}

std::vector<std::string> GetOwnCommandLine()
{
    std::vector<std::string> arguments;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    // The file holds each argument followed by a NUL byte.
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t start = 0;
    // For example, "a\0\0b\0" gives "a", "" and "b". Stepping past each NUL means the final
    // terminator adds no empty entry.
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        arguments.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return arguments;
}

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, uint32_t& pid, int* error)
{
    // An empty folder means the child keeps our current folder.
    return StartProcessInFolder(program, arguments, std::string(), pid, error);
}

namespace {

// Everything the start functions differ in; Spawn turns each field into a file action or a spawn
// attribute.
struct SpawnOptions {
    std::string folder;             // empty: ours
    std::vector<Handle> inherited;  // kept at their own numbers
    bool defaultSignals = false;    // no signal blocked, every signal at its default
    bool newSession = false;        // setsid
    bool closeOthers = false;       // descriptors we were given open across exec are closed too
    bool noConsole = false;         // a standard stream of ours that is a terminal is /dev/null there
};

// Returns true with the child's id in `pid`. On failure it returns false with the error number in
// errno and in *error, and `pid` stays 0.
bool Spawn(const std::string& program, const std::vector<std::string>& arguments, const SpawnOptions& options,
           uint32_t& pid, int* error)
{
    pid = 0;
    if (error != nullptr) {
        *error = 0;
    }
    // The pointers point into `arguments` and are used only during this call. posix_spawn's
    // signature wants char*, but the strings are not written.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // Without arguments, the program path itself becomes argv[0].
    if (argv.empty()) {
        argv.push_back(const_cast<char*>(program.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    // A descriptor duplicated onto its own number keeps its close-on-exec flag, so each one is
    // copied first and the copy is put back onto the number in the child, without the flag.
    std::vector<int> copies;
    // Holds the error number of the first failed step. Each later step is skipped once it is set.
    int result = 0;
    for (Handle handle : options.inherited) {
        // The copy is close-on-exec itself, so it never reaches the program under its own number.
        // The parent closes it after the spawn.
        const int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            result = errno;
            break;
        }
        copies.push_back(copy);
        ::posix_spawn_file_actions_adddup2(&actions, copy, handle);
    }
    // Descriptors that this process inherited without close-on-exec (from whoever started it)
    // would otherwise pass on as well.
    if (options.closeOthers && result == 0) {
        // When the listing fails, `open` stays empty and no extra closes are added.
        std::vector<uint32_t> open;
        ListNumberedEntries("/proc/self/fd", open);
        for (uint32_t fd : open) {
            const int number = static_cast<int>(fd);
            const int flags = ::fcntl(number, F_GETFD);
            // The standard streams are kept. flags < 0 skips numbers that are no longer open, such
            // as the listing's own directory descriptor. Inherited numbers are skipped because a
            // close queued after their dup2 would undo it.
            if (number > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0 &&
                std::find(options.inherited.begin(), options.inherited.end(), number) == options.inherited.end()) {
                ::posix_spawn_file_actions_addclose(&actions, number);
            }
        }
    }
    if (options.noConsole && result == 0) {
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            // Only a terminal is replaced; a file or pipe on that stream passes on unchanged.
            if (::isatty(stream) == 1) {
                ::posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
            }
        }
    }
    // The child changes folder before it runs the program: a folder it cannot enter fails the
    // start with that error, as the program's own would.
    if (!options.folder.empty()) {
        ::posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    }
    // The flags are set even when zero, so the attributes hold a defined flag set.
    short flags = 0;
    sigset_t none;
    sigset_t all;
    // The child gets an empty signal mask and every signal set back to its default action,
    // whatever our own mask is.
    if (options.defaultSignals) {
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    }
    if (options.newSession) {
        flags |= POSIX_SPAWN_SETSID;
    }
    ::posix_spawnattr_setflags(&attributes, flags);
    pid_t child = 0;
    // The spawn runs only when every preparation step succeeded.
    if (result == 0) {
        result = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    }
    // The child already holds its own duplicates, so the parent's copies go whether or not the
    // spawn worked.
    for (int copy : copies) {
        ::close(copy);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        // posix_spawn returns its error number instead of setting errno, so it is copied there for
        // callers that read errno.
        errno = result;
        if (error != nullptr) {
            *error = result;
        }
        return false;
    }
    pid = static_cast<uint32_t>(child);
    return true;
}

}  // namespace

bool StartProcessInFolder(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, uint32_t& pid, int* error)
{
    SpawnOptions options;
    options.folder = folder;
    return Spawn(program, arguments, options, pid, error);
}

bool StartProcessWithoutConsole(const std::string& program, const std::vector<std::string>& arguments, uint32_t& pid)
{
    SpawnOptions options;
    options.noConsole = true;
    return Spawn(program, arguments, options, pid, nullptr);
}

bool StartProcessInheriting(const std::string& program, const std::vector<std::string>& arguments,
                            const std::vector<Handle>& inherited, uint32_t& pid)
{
    SpawnOptions options;
    options.inherited = inherited;
    options.defaultSignals = true;
    return Spawn(program, arguments, options, pid, nullptr);
}

bool StartDetachedProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& folder, const std::vector<Handle>& inherited, uint32_t& pid, int* error)
{
    SpawnOptions options;
    options.folder = folder;
    options.inherited = inherited;
    options.defaultSignals = true;
    options.newSession = true;
    options.closeOthers = true;
    return Spawn(program, arguments, options, pid, error);
}

// Ids come in the order readdir gives them, not sorted. Reading stops once `limit` ids are
// collected, so the list may be partial.
bool ListProcessIds(std::vector<uint32_t>& ids, size_t limit)
{
    ids.clear();
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr) {
        return false;
    }
    while (ids.size() < limit) {
        const struct dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            break;
        }
        char* end = nullptr;
        unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        // A first character of 1 to 9 rejects names such as "self", "0", signs and blanks. The end
        // check rejects names with text after the digits.
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9' && *end == '\0' && pid <= 0x7fffffffu) {
            ids.push_back(static_cast<uint32_t>(pid));
        }
    }
    ::closedir(folder);
    return true;
}

int CheckExecutable(const std::string& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link is judged by the file it points to.
    if (::stat(path.c_str(), &status) != 0) {
        return errno;
    }
    // A directory can carry execute permission, but it cannot be run, so it gets EACCES as a start
    // would.
    if (!S_ISREG(status.st_mode)) {
        return EACCES;
    }
    // access checks against the real user and group ids.
    return ::access(path.c_str(), X_OK) == 0 ? 0 : errno;
}

bool ShellOpen(const std::string& path, uint32_t& pid)
{
    pid = 0;
    const char* program = "xdg-open";
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawnp looks up "xdg-open" through PATH. With no file actions or attributes, the child
    // gets every descriptor of ours that is not close-on-exec, and it gets our signal mask.
    const int result = ::posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
    if (result != 0) {
        errno = result;
        return false;
    }
    pid = static_cast<uint32_t>(child);
    return true;
}

bool GetProcessExitCode(Handle process, int& code)
{
    siginfo_t info{};
    int result;
    do {
        // With WNOHANG, waitid returns 0 and leaves si_pid at 0 while the child still runs.
        // Without WNOWAIT, a successful call reaps the child. The call is retried when a signal
        // interrupts it.
        result = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(process), &info, WEXITED | WNOHANG);
    } while (result != 0 && errno == EINTR);
    if (result != 0 || info.si_pid == 0) {
        return false;
    }
    // For example, a child that called exit(3) gives 3, and one killed by SIGKILL gives -1.
    code = info.si_code == CLD_EXITED ? info.si_status : -1;
    return true;
}

bool AllowTracer(uint32_t pid)
{
    if (::prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0) == 0) {
        return true;
    }
    return errno == EINVAL;  // no Yama: any same-user tracer may attach already
}

bool AskProcessToEnd(Handle process)
{
    // The pidfd names the exact process it was opened for, so the signal cannot reach a later
    // process that took the same id.
    return ::syscall(SYS_pidfd_send_signal, process, SIGTERM, nullptr, 0) == 0;
}

bool TerminateProcess(Handle process)
{
    return ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0) == 0;
}

}  // namespace ZEL::os
