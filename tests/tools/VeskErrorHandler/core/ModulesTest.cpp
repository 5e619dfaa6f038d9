// The target's modules and code segments, and the copy of a stopped thread's stack.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "VeskErrorHandler/core/ElfImageHeaders.h"
#include "VeskErrorHandler/core/LiveWalkTarget.h"
#include "VeskErrorHandler/core/StackCopy.h"
#include "VeskErrorHandler/core/TargetModuleList.h"
#include "os/Debugger.h"
#include "os/Process.h"
#include "os/ProcessMemory.h"
#include "support/TempFolder.h"
#include "tools/VeskErrorHandler/StandInClient.h"
#include "tools/VeskErrorHandler/stackwalk/UnwindRules.h"

namespace ZEL {
namespace {

// The ELF header and five program headers of a small executable image, as they lie at the
// image's first byte: PT_PHDR, then PT_LOAD r-- at 0x400000 (file offset 0), PT_LOAD r-x at
// 0x401000, PT_LOAD rw- at 0x404000, and PT_GNU_EH_FRAME (the unwind table's index) at 0x400300.
// clang-format off
const uint8_t kImage[] = {
    // e_ident: 7F "ELF", class 64, little-endian, version 1, padding
    0x7f, 0x45, 0x4c, 0x46, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // e_type 2, e_machine 0x3e, e_version 1, e_entry 0x401000
    0x02, 0x00, 0x3e, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x10, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    // e_phoff 64, e_shoff 0
    0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // e_flags 0, e_ehsize 64, e_phentsize 56, e_phnum 5, e_shentsize 64, e_shnum 0, e_shstrndx 0
    0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x38, 0x00, 0x05, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    // PT_PHDR (6), flags 4, offset 64, vaddr 0x400040, paddr, filesz 224, memsz 224, align 8
    0x06, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xe0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xe0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // PT_LOAD (1), flags 4 (r), offset 0, vaddr 0x400000, paddr, filesz 0x1000, memsz 0x1000, align 0x1000
    0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // PT_LOAD, flags 5 (r-x), offset 0x1000, vaddr 0x401000, filesz 0x2345, memsz 0x2345
    0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x45, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x45, 0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // PT_LOAD, flags 6 (rw-), offset 0x4000, vaddr 0x404000, filesz 0x100, memsz 0x500
    0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // PT_GNU_EH_FRAME (0x6474e550), flags 4 (r), offset 0x300, vaddr 0x400300, filesz 0x44, memsz 0x44, align 4
    0x50, 0xe5, 0x74, 0x64, 0x04, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x03, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

std::vector<uint8_t> Image()
{
    std::vector<uint8_t> image(ElfImageHeaders::kHeaderBytes, 0);
    std::memcpy(image.data(), kImage, sizeof(kImage));
    return image;
}

TEST(ElfImageHeaders, LoadSegmentsRelativeToTheImageStart)
{
    std::vector<uint8_t> image = Image();
    std::vector<ElfSegment> segments;
    ElfSegment unwindIndex;
    ASSERT_TRUE(ElfImageHeaders::Read(image.data(), image.size(), segments, unwindIndex));
    ASSERT_EQ(3u, segments.size());
    const ElfSegment expected[] = {{0, 0x1000, 4}, {0x1000, 0x2345, 5}, {0x4000, 0x500, 6}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].start, segments[i].start) << i;
        EXPECT_EQ(expected[i].size, segments[i].size) << i;
        EXPECT_EQ(expected[i].flags, segments[i].flags) << i;
    }
    EXPECT_EQ(0x300u, unwindIndex.start);
    EXPECT_EQ(0x44u, unwindIndex.size);
    // Exactly the header and the table is enough.
    EXPECT_TRUE(ElfImageHeaders::Read(image.data(), sizeof(kImage), segments, unwindIndex));

