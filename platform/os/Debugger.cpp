/*
 * Follows traced threads through ptrace and a signalfd. The constructor opens a nonblocking
 * signalfd for SIGCHLD, SIGTERM and SIGINT, which BlockEventSignals must already have blocked so
 * that they queue there. Attach and clone reports add thread ids to m_threads, and exits and
 * Detach remove them. Wait drains the signalfd, recording a quit on SIGTERM or SIGINT, asks each
 * traced thread in turn with a non-blocking waitpid, and otherwise sleeps in poll on the signalfd
 * until the next signal or the deadline. Each failing call stores errno in m_lastError through
 * Fail.
 */
#include "os/Debugger.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <elf.h>
#include <poll.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/signalfd.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/ProcFolder.h"
#include "os/ProcessStatus.h"

namespace ZEL::os {
namespace {

// The same set is blocked by BlockEventSignals and read by the signalfd; a signal left unblocked
// would be delivered normally instead of queueing on the descriptor.
sigset_t EventSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// The signals that put a process in group-stop; a PTRACE_EVENT_STOP carrying one of them is a
// group-stop, and any other is an interrupt stop.
bool IsStopSignal(int signal)
{
    return signal == SIGSTOP || signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

}  // namespace

bool Debugger::BlockEventSignals()
{
    const sigset_t set = EventSignals();
    return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

bool Debugger::ListThreads(uint32_t pid, std::vector<uint32_t>& threads)
{
    threads.clear();
    // Only ids in the positive pid_t range are kept, since 0 and larger values cannot name a
    // thread in the calls that take pid_t.
    if (pid == 0 || !ListNumberedEntries("/proc/" + std::to_string(pid) + "/task", threads)) {
        return false;
    }
    threads.erase(
        std::remove_if(threads.begin(), threads.end(), [](uint32_t id) { return id == 0 || id > 0x7fffffffu; }),
        threads.end());
    return !threads.empty();
}

bool Debugger::KillProcess(uint32_t pid)
{
    // The checks keep kill from receiving 0 or a negative pid, either of which would signal a
    // process group instead of one process.
    return pid != 0 && pid <= 0x7fffffffu && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

Debugger::Debugger()
{
    const sigset_t set = EventSignals();
    // Nonblocking, so ReadSignals can drain it and stop at EAGAIN.
    m_signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_signals < 0) {
        m_lastError = errno;
    }
}

Debugger::~Debugger()
{
    if (m_signals >= 0) {
        ::close(m_signals);
    }
}

bool Debugger::Fail()
{
    m_lastError = errno;
    return false;
}

bool Debugger::Attach(uint32_t threadId)
{
    // Ids of 0 or beyond the pid_t range fail with ESRCH, the same error as a thread that does not
    // exist.
    if (threadId == 0 || threadId > 0x7fffffffu) {
        errno = ESRCH;
        return Fail();
    }
    // No PTRACE_O_EXITKILL: the target must outlive the debugger.
    if (::ptrace(PTRACE_SEIZE, static_cast<pid_t>(threadId), nullptr,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(PTRACE_O_TRACECLONE))) != 0) {
        // A thread started by a thread seized earlier is traced already, by us; its report of
        // that may still be waiting.
        uint32_t tracer = 0;
        // EPERM from a thread this process already traces still counts as attached; any other
        // error, or a different tracer, fails.
        if (errno != EPERM || !GetTracerProcessId(threadId, tracer) || tracer != static_cast<uint32_t>(::getpid())) {
            return Fail();
        }
    }
    // Added only once, since a clone report may already have put the thread in the list.
    if (std::find(m_threads.begin(), m_threads.end(), threadId) == m_threads.end()) {
        m_threads.push_back(threadId);
    }
    return true;
}

void Debugger::Forget(uint32_t threadId)
{
    m_threads.erase(std::remove(m_threads.begin(), m_threads.end(), threadId), m_threads.end());
}

bool Debugger::ReadSignals()
{
    signalfd_siginfo info;
    for (;;) {
        const ssize_t got = ::read(m_signals, &info, sizeof(info));
        if (got == static_cast<ssize_t>(sizeof(info))) {
            // A quit request stays set for the life of the object; SIGCHLD needs no record,
            // because the threads are polled anyway.
            if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
                m_quit = true;
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // True only when the descriptor is drained (EAGAIN). End of file, a short read or any
        // other error counts as a failure for Wait.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool Debugger::PollThreads(DebugEvent& event)
{
    // Round robin, so that a thread that stops all the time (a timer signal) cannot hide the
    // others' events.
    const size_t count = m_threads.size();
    for (size_t i = 0; i < count; ++i) {
        // With three threads and m_nextPoll 2, the order is 2, 0, 1. The modulo keeps m_nextPoll
        // in range after Forget shrinks the list, and an empty list skips the loop.
        const size_t index = (m_nextPoll + i) % count;
        const uint32_t thread = m_threads[index];
        int status = 0;
        const pid_t got = ::waitpid(static_cast<pid_t>(thread), &status, WNOHANG | __WALL);
        if (got == 0 || (got < 0 && errno == EINTR)) {
            continue;
        }
        // The next call starts after the thread that reported, so this thread is asked last next
        // time.
        m_nextPoll = index + 1;
        event = DebugEvent();
        event.threadId = thread;
        if (got < 0) {
            // Not waitable any more (ECHILD): the thread is gone without a report.
            event.kind = DebugEvent::Kind::kExited;
            Forget(thread);
            return true;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            event.kind = DebugEvent::Kind::kExited;
            event.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
            event.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            // The loop is left right after Forget, so the shrunken list is never indexed again in
            // this call.
            Forget(thread);
            return true;
        }
        if (!WIFSTOPPED(status)) {
            continue;
        }
        event.signal = WSTOPSIG(status);
        // waitpid puts the ptrace event number in bits 16 and up (status >> 8 is SIGTRAP | event
        // << 8); 0 means a plain signal-delivery stop.
        const int ptraceEvent = status >> 16;
        if (ptraceEvent == PTRACE_EVENT_CLONE) {
            unsigned long newThread = 0;
            event.kind = DebugEvent::Kind::kOther;
            // PTRACE_O_TRACECLONE has already seized the new thread; its id is added so that later
            // polls wait for it too. A failed query leaves the event as kOther.
            if (::ptrace(PTRACE_GETEVENTMSG, static_cast<pid_t>(thread), nullptr, &newThread) == 0 && newThread != 0) {
                event.kind = DebugEvent::Kind::kThreadCreated;
                event.newThreadId = static_cast<uint32_t>(newThread);
                if (std::find(m_threads.begin(), m_threads.end(), event.newThreadId) == m_threads.end()) {
                    m_threads.push_back(event.newThreadId);
                }
            }
            // The SIGTRAP of an event stop is the kernel's report, so the event carries 0, and a
            // caller that continues with event.signal delivers nothing.
            event.signal = 0;
        } else if (ptraceEvent == PTRACE_EVENT_STOP) {
            event.kind = IsStopSignal(event.signal) ? DebugEvent::Kind::kGroupStop : DebugEvent::Kind::kStop;
        } else if (ptraceEvent != 0) {
            event.kind = DebugEvent::Kind::kOther;
            event.signal = 0;
        } else {
            event.kind = DebugEvent::Kind::kSignal;
            siginfo_t info{};
            // If the siginfo query fails, the event keeps only the signal number, with the other
            // fields at 0.
            if (::ptrace(PTRACE_GETSIGINFO, static_cast<pid_t>(thread), nullptr, &info) == 0) {
                event.signalCode = info.si_code;
                event.senderProcessId = static_cast<uint32_t>(info.si_pid);
                event.signalValue = info.si_value.sival_int;
                event.faultAddress = reinterpret_cast<uintptr_t>(info.si_addr);
                // Fault signals carry an address and the others carry a sender, so whichever field
                // does not apply is zeroed.
                if (event.signal == SIGSEGV || event.signal == SIGBUS || event.signal == SIGILL ||
                    event.signal == SIGFPE) {
                    event.senderProcessId = 0;  // the union holds the address instead
                } else {
                    event.faultAddress = 0;
                }
            }
        }
        return true;
    }
    return false;
}

Debugger::WaitResult Debugger::Wait(DebugEvent& event, int milliseconds, bool untilEvent)
{
    if (m_signals < 0) {
        return WaitResult::kFailed;
    }
    using Clock = std::chrono::steady_clock;
    // A negative wait counts as 0: one pass over signals and threads, then kTimeout.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    for (;;) {
        // The signals first: SIGCHLD only says that some thread changed, the threads are asked
        // afterwards, so no change between the two is missed.
        if (!ReadSignals()) {
            Fail();
            return WaitResult::kFailed;
        }
        if (PollThreads(event)) {
            return WaitResult::kEvent;
        }
        // A waiting event is returned before a quit, so no report is lost to a quit request.
        if (m_quit && !untilEvent) {
            return WaitResult::kQuit;
        }
        // Rounded up, so a remaining 0.4 ms polls for 1 ms instead of spinning with a zero
        // timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return WaitResult::kTimeout;
        }
        pollfd fd{m_signals, POLLIN, 0};
        // Readiness and EINTR just restart the loop; the signalfd is drained at its top.
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            Fail();
            return WaitResult::kFailed;
        }
    }
}

bool Debugger::Continue(uint32_t threadId, int signal)
{
    // The signal goes in ptrace's data argument; 0 resumes the thread without delivering one.
    if (::ptrace(PTRACE_CONT, static_cast<pid_t>(threadId), nullptr,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(signal))) != 0) {
        return Fail();
    }
    return true;
}

bool Debugger::Detach(uint32_t threadId, int signal)
{
    if (::ptrace(PTRACE_DETACH, static_cast<pid_t>(threadId), nullptr,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(signal))) != 0) {
        return Fail();
    }
    // Forgotten only when the detach succeeded; after a failed detach the thread stays in the
    // list.
    Forget(threadId);
    return true;
}

