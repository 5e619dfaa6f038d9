#pragma once
// The debugging facility: attaching to another process's threads, following what happens to
// them, stopping, resuming and releasing them (ptrace).
//
// Attaching seizes a thread: it goes on running, and threads it starts later are seized with it.
// The target survives the debugger: when the debugging process ends, the kernel releases the
// threads (nothing asks it to kill them). Every signal a traced thread is about to receive
// stops it first and is reported as a kSignal event; the debugger then passes it on or drops
// it when it continues the thread.
//
// Events are noticed through SIGCHLD, read from a signalfd together with SIGTERM and SIGINT
// (the session ending and the user quitting). Those three signals must be blocked in every
// thread of the debugging process: call BlockEventSignals first thing in main, before any
// thread starts. The debugger waits only for the threads it traced, so other children of the
// process are left to their owners.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZEL::os {

struct DebugEvent {
    enum class Kind {
        kSignal,         // the thread is about to receive `signal`
        kStop,           // an interruption stop: Interrupt, or a new thread's first stop
        kGroupStop,      // the process stopped (SIGSTOP and the like) with `signal`
        kThreadCreated,  // the thread started `newThreadId`, which is traced already
        kExited,         // the thread ended: `exitCode`, or `signal` when a signal ended it
        kOther,          // any other stop of the thread
    };
    Kind kind = Kind::kOther;
    uint32_t threadId = 0;
    int signal = 0;
    int exitCode = 0;
    uint32_t newThreadId = 0;
    // kSignal: what the signal carries (siginfo): its code (SI_QUEUE, SEGV_MAPERR, ...), the
    // sending process, the integer value of a queued signal and the faulting address.
    int signalCode = 0;
    uint32_t senderProcessId = 0;
    int32_t signalValue = 0;
    uint64_t faultAddress = 0;
};

// The registers the components look at, of a stopped thread.
struct ThreadRegisters {
    uint64_t instructionPointer = 0;
    uint64_t stackPointer = 0;
    uint64_t framePointer = 0;
};

// The whole register set of a stopped x86-64 thread, as a crash dump keeps it: the general
// registers in the kernel's order and the FXSAVE image of the x87, MMX and SSE state.
struct ThreadContext {
    uint64_t r15 = 0, r14 = 0, r13 = 0, r12 = 0, rbp = 0, rbx = 0, r11 = 0, r10 = 0, r9 = 0, r8 = 0;
    uint64_t rax = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, origRax = 0, rip = 0, cs = 0, eflags = 0;
    uint64_t rsp = 0, ss = 0, fsBase = 0, gsBase = 0, ds = 0, es = 0, fs = 0, gs = 0;
    uint8_t floatingPoint[512] = {};
};

class Debugger {
public:
    enum class WaitResult { kEvent, kTimeout, kQuit, kFailed };

    // Blocks SIGCHLD, SIGTERM and SIGINT in the calling thread (threads started later inherit
    // the mask).
    static bool BlockEventSignals();
    // The threads of a process, from /proc/<pid>/task, the process id (its first thread) among
    // them. False when the process does not exist.
    static bool ListThreads(uint32_t pid, std::vector<uint32_t>& threads);
    // Sends SIGKILL to the whole process.
    static bool KillProcess(uint32_t pid);

    Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;
    // Closes the signalfd; threads still traced are released by the caller (Detach) or, when
    // the process ends, by the kernel.
    ~Debugger();

    // False when the signalfd could not be made; LastError tells why.
    bool IsValid() const { return m_signals >= 0; }

    // Seizes one thread. False with LastError set (ESRCH: no such thread; EPERM: not
    // allowed, or traced by someone else).
    bool Attach(uint32_t threadId);

    // Waits up to `milliseconds` (0: test only) for the next event of a traced thread. kQuit
    // when no event is waiting and SIGTERM or SIGINT arrived (now or before: the request stays
    // set, see IsQuitRequested), kFailed when waiting failed. A thread reported kExited is no
    // longer traced. With `untilEvent` a quit request does not end the wait (it stays
    // recorded): for waits that must see the threads stop or end.
    WaitResult Wait(DebugEvent& event, int milliseconds, bool untilEvent = false);
    bool IsQuitRequested() const { return m_quit; }

    // Operations on a stopped thread. `signal` is the signal to deliver as it goes on (0:
    // none). Detach releases the thread.
    bool Continue(uint32_t threadId, int signal);
    bool Detach(uint32_t threadId, int signal);
    // Lets a thread reported in kGroupStop stay stopped until the process is continued, while
    // its later events are still reported.
    bool Listen(uint32_t threadId);
    bool GetRegisters(uint32_t threadId, ThreadRegisters& registers);
    // Every register of the thread (x86-64 only; elsewhere false with ENOSYS).
    bool GetThreadContext(uint32_t threadId, ThreadContext& context);

    // Stops a running thread; it reports kStop (unless a signal or its end comes first).
    bool Interrupt(uint32_t threadId);

    // The threads traced now.
    const std::vector<uint32_t>& GetThreads() const { return m_threads; }
    int LastError() const { return m_lastError; }

private:
    bool Fail();
    bool PollThreads(DebugEvent& event);
    bool ReadSignals();
    void Forget(uint32_t threadId);

    int m_signals = -1;
    std::vector<uint32_t> m_threads;
    size_t m_nextPoll = 0;
    bool m_quit = false;
    int m_lastError = 0;
};

}  // namespace ZEL::os
