// The debugging facility against a real child process: attaching, the events of its threads,
// stopping, passing on or dropping signals, releasing and killing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Debugger.h"
#include "os/Process.h"

namespace ZEL::os {
namespace {

constexpr int kLong = 30000;  // ms; a bound that only a broken test reaches

std::atomic<bool> g_handlerRan{false};

void OnUser1(int)
{
    g_handlerRan.store(true);
}

// The child: obeys one-byte commands from a pipe.
//   q  queue SIGUSR1 with the value 42 to its own thread (it has a handler)
//   t  start a thread that waits forever
//   r  end with 1 when its SIGUSR1 handler ran, else 0
//   x  end with 7
[[noreturn]] void ChildLoop(int commands)
{
    struct sigaction action {};
    action.sa_handler = OnUser1;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    for (;;) {
        char command = 0;
        const ssize_t got = ::read(commands, &command, 1);
        if (got == 0) {
            ::_exit(9);
        }
        if (got < 0) {
            continue;
        }
        switch (command) {
        case 'q': {
            sigval value{};
            value.sival_int = 42;
            pthread_sigqueue(pthread_self(), SIGUSR1, value);
            break;
        }
        case 't': std::thread([] { ::pause(); }).detach(); break;
        case 'r': ::_exit(g_handlerRan.load() ? 1 : 0);
        case 'x': ::_exit(7);
        default: break;
        }
    }
}

class DebuggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Debugger::BlockEventSignals());
        int ends[2];
        ASSERT_EQ(0, ::pipe(ends));
        m_child = ::fork();
        ASSERT_GE(m_child, 0);
        if (m_child == 0) {
            ::close(ends[1]);
            ChildLoop(ends[0]);
        }
        ::close(ends[0]);
        m_commands = ends[1];
        ASSERT_TRUE(m_debugger.IsValid());
    }

    void TearDown() override
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, __WALL);
        }
        ::close(m_commands);
    }

    void Send(char command) { ASSERT_EQ(1, ::write(m_commands, &command, 1)); }

    uint32_t Child() const { return static_cast<uint32_t>(m_child); }

    // The next event; fails the test on a time-out.
    DebugEvent Next()
    {
        DebugEvent event;
        EXPECT_EQ(Debugger::WaitResult::kEvent, m_debugger.Wait(event, kLong));
        return event;
    }

    // The process ended and was reaped by the debugger (as its tracer).
    void Reaped() { m_child = -1; }

    Debugger m_debugger;
    pid_t m_child = -1;
    int m_commands = -1;
};

TEST_F(DebuggerTest, InterruptStopsTheThreadAndDetachLetsItGoOn)
{
    ASSERT_TRUE(m_debugger.Attach(Child()));
    EXPECT_EQ(std::vector<uint32_t>{Child()}, m_debugger.GetThreads());
    DebugEvent event;
    EXPECT_EQ(Debugger::WaitResult::kTimeout, m_debugger.Wait(event, 0));

    ASSERT_TRUE(m_debugger.Interrupt(Child()));
    event = Next();
    EXPECT_EQ(DebugEvent::Kind::kStop, event.kind);
    EXPECT_EQ(Child(), event.threadId);
    ThreadRegisters registers;
    ASSERT_TRUE(m_debugger.GetRegisters(Child(), registers));
    EXPECT_NE(0u, registers.instructionPointer);
    EXPECT_NE(0u, registers.stackPointer);

    ASSERT_TRUE(m_debugger.Detach(Child(), 0));
    EXPECT_TRUE(m_debugger.GetThreads().empty());
    Send('x');
    int status = 0;
    ASSERT_EQ(m_child, ::waitpid(m_child, &status, 0));
    Reaped();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(7, WEXITSTATUS(status));
}

TEST_F(DebuggerTest, ThreadContextHoldsEveryRegisterOfAStoppedThreadOnly)
{
    ASSERT_TRUE(m_debugger.Attach(Child()));
    ThreadContext context;
    // A running thread answers no register request.
    EXPECT_FALSE(m_debugger.GetThreadContext(Child(), context));
    EXPECT_EQ(ESRCH, m_debugger.LastError());

    ASSERT_TRUE(m_debugger.Interrupt(Child()));
    EXPECT_EQ(DebugEvent::Kind::kStop, Next().kind);
    ThreadRegisters registers;
    ASSERT_TRUE(m_debugger.GetRegisters(Child(), registers));
    ASSERT_TRUE(m_debugger.GetThreadContext(Child(), context));
    EXPECT_EQ(registers.instructionPointer, context.rip);
    EXPECT_EQ(registers.stackPointer, context.rsp);
    EXPECT_EQ(registers.framePointer, context.rbp);
    EXPECT_NE(0u, context.cs);
    EXPECT_NE(0u, context.fsBase);  // the thread's own data
    // The SSE control word sits at byte 24 of the FXSAVE image; a program starts with every
    // exception masked (0x1f80) and this one changes nothing.
    uint32_t mxcsr = 0;
    std::memcpy(&mxcsr, context.floatingPoint + 24, sizeof(mxcsr));
    EXPECT_EQ(0x1f80u, mxcsr & 0xffc0u);
    ASSERT_TRUE(m_debugger.Detach(Child(), 0));
}

