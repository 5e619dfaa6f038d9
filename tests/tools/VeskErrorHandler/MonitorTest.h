#pragma once
// The fixture of the tests that run a ProcessMonitor in the test process against the stand-in
// game client: the client started without a reporter of its own, and the scheduler state of
// its threads.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ReporterTest.h"
#include "StandInClient.h"
#include "VeskErrorHandler/core/ProcessMonitor.h"
#include "os/Debugger.h"

namespace ZEL::test {

class MonitorTest : public ReporterTest {
protected:
    void SetUp() override
    {
        ReporterTest::SetUp();
        ASSERT_TRUE(os::Debugger::BlockEventSignals());
    }

    // Starts the client without a reporter of its own; it waits until it is traced.
    uint32_t StartClient(const std::string& mode, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> arguments = {"--no-reporter"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        EXPECT_TRUE(m_client.Start(mode, arguments));
        return static_cast<uint32_t>(m_client.GetPid());
    }

    bool Attach(ProcessMonitor& monitor, uint32_t pid) { return monitor.Attach(pid, u"", u"", u"", u"", 0); }

    // The scheduler state of every thread of the process ("t": stopped by its tracer).
    static std::vector<char> ThreadStates(uint32_t pid)
    {
        std::vector<char> states;
        std::vector<uint32_t> threads;
        os::Debugger::ListThreads(pid, threads);
        for (uint32_t thread : threads) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const size_t close = text.rfind(')');
            states.push_back(close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?');
        }
        return states;
    }

    StandInClient m_client{m_folder};
};

}  // namespace ZEL::test
