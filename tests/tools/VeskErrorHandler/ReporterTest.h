#pragma once
// The fixture of the reporter's tests: a temporary folder that is the user's application data
// ($XDG_CONFIG_HOME), so that the internal error counters of a test land in it, and the
// counters read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "VeskErrorHandler/core/InternalErrors.h"
#include "os/Process.h"
#include "support/TempFolder.h"

namespace ZEL::test {

class ReporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* saved = std::getenv("XDG_CONFIG_HOME");
        m_hadConfigHome = saved != nullptr;
        m_savedConfigHome = saved != nullptr ? saved : "";
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        // The report dialogs' window sockets and the instance records of this test only: the
        // final page of a reporter closes every other report dialog of the same title it finds.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = runtime != nullptr;
        m_savedRuntime = runtime != nullptr ? runtime : "";
        std::filesystem::create_directories(m_folder / "run");
        // As a session's runtime folder is: Qt finds one open to others unusable and makes one
        // of its own in $TMPDIR instead.
        std::filesystem::permissions(m_folder / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadConfigHome) {
            ::setenv("XDG_CONFIG_HOME", m_savedConfigHome.c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        if (m_hadRuntime) {
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

    // "<code>_<system error>" -> count; empty when there is no file.
    static std::map<std::string, int> Counters()
    {
        std::vector<InternalErrorCount> counts;
        std::map<std::string, int> result;
        ReadInternalErrorCounts(counts);
        for (const InternalErrorCount& count : counts) {
            result[std::to_string(count.code) + "_" + std::to_string(count.systemError)] = count.count;
        }
        return result;
    }

    std::string CounterFile() const { return m_folder / "config/VESK/veskerrorhandler.cfg"; }

    // Starts a program that ends at once and waits for its end: `reaped` leaves nothing of it,
    // otherwise it stays a zombie until the caller reaps it (waitpid). Its id; 0 on failure.
    static uint32_t StartEndedProcess(bool reaped)
    {
        uint32_t ended = 0;
        siginfo_t info = {};
        if (!os::StartProcess("/bin/true", {"/bin/true"}, ended) ||
            ::waitid(P_PID, ended, &info, WEXITED | (reaped ? 0 : WNOWAIT)) != 0) {
            return 0;
        }
        return ended;
    }

    TempFolder m_folder;

private:
    bool m_hadConfigHome = false;
    std::string m_savedConfigHome;
    bool m_hadRuntime = false;
    std::string m_savedRuntime;
};

}  // namespace ZEL::test