class SignalPassing : public DebuggerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignalPassing, SignalsAreReportedWithTheirValueAndPassedOnOrDropped)
{
    const bool passOn = GetParam();
    ASSERT_TRUE(m_debugger.Attach(Child()));
    Send('q');
    DebugEvent event = Next();
    ASSERT_EQ(DebugEvent::Kind::kSignal, event.kind);
    EXPECT_EQ(SIGUSR1, event.signal);
    EXPECT_EQ(SI_QUEUE, event.signalCode);
    EXPECT_EQ(42, event.signalValue);
    EXPECT_EQ(Child(), event.senderProcessId);
    ASSERT_TRUE(m_debugger.Continue(Child(), passOn ? SIGUSR1 : 0));
    Send('r');
    event = Next();
    ASSERT_EQ(DebugEvent::Kind::kExited, event.kind);
    EXPECT_EQ(passOn ? 1 : 0, event.exitCode);  // whether the child's handler ran
    EXPECT_TRUE(m_debugger.GetThreads().empty());
    Reaped();
}

INSTANTIATE_TEST_SUITE_P(DropOrPassOn, SignalPassing, ::testing::Bool());

TEST_F(DebuggerTest, NewThreadsAreTracedAndEveryEndIsReported)
{
    ASSERT_TRUE(m_debugger.Attach(Child()));
    Send('t');
    DebugEvent event = Next();
    ASSERT_EQ(DebugEvent::Kind::kThreadCreated, event.kind);
    const uint32_t thread = event.newThreadId;
    EXPECT_NE(Child(), thread);
    EXPECT_EQ(2u, m_debugger.GetThreads().size());
    ASSERT_TRUE(m_debugger.Continue(Child(), 0));
    event = Next();
    EXPECT_EQ(DebugEvent::Kind::kStop, event.kind);  // the new thread's first stop
    EXPECT_EQ(thread, event.threadId);
    ASSERT_TRUE(m_debugger.Continue(thread, 0));

    Send('x');
    std::vector<uint32_t> ended;
    while (ended.size() < 2) {
        event = Next();
        ASSERT_EQ(DebugEvent::Kind::kExited, event.kind);
        ended.push_back(event.threadId);
    }
    EXPECT_EQ(Child(), ended.back());  // the process's first thread is reported last
    EXPECT_EQ(7, event.exitCode);
    EXPECT_TRUE(m_debugger.GetThreads().empty());
    Reaped();
}

TEST_F(DebuggerTest, KilledProcessReportsItsEnd)
{
    ASSERT_TRUE(m_debugger.Attach(Child()));
    ASSERT_TRUE(m_debugger.Interrupt(Child()));
    ASSERT_EQ(DebugEvent::Kind::kStop, Next().kind);
    ASSERT_TRUE(Debugger::KillProcess(Child()));
    const DebugEvent event = Next();
    EXPECT_EQ(DebugEvent::Kind::kExited, event.kind);
    EXPECT_EQ(SIGKILL, event.signal);
    Reaped();
}

TEST_F(DebuggerTest, QuitSignalsEndTheWaitAndStayRecorded)
{
    ASSERT_TRUE(m_debugger.Attach(Child()));
    ASSERT_EQ(0, ::kill(::getpid(), SIGTERM));
    DebugEvent event;
    EXPECT_EQ(Debugger::WaitResult::kQuit, m_debugger.Wait(event, kLong));
    EXPECT_TRUE(m_debugger.IsQuitRequested());
    // A wait for the threads goes on regardless.
    ASSERT_TRUE(m_debugger.Interrupt(Child()));
    EXPECT_EQ(Debugger::WaitResult::kEvent, m_debugger.Wait(event, kLong, true));
    EXPECT_EQ(DebugEvent::Kind::kStop, event.kind);
    EXPECT_TRUE(m_debugger.Detach(Child(), 0));
}

TEST_F(DebuggerTest, AttachingFailsForNoProcessAndTwiceForAnotherTracer)
{
    EXPECT_FALSE(m_debugger.Attach(0));
    EXPECT_FALSE(m_debugger.Attach(0x7fffffff));
    EXPECT_EQ(ESRCH, m_debugger.LastError());
    std::vector<uint32_t> threads;
    EXPECT_TRUE(Debugger::ListThreads(GetCurrentProcessId(), threads));
    EXPECT_NE(threads.end(), std::find(threads.begin(), threads.end(), GetCurrentProcessId()));
    EXPECT_FALSE(Debugger::ListThreads(0, threads));

    ASSERT_TRUE(m_debugger.Attach(Child()));
    Debugger second;
    EXPECT_TRUE(second.Attach(Child()));  // the same tracer process: already ours
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        Debugger stranger;
        ::_exit(stranger.Attach(Child()) ? 0 : (stranger.LastError() == EPERM ? 1 : 2));
    }
    int status = 0;
    ASSERT_EQ(other, ::waitpid(other, &status, 0));
    EXPECT_EQ(1, WEXITSTATUS(status));
}

}  // namespace
}  // namespace ZEL::os