bool Debugger::Listen(uint32_t threadId)
{
    if (::ptrace(PTRACE_LISTEN, static_cast<pid_t>(threadId), nullptr, nullptr) != 0) {
        return Fail();
    }
    return true;
}

bool Debugger::Interrupt(uint32_t threadId)
{
    if (::ptrace(PTRACE_INTERRUPT, static_cast<pid_t>(threadId), nullptr, nullptr) != 0) {
        return Fail();
    }
    return true;
}

bool Debugger::GetRegisters(uint32_t threadId, ThreadRegisters& registers)
{
    user_regs_struct regs{};
    iovec vector{&regs, sizeof(regs)};
    // NT_PRSTATUS is the general-register set, filled in user_regs_struct's layout.
    if (::ptrace(PTRACE_GETREGSET, static_cast<pid_t>(threadId), reinterpret_cast<void*>(NT_PRSTATUS), &vector) != 0) {
        return Fail();
    }
#if defined(__x86_64__)
    registers.instructionPointer = regs.rip;
    registers.stackPointer = regs.rsp;
    registers.framePointer = regs.rbp;
#elif defined(__aarch64__)
    registers.instructionPointer = regs.pc;
    registers.stackPointer = regs.sp;
    // x29 is the frame pointer in the AArch64 calling convention.
    registers.framePointer = regs.regs[29];
#else
#error "ThreadRegisters: unsupported processor"
#endif
    return true;
}

