// The fault guard in a real process: a fault calls the program's handler with the signal and
// the faulting address, then the process ends with the signal number.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>

#include <sys/wait.h>
#include <unistd.h>

#include "os/FaultGuard.h"

namespace ZEL::os {
namespace {

int g_report = -1;

void Report(int signal, uint64_t address)
{
    const uint64_t record[2] = {static_cast<uint64_t>(signal), address};
    [[maybe_unused]] ssize_t written = ::write(g_report, record, sizeof(record));
}

__attribute__((no_sanitize("address", "undefined"), noinline)) void WriteToUnmappedAddress()
{
    volatile uintptr_t address = 24;  // not a constant: the compiler sees no fixed bad address
    *reinterpret_cast<volatile int*>(address) = 1;
}

TEST(FaultGuard, HandlerSeesTheFaultAndTheProcessEndsWithItsSignal)
{
    const struct {
        int signal;
        uint64_t address;
    } rows[] = {{SIGSEGV, 24}, {SIGABRT, 0}};
    for (const auto& row : rows) {
        int ends[2];
        ASSERT_EQ(0, ::pipe(ends));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_report = ends[1];
            InstallFaultGuard(Report, 10);
            if (row.signal == SIGSEGV) {
                WriteToUnmappedAddress();
            } else {
                ::raise(row.signal);
            }
            ::_exit(100);
        }
        ::close(ends[1]);
        uint64_t record[2] = {};
        EXPECT_EQ(static_cast<ssize_t>(sizeof(record)), ::read(ends[0], record, sizeof(record)));
        ::close(ends[0]);
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status)) << row.signal;
        EXPECT_EQ(row.signal, WEXITSTATUS(status));
        EXPECT_EQ(static_cast<uint64_t>(row.signal), record[0]);
        EXPECT_EQ(row.address, record[1]);
    }
}

}  // namespace
}  // namespace ZEL::os
