#pragma once
// An install task in this process, connected over a real channel to a stand-in window on the
// test's thread. The task (or whatever the test runs as the copy) runs on its own thread with
// the remote logger installed, as in the elevated copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "VeskInstaller/engine/VeskInstallRemoteLogger.h"
#include "VeskInstaller/engine/VeskInstallTask.h"
#include "config/ConfigFile.h"
#include "os/Process.h"
#include "tools/VeskInstaller/StandInWindow.h"

namespace ZEL::test {

class InstallTaskFixture : public testing::Test {
protected:
    InstallTaskFixture()
    {
        m_config.SetInt(u"CommandLine", u"RemoteProcessId", static_cast<int32_t>(os::GetCurrentProcessId()));
        m_config.SetUInt64(u"CommandLine", u"ChannelMapping", m_window.MappingHandle());
    }
    ~InstallTaskFixture() override { SetLogger(nullptr); }

    // Installs the remote logger bound to the task.
    void UseTask(VeskInstallTask& task)
    {
        m_logger.SetTask(&task);
        SetLogger(&m_logger);
    }

    // Runs `copy` on a thread; waits for it to open the channel, sends `options` and
    // `afterOptions` (when not empty), then collects until the finish record or the channel's
    // end. `copy` must end with a finish record or by leaving the channel.
    std::vector<Record> RunCopy(const std::function<void()>& copy, const Record& options,
                                const Record& afterOptions = Record())
    {
        std::thread thread(copy);
        std::vector<Record> records;
        if (m_window.WaitForCopy(30.0)) {
            EXPECT_TRUE(m_window.Send(options));
            if (!afterOptions.empty()) {
                EXPECT_TRUE(m_window.Send(afterOptions));
            }
            records = m_window.CollectUntilFinished(60.0);
        } else {
            ADD_FAILURE() << "the copy did not open the channel";
        }
        // A copy that still waits for a record returns once the window is gone.
        m_window.Channel().MarkClosed();
        thread.join();
        return records;
    }

    ConfigFile m_config;
    StandInWindow m_window;
    VeskInstallRemoteLogger m_logger;
};

}  // namespace ZEL::test
