#pragma once
// Everything a minidump holds of one stopped process, as MinidumpWriter takes it and
// MinidumpReader gives it back: the process's threads with their registers and stacks, its
// modules, the memory copied from it, the event that stopped it, the machine, its open handles
// and the streams of the program that wrote the dump. Pure data.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZEL {

// The registers of an x86-64 thread as the dump's thread context keeps them.
struct Amd64Context {
    uint32_t contextFlags = 0;  // MinidumpFormat::kContext*
    uint32_t mxcsr = 0;
    uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
    uint32_t eflags = 0;
    std::array<uint64_t, 6> debugRegisters{};  // dr0, dr1, dr2, dr3, dr6, dr7
    uint64_t rax = 0, rcx = 0, rdx = 0, rbx = 0, rsp = 0, rbp = 0, rsi = 0, rdi = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t rip = 0;
    std::array<uint8_t, 512> floatingPoint{};  // the FXSAVE image

    bool operator==(const Amd64Context&) const = default;
};

struct MinidumpThread {
    uint32_t id = 0;
    uint32_t suspendCount = 0;
    uint32_t priorityClass = 0;
    uint32_t priority = 0;
    uint64_t teb = 0;  // the thread's own data block (its fs base)
    // The thread's stack as it lies in the dump's memory: bytes [stackStart, stackStart +
    // stackSize), which a memory range holds; size 0 when none was copied.
    uint64_t stackStart = 0;
    uint32_t stackSize = 0;
    Amd64Context context;

    bool operator==(const MinidumpThread&) const = default;
};

struct MinidumpModule {
    uint64_t base = 0;
    uint32_t size = 0;
    uint32_t checksum = 0;
    uint32_t timeDateStamp = 0;
    std::u16string name;  // the module's full path
    std::vector<uint8_t> codeViewRecord;

    bool operator==(const MinidumpModule&) const = default;
};

struct MinidumpMemory {
    uint64_t start = 0;
    std::vector<uint8_t> bytes;

    uint64_t End() const { return start + bytes.size(); }
    bool operator==(const MinidumpMemory&) const = default;
};

// The event that stopped the process; its context is a copy of the stopped thread's.
struct MinidumpException {
    uint32_t threadId = 0;
    uint32_t code = 0;
    uint32_t flags = 0;
    uint64_t recordAddress = 0;  // a chained record, 0: none
    uint64_t address = 0;
    std::vector<uint64_t> parameters;  // at most 15
    Amd64Context context;

    bool operator==(const MinidumpException&) const = default;
};

struct MinidumpSystemInfo {
    uint16_t processorArchitecture = 0;
    uint16_t processorLevel = 0;
    uint16_t processorRevision = 0;
    uint8_t numberOfProcessors = 0;
    uint8_t productType = 0;
    uint32_t majorVersion = 0;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 0;
    uint32_t platformId = 0;
    std::u16string csdVersion;  // the system's full version text
    uint16_t suiteMask = 0;
    std::array<uint32_t, 3> vendorId{};
    uint32_t versionInformation = 0;
    uint32_t featureInformation = 0;
    uint32_t amdExtendedCpuFeatures = 0;

    bool operator==(const MinidumpSystemInfo&) const = default;
};

struct MinidumpHandle {
    uint64_t handle = 0;
    std::u16string typeName;
    std::u16string objectName;
    uint32_t attributes = 0;
    uint32_t grantedAccess = 0;
    uint32_t handleCount = 0;
    uint32_t pointerCount = 0;

    bool operator==(const MinidumpHandle&) const = default;
};

// A stream of the writing program (type above 0xffff), or an unused entry (type 0, empty).
struct MinidumpUserStream {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const MinidumpUserStream&) const = default;
};

struct ProcessSnapshot {
    uint32_t timeDateStamp = 0;
    uint64_t flags = 0;  // the dump type
    std::optional<uint32_t> processId;
    std::vector<MinidumpThread> threads;
    std::vector<MinidumpModule> modules;
    std::vector<MinidumpMemory> memory;  // ascending, none overlapping another
    std::optional<MinidumpException> exception;
    std::optional<MinidumpSystemInfo> systemInfo;
    std::optional<std::vector<MinidumpHandle>> handles;
    std::vector<MinidumpUserStream> userStreams;

    // The memory range that holds the address, or nullptr.
    const MinidumpMemory* FindMemory(uint64_t address) const;
    // Copies `size` bytes at the address when one range holds them all.
    bool ReadMemory(uint64_t address, void* out, size_t size) const;
    const MinidumpThread* FindThread(uint32_t id) const;

    bool operator==(const ProcessSnapshot&) const = default;
};

}  // namespace ZEL
