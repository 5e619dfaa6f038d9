#pragma once
// A private copy of a stopped thread's stack, for the stack walker: the part of its stack
// mapping from the page below the stack pointer's red zone up to the mapping's end (the stack's
// base). Values are 64-bit words.
#include <cstdint>
#include <vector>

#include "os/ProcessMemory.h"

namespace ZEL {

// The stack bounds of a thread whose stack pointer is `stackPointer`: `base` is the end of its
// stack mapping, `limit` the start of the page 128 bytes below the stack pointer (not below the
// mapping's start). The stack mapping is the readable mapping that holds the stack pointer; for a
// thread that overflowed its stack, whose stack pointer lies in an unreadable guard page below
// its stack or in the unmapped gap below it, the first readable mapping above the stack pointer
// when that is writable and starts at most 1 MiB above it (past any guard pages). False when
// there is none.
bool GetThreadStackBounds(uint32_t processId, uint64_t stackPointer, uint64_t& base, uint64_t& limit);
// The same over mappings already read (ascending, as os::GetProcessMappings gives them).
bool GetThreadStackBounds(const std::vector<os::MemoryMapping>& mappings, uint64_t stackPointer, uint64_t& base,
                          uint64_t& limit);

class StackCopy {
public:
    // Copies [limit, base) of the thread's stack in one read, which must get every byte.
    bool Read(uint32_t processId, uint64_t stackPointer);
    // The same with the process's mappings already read (a dump copies every thread's stack).
    bool Read(uint32_t processId, uint64_t stackPointer, const std::vector<os::MemoryMapping>& mappings);

    // True when a copy exists and the address is a multiple of 8 in [limit, limit + size - 8].
    bool IsOnStack(uint64_t address) const;
    // The 64-bit word at an address that passed IsOnStack.
    uint64_t ValueAt(uint64_t address) const;

    uint64_t GetLimit() const { return m_limit; }
    const uint8_t* GetBytes() const { return m_bytes.data(); }
    uint64_t GetSize() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_limit = 0;
};

}  // namespace ZEL