bool Debugger::GetThreadContext(uint32_t threadId, ThreadContext& context)
{
#if defined(__x86_64__)
    // The asserts tie ThreadContext's layout to the kernel's structures: 27 general registers and
    // a 512-byte FXSAVE area.
    static_assert(sizeof(user_regs_struct) == 27 * sizeof(uint64_t), "the kernel's general registers");
    static_assert(sizeof(user_fpregs_struct) == sizeof(context.floatingPoint), "the FXSAVE image");
    user_regs_struct regs{};
    user_fpregs_struct fpregs{};
    if (::ptrace(PTRACE_GETREGS, static_cast<pid_t>(threadId), nullptr, &regs) != 0 ||
        ::ptrace(PTRACE_GETFPREGS, static_cast<pid_t>(threadId), nullptr, &fpregs) != 0) {
        return Fail();
    }
    // Filled in ThreadContext's declaration order. The trailing {} zeroes floatingPoint, which the
    // memcpy then fills.
    context = ThreadContext{regs.r15,     regs.r14,      regs.r13, regs.r12, regs.rbp,    regs.rbx, regs.r11,
                            regs.r10,     regs.r9,       regs.r8,  regs.rax, regs.rcx,    regs.rdx, regs.rsi,
                            regs.rdi,     regs.orig_rax, regs.rip, regs.cs,  regs.eflags, regs.rsp, regs.ss,
                            regs.fs_base, regs.gs_base,  regs.ds,  regs.es,  regs.fs,     regs.gs,  {}};
    std::memcpy(context.floatingPoint, &fpregs, sizeof(context.floatingPoint));
    return true;
#else
    (void)threadId;
    // On other processors the context is zeroed and LastError reports ENOSYS.
    context = ThreadContext();
    m_lastError = ENOSYS;
    return false;
#endif
}

}  // namespace ZEL::os