    // Without the last entry the image has no unwind table.
    image[56] = 4;
    ASSERT_TRUE(ElfImageHeaders::Read(image.data(), image.size(), segments, unwindIndex));
    EXPECT_EQ(3u, segments.size());
    EXPECT_EQ(0u, unwindIndex.size);
}

TEST(ElfImageHeaders, RejectsOtherHeadersAndTablesOutsideTheBytes)
{
    const struct {
        const char* name;
        std::vector<std::pair<size_t, uint8_t>> changes;  // byte offset, new value
        size_t size;                                      // bytes given
    } rows[] = {
        {"magic", {{1, 'F'}}, 4096},
        {"32-bit class", {{4, 1}}, 4096},
        {"big-endian", {{5, 2}}, 4096},
        {"entry size", {{54, 32}}, 4096},
        {"table beyond the bytes read", {{33, 0x10}}, 4096},  // e_phoff 0x1040
        {"table cut short", {}, sizeof(kImage) - 1},
        {"too many entries", {{56, 80}}, 4096},
        {"no loadable segment", {{56, 1}}, 4096},  // only PT_PHDR left
        {"header cut short", {}, 63},
        {"first load's file offset above its address", {{129, 0x10}, {138, 0x00}}, 4096},
        {"load below the first one", {{194, 0x00}, {193, 0x00}}, 4096},  // second PT_LOAD at 0
    };
    for (const auto& row : rows) {
        std::vector<uint8_t> image = Image();
        for (const auto& [offset, value] : row.changes) {
            image[offset] = value;
        }
        std::vector<ElfSegment> segments = {ElfSegment{}};
        ElfSegment unwindIndex{1, 1, 1};
        EXPECT_FALSE(ElfImageHeaders::Read(image.data(), row.size, segments, unwindIndex)) << row.name;
        EXPECT_TRUE(segments.empty()) << row.name;
        EXPECT_EQ(0u, unwindIndex.size) << row.name;
    }
}

int g_data = 3;

int CodeInThisExecutable(int x)
{
    return x * 2 + g_data;
}

TEST(TargetModuleList, OwnProcessModulesCodeAndBounds)
{
    TargetModuleList list;
    ASSERT_TRUE(list.Scan(os::GetCurrentProcessId()));
    const TargetModule* own = list.GetOwnModule();
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(os::GetOwnExecutablePath(), own->path);
    for (size_t i = 1; i < list.GetModules().size(); ++i) {
        EXPECT_LT(list.GetModules()[i - 1].base, list.GetModules()[i].base);
    }

    const auto code = reinterpret_cast<uintptr_t>(&CodeInThisExecutable);
    const auto data = reinterpret_cast<uintptr_t>(&g_data);
    EXPECT_TRUE(list.IsInCode(code));
    EXPECT_FALSE(list.IsInCode(data));
    const TargetModule* entry = nullptr;
    EXPECT_EQ(code - own->base, list.FindModule(code, entry));
    EXPECT_EQ(own, entry);
    EXPECT_EQ(0u, list.FindModule(own->base, entry));
    EXPECT_EQ(own, entry);

    // base + size belongs to no module (taking one that no other module follows directly).
    bool checked = false;
    for (const TargetModule& module : list.GetModules()) {
        const uint64_t end = module.base + module.size;
        bool followed = false;
        for (const TargetModule& other : list.GetModules()) {
            followed = followed || other.base == end;
        }
        if (!followed) {
            EXPECT_EQ(0u, list.FindModule(end, entry));
            EXPECT_EQ(nullptr, entry);
            EXPECT_FALSE(list.IsInCode(end));
            EXPECT_EQ(module.size - 1, list.FindModule(end - 1, entry));
            EXPECT_EQ(&module, entry);
            checked = true;
        }
    }
    EXPECT_TRUE(checked);
    EXPECT_EQ(0u, list.FindModule(0, entry));
    EXPECT_EQ(nullptr, entry);
    EXPECT_FALSE(list.Scan(0));
    EXPECT_EQ(nullptr, list.GetOwnModule());
}

// The unwind tables of a process's modules, read from the process: at a function's first
// instruction the return address lies at the stack pointer, in the executable as in the C
// library; data has no rule.
TEST(LiveWalkTarget, UnwindRulesOfTheModulesOfAProcess)
{
    LiveWalkTarget target(os::GetCurrentProcessId());
    ASSERT_TRUE(target.Scan());
    for (const uintptr_t function :
         {reinterpret_cast<uintptr_t>(&CodeInThisExecutable), reinterpret_cast<uintptr_t>(&::getpid)}) {
        SCOPED_TRACE(function);
        for (int lookup = 0; lookup < 2; ++lookup) {  // the second from the module's table kept
            UnwindRule rule;
            ASSERT_TRUE(target.FindUnwindRule(function, rule));
            EXPECT_EQ(test::CallFrame(test::Sp(8)), rule);
        }
    }
    UnwindRule rule;
    EXPECT_FALSE(target.FindUnwindRule(reinterpret_cast<uintptr_t>(&g_data), rule));
    EXPECT_FALSE(target.FindUnwindRule(0, rule));
}

TEST(StackCopy, OwnStackWordsAndItsBounds)
{
    volatile uint64_t marker = 0x1122334455667788u;
    const auto stackPointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    StackCopy copy;
    EXPECT_FALSE(copy.IsOnStack(stackPointer));
    ASSERT_TRUE(copy.Read(os::GetCurrentProcessId(), stackPointer));
    const uint64_t limit = copy.GetLimit();
    EXPECT_LE(limit, stackPointer - 128);
    const auto at = reinterpret_cast<uintptr_t>(&marker);
    if (at >= limit && at < limit + copy.GetSize()) {  // the marker may live elsewhere under a sanitizer
        ASSERT_TRUE(copy.IsOnStack(at));
        EXPECT_EQ(0x1122334455667788u, copy.ValueAt(at));
    }
    EXPECT_TRUE(copy.IsOnStack(limit));
    EXPECT_TRUE(copy.IsOnStack(limit + copy.GetSize() - 8));
    EXPECT_FALSE(copy.IsOnStack(limit + copy.GetSize()));
    EXPECT_FALSE(copy.IsOnStack(limit - 8));
    EXPECT_FALSE(copy.IsOnStack(limit + 4));
    EXPECT_FALSE(copy.Read(os::GetCurrentProcessId(), 0));
}

// The stack of a thread found from its stack pointer, also when the thread overflowed its stack:
// its pointer then lies in the guard page below it or in the gap below a stack that may grow no
// further.
TEST(StackCopy, TheStackMappingOfAStackPointer)
{
    const auto mapping = [](uint64_t start, uint64_t end, const char* access) {
        os::MemoryMapping m;
        m.start = start;
        m.end = end;
        m.readable = access[0] == 'r';
        m.writable = access[1] == 'w';
        m.executable = access[2] == 'x';
        return m;
    };
    const std::vector<os::MemoryMapping> mappings = {
        mapping(0x400000, 0x401000, "r-x"),      // code
        mapping(0x500000, 0x510000, "---"),      // a thread's guard
        mapping(0x510000, 0x550000, "rw-"),      // its stack
        mapping(0x1000000, 0x1001000, "r--"),    // data that is no stack
        mapping(0x2000000, 0x2001000, "---"),    // a guard with code above it
        mapping(0x2001000, 0x2002000, "r-x"),    //
        mapping(0x7ff00000, 0x7ff40000, "rw-"),  // the main thread's stack
    };
    const struct {
        const char* name;
        uint64_t stackPointer;
        bool found;
        uint64_t base;
        uint64_t limit;
    } rows[] = {
        {"inside the stack", 0x520123, true, 0x550000, 0x520000},
        {"red zone reaching below the page", 0x520040, true, 0x550000, 0x51f000},
        {"red zone reaching below the stack", 0x510010, true, 0x550000, 0x510000},
        {"in the guard below the stack", 0x50fff8, true, 0x550000, 0x510000},
        {"below the guard", 0x4fe000, true, 0x550000, 0x510000},
        {"just below the main stack", 0x7feff000, true, 0x7ff40000, 0x7ff00000},
        {"1 MiB below the main stack", 0x7fe00000, true, 0x7ff40000, 0x7ff00000},
        {"further below", 0x7fdff000, false, 0, 0},
        {"inside readable data", 0x1000800, true, 0x1001000, 0x1000000},
        {"below data that cannot be written", 0x0ffff00, false, 0, 0},
        {"below a guard with code above it", 0x1fff000, false, 0, 0},
        {"below code", 0x3ff000, false, 0, 0},
        {"above every mapping", 0x7ff50000, false, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        uint64_t base = 0;
        uint64_t limit = 0;
        ASSERT_EQ(row.found, GetThreadStackBounds(mappings, row.stackPointer, base, limit));
        if (row.found) {
            EXPECT_EQ(row.base, base);
            EXPECT_EQ(row.limit, limit);
        }
    }
}

TEST(StoppedTarget, ModulesAndStackOfAStoppedClient)
{
    test::TempFolder folder;
    test::StandInClient client(folder);
    ASSERT_TRUE(client.Start("idle", {"--no-reporter"}));
    ASSERT_TRUE(client.WaitUntilRunning());
    const auto pid = static_cast<uint32_t>(client.GetPid());

    TargetModuleList list;
    ASSERT_TRUE(list.Scan(pid));
    EXPECT_EQ(ZEL_STAND_IN_CLIENT, list.GetOwnModule()->path);

    ASSERT_TRUE(os::Debugger::BlockEventSignals());
    os::Debugger debugger;
    ASSERT_TRUE(debugger.Attach(pid));
    ASSERT_TRUE(debugger.Interrupt(pid));
    os::DebugEvent event;
    ASSERT_EQ(os::Debugger::WaitResult::kEvent, debugger.Wait(event, 30000));
    ASSERT_EQ(os::DebugEvent::Kind::kStop, event.kind);
    os::ThreadRegisters registers;
    ASSERT_TRUE(debugger.GetRegisters(pid, registers));
    EXPECT_TRUE(list.IsInCode(registers.instructionPointer));

    StackCopy copy;
    ASSERT_TRUE(copy.Read(pid, registers.stackPointer));
    const uint64_t word = registers.stackPointer & ~uint64_t{7};
    ASSERT_TRUE(copy.IsOnStack(word));
    uint64_t value = 0;
    ASSERT_EQ(sizeof(value), os::ReadProcessMemory(pid, word, &value, sizeof(value)));
    EXPECT_EQ(value, copy.ValueAt(word));
    debugger.Detach(pid, 0);
}

}  // namespace
}  // namespace ZEL
