// The process monitor in this test process against the stand-in game client: what a due report
// looks like, and how each way of ending the attachment leaves the client.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "os/Debugger.h"
#include "os/ProcessStatus.h"
#include "text/StringUtils.h"
#include "tools/VeskErrorHandler/MonitorTest.h"

namespace ZEL {
namespace {

using ProcessMonitorTest = test::MonitorTest;

TEST_F(ProcessMonitorTest, ForcedReportStopsEveryThreadAndTheClientGoesOnAfterContinue)
{
    const uint32_t pid = StartClient("forced", {"--threads", "3"});
    ProcessMonitor monitor;
    ASSERT_TRUE(Attach(monitor, pid));
    EXPECT_EQ(ProcessMonitor::ReportKind::kForced, monitor.GetReportKind());
    EXPECT_TRUE(monitor.IsForcedReport());
    EXPECT_FALSE(monitor.IsHangReport());
    EXPECT_EQ(pid, monitor.GetStoredEvent().threadId);
    EXPECT_EQ(SIGRTMIN + 5, monitor.GetStoredEvent().signal);
    EXPECT_NE(0u, monitor.GetStoredEvent().registers.instructionPointer);
    EXPECT_FALSE(monitor.GetFaultingModule().empty());
    EXPECT_EQ(4u, monitor.GetThreadIds().size());
    EXPECT_EQ(std::vector<char>(4, 't'), ThreadStates(pid));
    EXPECT_EQ(0u, monitor.SetTargetHardErrorMode(1));

    EXPECT_TRUE(monitor.ContinueStoredEvent());
    EXPECT_TRUE(monitor.Detach());
    uint32_t tracer = 1;
    ASSERT_TRUE(os::GetTracerProcessId(pid, tracer));
    EXPECT_EQ(0u, tracer);
    const test::ProcessEnd end = m_client.WaitForClient();
    ASSERT_TRUE(end.ended);
    EXPECT_TRUE(end.exited);
    EXPECT_EQ(0, end.code);  // 5 would mean the forced report's signal reached it
}

TEST_F(ProcessMonitorTest, CrashIsReportedWhereItHappenedAndDetachHandsItToTheSystem)
{
    const uint32_t pid = StartClient("crash");
    ProcessMonitor monitor;
    ASSERT_TRUE(Attach(monitor, pid));
    EXPECT_EQ(ProcessMonitor::ReportKind::kCrash, monitor.GetReportKind());
    EXPECT_EQ(SIGSEGV, monitor.GetStoredEvent().signal);
    EXPECT_EQ(16u, monitor.GetStoredEvent().faultAddress);
    EXPECT_EQ(ToWide(ZEL_STAND_IN_CLIENT), monitor.GetFaultingModule());
    EXPECT_TRUE(monitor.Detach());
    const test::ProcessEnd end = m_client.WaitForClient();
    ASSERT_TRUE(end.ended);
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(SIGSEGV, end.signal);
}

TEST_F(ProcessMonitorTest, TerminateEndsTheTarget)
{
    const uint32_t pid = StartClient("crash");
    ProcessMonitor monitor;
    ASSERT_TRUE(Attach(monitor, pid));
    EXPECT_TRUE(monitor.TerminateTarget());
    // The monitor, as this test's tracer of its own child, has seen the end already.
    EXPECT_EQ(-1, ::kill(static_cast<pid_t>(pid), 0));
}

TEST_F(ProcessMonitorTest, AMonitorThatEndsWithoutADecisionNeverEndsItsTarget)
{
    const struct {
        const char* mode;
        bool exited;
        int value;  // exit code or signal
    } rows[] = {
        {"forced", true, 0},        // released without its signal: goes on
        {"crash", false, SIGSEGV},  // released with its signal: the system's own handling
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        test::StandInClient client(m_folder);
        ASSERT_TRUE(client.Start(row.mode, {"--no-reporter"}));
        {
            ProcessMonitor monitor;
            ASSERT_TRUE(Attach(monitor, static_cast<uint32_t>(client.GetPid())));
        }
        const test::ProcessEnd end = client.WaitForClient();
        ASSERT_TRUE(end.ended);
        EXPECT_EQ(row.exited, end.exited);
        EXPECT_EQ(row.value, row.exited ? end.code : end.signal);
    }
}

TEST_F(ProcessMonitorTest, QuitEndsTheMonitoringAndReleasesTheTarget)
{
    const uint32_t pid = StartClient("idle");
    std::thread quitter([pid] {
        // Once the monitor traces the client, the reporter is told to quit.
        for (int i = 0; i < 30000; ++i) {
            uint32_t tracer = 0;
            if (os::GetTracerProcessId(pid, tracer) && tracer != 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(::getpid(), SIGTERM);
    });
    {
        ProcessMonitor monitor;
        EXPECT_FALSE(Attach(monitor, pid));
        EXPECT_TRUE(monitor.PumpMessages());
    }
    quitter.join();
    uint32_t tracer = 1;
    ASSERT_TRUE(os::GetTracerProcessId(pid, tracer));
    EXPECT_EQ(0u, tracer);
    EXPECT_EQ(0, ::kill(static_cast<pid_t>(pid), 0));  // still running
    EXPECT_TRUE(Counters().empty());
}

// A process that may not be traced (here: one its own reporter traces already) is a failed
// attach and counted; a process that is gone has merely ended before the attach and counts
// nothing.
TEST_F(ProcessMonitorTest, AFailedAttachIsCountedButNotOneToAProcessThatIsGone)
{
    {
        ProcessMonitor monitor;
        EXPECT_FALSE(Attach(monitor, 0x7ffffff0));
        EXPECT_TRUE(monitor.EndedBeforeAttach());
    }
    EXPECT_TRUE(Counters().empty());

    ASSERT_TRUE(m_client.Start("idle"));
    const auto pid = static_cast<uint32_t>(m_client.GetPid());
    ASSERT_NE(0u, m_client.WaitUntilTraced()) << m_client.GetOutput();
    {
        ProcessMonitor monitor;
        EXPECT_FALSE(Attach(monitor, pid));
        EXPECT_FALSE(monitor.EndedBeforeAttach());
    }
    EXPECT_EQ((std::map<std::string, int>{{"1001_1", 1}}), Counters());  // EPERM
}

}  // namespace
}  // namespace ZEL
