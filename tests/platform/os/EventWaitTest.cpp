/*
 * Exercises the handle-based event and wait layer. WaitForAny takes a float timeout in seconds
 * that is converted to milliseconds, and it returns the lowest signalled index, kWaitTimeout or
 * kWaitFailed. Events stay set until one reset, and they can be reopened by process id and handle
 * number. A wait that a signal interrupts still lasts its whole timeout, and a process handle
 * becomes signalled when its child ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Event.h"
#include "os/Process.h"
#include "os/Wait.h"

namespace ZEL::os {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which changes to the wall clock cannot move, so the interrupted wait
// below is measured reliably.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(Wait, TimeoutConversion)
{
    // Infinity maps to -1 (wait forever); negatives, minus infinity and NaN map to 0; 1e12 s is
    // clamped to INT_MAX. Both 0.0155f and 0.015f must give 15, and 0.7f must give 700 even though
    // 0.7f is slightly below 0.7.
    const struct {
        float seconds;
        int milliseconds;
    } cases[] = {
        {std::numeric_limits<float>::infinity(), -1},
        {0.0f, 0},
        {0.0155f, 15},
        {0.015f, 15},  // a little below 0.015 as a float, still 15 ms
        {0.7f, 700},
        {0.001f, 1},
        {1.5f, 1500},
        {-1.0f, 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::nanf(""), 0},
        {1e12f, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.milliseconds, TimeoutToMilliseconds(c.seconds)) << c.seconds;
    }
}

TEST(Event, SetWaitAndResetAcrossAReopenedHandle)
{
    Handle event = CreateEvent();
    ASSERT_NE(kNullHandle, event);
    // A zero timeout only polls, so a new event must report as unset at once.
    EXPECT_EQ(kWaitTimeout, WaitForAny(&event, 1, 0.0f));

    // The same event opened again through /proc, as a peer process would.
    Handle other = OpenEventOfProcess(GetCurrentProcessId(), static_cast<uint32_t>(event));
    ASSERT_NE(kNullHandle, other);
    EXPECT_TRUE(SetEvent(other));
    EXPECT_TRUE(SetEvent(other));
    // Two sets through the reopened handle signal the original one, because both handles refer to
    // the same event.
    EXPECT_EQ(0, WaitForAny(&event, 1, 1.0f));
    ResetEvent(event);  // one reset clears however many sets
    EXPECT_EQ(kWaitTimeout, WaitForAny(&event, 1, 0.0f));
    EXPECT_EQ(kWaitTimeout, WaitForAny(&other, 1, 0.0f));

    // A full pipe is still a set event.
    for (int i = 0; i < 70000; ++i) {
        ASSERT_TRUE(SetEvent(event));
    }
    ResetEvent(other);
    EXPECT_EQ(kWaitTimeout, WaitForAny(&event, 1, 0.0f));
    CloseHandle(other);
    CloseHandle(event);
    // CloseHandle nulls the variable it is given, so a second close or use finds kNullHandle.
    EXPECT_EQ(kNullHandle, event);
}

TEST(Event, OnlyPipesOpenAsEvents)
{
    Handle process = OpenProcess(GetCurrentProcessId());
    ASSERT_NE(kNullHandle, process);
    // A process handle is refused, and so is a number with nothing open behind it (1 << 30); each
    // gives kNullHandle.
    EXPECT_EQ(kNullHandle, OpenEventOfProcess(GetCurrentProcessId(), static_cast<uint32_t>(process)));
    EXPECT_EQ(kNullHandle, OpenEventOfProcess(GetCurrentProcessId(), 1u << 30));
    CloseHandle(process);
}

TEST(Wait, LowestSignalledIndexWinsAndNullHandlesFail)
{
    Handle events[3] = {CreateEvent(), CreateEvent(), CreateEvent()};
    SetEvent(events[2]);
    SetEvent(events[1]);
    // Events 2 and 1 are both set, and index 1 is reported: the lowest set index wins, whatever
    // the order of setting.
    EXPECT_EQ(1, WaitForAny(events, 3, 0.0f));
    SetEvent(events[0]);
    EXPECT_EQ(0, WaitForAny(events, 3, 0.0f));
    Handle withNull[2] = {events[0], kNullHandle};
    // One null entry fails the whole wait, even though events[0] is set.
    EXPECT_EQ(kWaitFailed, WaitForAny(withNull, 2, 0.0f));
    for (Handle& event : events) {
        CloseHandle(event);
    }
}

// The handler does nothing; installing it makes SIGUSR1 interrupt the wait instead of ending the
// process.
void IgnoreSignal(int)
{
}

TEST(Wait, InterruptedWaitGoesOnForTheWholeTimeout)
{
    struct sigaction action = {};
    action.sa_handler = IgnoreSignal;  // no SA_RESTART: poll returns EINTR
    ASSERT_EQ(0, ::sigaction(SIGUSR1, &action, nullptr));
    Handle event = CreateEvent();
    const pthread_t waiter = ::pthread_self();
    // Five signals 40 ms apart, about 200 ms in all, land inside the 0.4 s wait. The wait must
    // resume after each one rather than return early.
    std::thread interrupter([waiter] {
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            ::pthread_kill(waiter, SIGUSR1);
        }
    });
    const auto start = Clock::now();
    EXPECT_EQ(kWaitTimeout, WaitForAny(&event, 1, 0.4f));
    EXPECT_GE(SecondsSince(start), 0.39);
    interrupter.join();
    CloseHandle(event);
}

TEST(Process, HandleIsSignalledWhenTheProcessEnds)
{
    uint32_t pid = 0;
    ASSERT_TRUE(StartProcess("/bin/sleep", {"sleep", "0.2"}, pid));
    Handle process = OpenProcess(pid);
    ASSERT_NE(kNullHandle, process);
    // The child sleeps for 0.2 s, so an immediate poll must find it still running.
    EXPECT_EQ(kWaitTimeout, WaitForAny(&process, 1, 0.0f));
    EXPECT_EQ(0, WaitForAny(&process, 1, 10.0f));
    ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    CloseHandle(process);
    EXPECT_EQ(kNullHandle, OpenProcess(pid));  // reaped: gone (unless the id was reused at once)
}

TEST(Process, StartFailsForAMissingProgram)
{
    uint32_t pid = 0;
    EXPECT_FALSE(StartProcess("/nonexistent/program", {"program"}, pid));
}

}  // namespace
}  // namespace ZEL::os
