// What the platform layer reads about a process from /proc: status fields, memory figures,
// mappings and memory contents.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Process.h"
#include "os/ProcessHandles.h"
#include "os/ProcessMemory.h"
#include "os/ProcessStatus.h"

namespace ZEL::os {
namespace {

// A process that has ended counts as gone at once, before its parent has reaped it.
TEST(ProcessRunning, AnEndedProcessIsGoneBeforeItIsReaped)
{
    EXPECT_TRUE(IsProcessRunning(GetCurrentProcessId()));
    // Pid 1 always exists but belongs to another user, so the answer must not depend on being
    // allowed to act on the process.
    EXPECT_TRUE(IsProcessRunning(1));  // another user's process, where the test is not root
    // Pid 0 names no process and must read as not running.
    EXPECT_FALSE(IsProcessRunning(0));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so it stays a zombie and its /proc
    // entry still exists. This is the case being tested.
    ASSERT_EQ(0, ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT));  // a zombie now
    EXPECT_FALSE(IsProcessRunning(static_cast<uint32_t>(child)));
    // After reaping, the pid must still read as not running.
    ASSERT_EQ(child, ::waitpid(child, nullptr, 0));
    EXPECT_FALSE(IsProcessRunning(static_cast<uint32_t>(child)));
}

TEST(ProcessStatus, StatusFieldsAreReadByKeyAndUnit)
{
    // The text is written in the form of /proc status, with tab-separated fields and malformed
    // entries mixed in.
    const std::string text =
        "Name:\tsomething\nVmHWM:\t    2048 kB\nVmRSS:\t 1024 kB\nThreads:\t3\nSigCgt:\t0000000180004a02\n"
        "TracerPid:\t0\nBad:\t12x\nHuge:\t99999999999999999999\nVmRSSX:\t5 kB";
    // Values given in kB are scaled to bytes, so "VmHWM: 2048 kB" gives 2048 * 1024 = 2097152.
    // "12x" is refused because of its trailing junk, and "Huge" is refused because it overflows 64
    // bits. "Vm" must match a whole key, not the start of VmRSS.
    const struct {
        const char* key;
        bool found;
        uint64_t value;
    } numbers[] = {
        {"VmRSS", true, 1024 * 1024},
        {"VmHWM", true, 2048 * 1024},
        {"Threads", true, 3},
        {"TracerPid", true, 0},
        {"Bad", false, 0},
        {"Huge", false, 0},
        {"Missing", false, 0},
        {"VmRSSX", true, 5 * 1024},
        {"Vm", false, 0},
    };
    for (const auto& row : numbers) {
        // The sentinel 77 shows that a failed lookup leaves the output untouched.
        uint64_t value = 77;
        EXPECT_EQ(row.found, FindStatusNumber(text, row.key, value)) << row.key;
        EXPECT_EQ(row.found ? row.value : 77, value) << row.key;
    }
    uint64_t mask = 0;
    // SigCgt is read in hex, so the digits come back unchanged as 0x180004a02.
    ASSERT_TRUE(FindStatusHex(text, "SigCgt", mask));
    EXPECT_EQ(0x180004a02u, mask);
    // Name holds "something", which is not hex, so the lookup fails.
    EXPECT_FALSE(FindStatusHex(text, "Name", mask));
}

TEST(ProcessStatus, OwnProcessAndMachine)
{
    ProcessMemoryCounters counters;
    ASSERT_TRUE(GetProcessMemoryCounters(GetCurrentProcessId(), counters));
    EXPECT_GT(counters.workingSetSize, 0u);
    EXPECT_GE(counters.peakWorkingSetSize, counters.workingSetSize);
    EXPECT_GT(counters.privateUsage, 0u);
    // The test expects this layer to report the same figure for private usage and pagefile usage.
    EXPECT_EQ(counters.privateUsage, counters.pagefileUsage);

    SystemMemoryStatus system;
    ASSERT_TRUE(GetSystemMemoryStatus(system));
    EXPECT_GT(system.totalPhysical, counters.workingSetSize);
    EXPECT_LE(system.availablePhysical, system.totalPhysical);

    // Starting from 1 proves that the 0 was written. A TracerPid of 0 means no tracer, so the test
    // fails when run under a debugger.
    uint32_t tracer = 1;
    ASSERT_TRUE(GetTracerProcessId(GetCurrentProcessId(), tracer));
    EXPECT_EQ(0u, tracer);
    // Pid 0 makes the memory reading fail.
    EXPECT_FALSE(GetProcessMemoryCounters(0, counters));
}

// Installing a handler that does nothing is enough to make the kernel list the signal as caught.
void IgnoreSignal(int)
{
}

TEST(ProcessStatus, CaughtSignalsAreTheOnesWithAHandler)
{
    struct sigaction previous {};
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(0, sigaction(SIGUSR2, &action, &previous));
    uint64_t mask = 0;
    ASSERT_TRUE(GetCaughtSignals(GetCurrentProcessId(), mask));
    // Signal n appears as bit n - 1 in the mask.
    EXPECT_NE(0u, mask & (uint64_t{1} << (SIGUSR2 - 1)));
    // Restoring the previous action removes the handler, so the bit must clear.
    sigaction(SIGUSR2, &previous, nullptr);
    ASSERT_TRUE(GetCaughtSignals(GetCurrentProcessId(), mask));
    EXPECT_EQ(0u, mask & (uint64_t{1} << (SIGUSR2 - 1)));
}

TEST(ProcessMemory, FindMappingHoldingAnAddress)
{
    // Each mapping covers start up to end, with end excluded, and there is a gap between the two
    // ranges.
    std::vector<MemoryMapping> mappings(2);
    mappings[0].start = 0x1000;
    mappings[0].end = 0x2000;
    mappings[1].start = 0x3000;
    mappings[1].end = 0x4000;
    const struct {
        uint64_t address;
        int index;  // -1: none
    } rows[] = {{0x0fff, -1}, {0x1000, 0}, {0x1fff, 0}, {0x2000, -1}, {0x3fff, 1}, {0x4000, -1}};
    // The rows test both edges of each range and the gap: 0x1fff is in mapping 0, while 0x2000 is
    // in none.
    for (const auto& row : rows) {
        const MemoryMapping* found = FindMapping(mappings, row.address);
        EXPECT_EQ(row.index < 0 ? nullptr : &mappings[static_cast<size_t>(row.index)], found)
            << std::hex << row.address;
    }
    // An empty list finds nothing and does not fail.
    EXPECT_EQ(nullptr, FindMapping({}, 0x1000));
}

TEST(ProcessMemory, MapsLinesParse)
{
    // The permissions are written as four 0/1 characters in r, w, x, s order, so "rw-s" becomes
    // "1101". Paths keep their spaces and " (deleted)" as they appear. The failing rows have an
    // inverted range, a missing dash, an unknown flag, a missing inode, a bad inode and an empty
    // line.
    const struct {
        const char* line;
        bool ok;
        uint64_t start, end, offset, inode;
        const char* permissions;  // r w x s as 0/1
        const char* path;
    } rows[] = {
        {"55d0c0a00000-55d0c0a21000 r-xp 00001000 fd:01 1234567    /usr/bin/some program", true, 0x55d0c0a00000,
         0x55d0c0a21000, 0x1000, 1234567, "1010", "/usr/bin/some program"},
        {"7ffd1c000000-7ffd1c021000 rw-p 00000000 00:00 0                          [stack]", true, 0x7ffd1c000000,
         0x7ffd1c021000, 0, 0, "1100", "[stack]"},
        {"7f0000000000-7f0000001000 rw-s 00000000 00:05 42 /dev/shm/x (deleted)", true, 0x7f0000000000, 0x7f0000001000,
         0, 42, "1101", "/dev/shm/x (deleted)"},
        {"7f0000000000-7f0000001000 ---p 00000000 00:00 0", true, 0x7f0000000000, 0x7f0000001000, 0, 0, "0000", ""},
        {"7f0000001000-7f0000000000 r--p 00000000 00:00 0", false, 0, 0, 0, 0, "", ""},
        {"7f0000000000 7f0000001000 r--p 00000000 00:00 0", false, 0, 0, 0, 0, "", ""},
        {"7f0000000000-7f0000001000 rq-p 00000000 00:00 0", false, 0, 0, 0, 0, "", ""},
        {"7f0000000000-7f0000001000 r--p 00000000 00:00", false, 0, 0, 0, 0, "", ""},
        {"7f0000000000-7f0000001000 r--p 00000000 00:00 0x", false, 0, 0, 0, 0, "", ""},
        {"", false, 0, 0, 0, 0, "", ""},
    };
    for (const auto& row : rows) {
        MemoryMapping mapping;
        // ASSERT stops the test before it compares the fields of a line that parsed unexpectedly.
        ASSERT_EQ(row.ok, ParseMemoryMappingLine(row.line, mapping)) << row.line;
        if (!row.ok) {
            continue;
        }
        EXPECT_EQ(row.start, mapping.start);
        EXPECT_EQ(row.end, mapping.end);
        EXPECT_EQ(row.offset, mapping.offset);
        EXPECT_EQ(row.inode, mapping.inode);
        // Builds the same 0/1 string from the parsed flags so that it can be compared with the
        // row.
        const std::string permissions = {mapping.readable ? '1' : '0', mapping.writable ? '1' : '0',
                                         mapping.executable ? '1' : '0', mapping.shared ? '1' : '0'};
        EXPECT_EQ(row.permissions, permissions) << row.line;
        EXPECT_EQ(row.path, mapping.path);
    }
}

// A global with a nonzero initializer lives in a writable, non-executable data mapping of the
// executable.
int g_global = 5;

TEST(ProcessMemory, OwnMappingsHoldCodeDataAndStack)
{
    std::vector<MemoryMapping> mappings;
    ASSERT_TRUE(GetProcessMappings(GetCurrentProcessId(), mappings));
    int local = 0;
    // This linear search uses the same half-open rule as FindMapping, applied to the live list.
    auto holding = [&](const void* pointer) -> const MemoryMapping* {
        const auto address = reinterpret_cast<uintptr_t>(pointer);
        for (const MemoryMapping& mapping : mappings) {
            if (address >= mapping.start && address < mapping.end) {
                return &mapping;
            }
        }
        return nullptr;
    };
    // A function compiled into this test program must lie in an executable mapping whose path is
    // the program itself.
    const MemoryMapping* code = holding(reinterpret_cast<const void*>(&GetProcessMappings));
    ASSERT_NE(nullptr, code);
    EXPECT_TRUE(code->executable);
    EXPECT_EQ(GetOwnExecutablePath(), code->path);
    const MemoryMapping* data = holding(&g_global);
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(data->writable);
    EXPECT_FALSE(data->executable);
    ASSERT_NE(nullptr, holding(&local));
    // The mappings must come sorted by address and must not overlap.
    for (size_t i = 1; i < mappings.size(); ++i) {
        EXPECT_LE(mappings[i - 1].end, mappings[i].start);
    }
    EXPECT_FALSE(GetProcessMappings(0, mappings));
}

TEST(ProcessMemory, ReadsUpToTheFirstUnreadablePage)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Two pages are mapped, and the second is made inaccessible so that reads hit a boundary at a
    // known place.
    auto* area =
        static_cast<char*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(MAP_FAILED, static_cast<void*>(area));
    std::memset(area, 'a', page);
    ASSERT_EQ(0, ::mprotect(area + page, page, PROT_NONE));
    std::vector<char> buffer(2 * page, 0);
    const uint32_t self = GetCurrentProcessId();
    const auto address = reinterpret_cast<uintptr_t>(area);
    EXPECT_EQ(page, ReadProcessMemory(self, address, buffer.data(), page));
    EXPECT_EQ(std::string(page, 'a'), std::string(buffer.data(), page));
    // A read of 64 bytes starting 16 before the boundary returns the 16 readable bytes, a partial
    // count rather than a failure.
    EXPECT_EQ(16u, ReadProcessMemory(self, address + page - 16, buffer.data(), 64));
    // A read that starts inside the inaccessible page returns 0 bytes.
    EXPECT_EQ(0u, ReadProcessMemory(self, address + page, buffer.data(), 16));
    EXPECT_EQ(0u, ReadProcessMemory(0, address, buffer.data(), 16));
    ::munmap(area, 2 * page);
}

TEST(ProcessHandles, OpenDescriptorsWithWhatTheyReferTo)
{
    // A pipe gives two descriptors with a known target to look for in the list.
    int ends[2];
    ASSERT_EQ(0, ::pipe(ends));
    std::vector<ProcessHandleEntry> handles;
    ASSERT_TRUE(ListProcessHandles(GetCurrentProcessId(), handles));
    // The entries must come sorted by descriptor number, with no repeats.
    for (size_t i = 1; i < handles.size(); ++i) {
        EXPECT_LT(handles[i - 1].handle, handles[i].handle);
    }
    int pipes = 0;
    for (const ProcessHandleEntry& entry : handles) {
        if (entry.handle == static_cast<uint32_t>(ends[0]) || entry.handle == static_cast<uint32_t>(ends[1])) {
            // Pipe targets read "pipe:[inode]", the way /proc shows them.
            EXPECT_EQ(0u, entry.target.rfind("pipe:[", 0)) << entry.target;
            ++pipes;
        }
    }
    EXPECT_EQ(2, pipes);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_FALSE(ListProcessHandles(0, handles));
    // A failed listing leaves the list empty.
    EXPECT_TRUE(handles.empty());
}

}  // namespace
}  // namespace ZEL::os
