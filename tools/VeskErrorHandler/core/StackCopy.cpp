#include "VeskErrorHandler/core/StackCopy.h"

#include <cstring>

#include "os/ProcessMemory.h"

namespace ZEL {
namespace {

constexpr uint64_t kRedZone = 128;
constexpr uint64_t kPageSize = 4096;
// How far below its stack an overflowed thread's stack pointer may lie: the gap the kernel keeps
// below a growing stack (256 pages), which also covers a guard of that size below a thread's.
constexpr uint64_t kOverflowReach = 256 * kPageSize;

}  // namespace

bool GetThreadStackBounds(const std::vector<os::MemoryMapping>& mappings, uint64_t stackPointer, uint64_t& base,
                          uint64_t& limit)
{
    // The readable mapping that holds the stack pointer. A thread that overflowed its stack
    // stopped with the pointer in the guard page below it (which cannot be read) or just below
    // a stack that may grow no further: its stack is then the first readable mapping above, a
    // writable one not far off.
    const os::MemoryMapping* stack = nullptr;
    for (const os::MemoryMapping& mapping : mappings) {
        if (mapping.end <= stackPointer) {
            continue;
        }
        if (mapping.start <= stackPointer && mapping.readable) {
            stack = &mapping;
        } else if (mapping.readable) {
            if (mapping.writable && mapping.start - stackPointer <= kOverflowReach) {
                stack = &mapping;
            }
        } else if (mapping.writable || mapping.executable) {
            return false;  // not a guard
        } else {
            continue;  // a guard page: the stack lies above it
        }
        break;
    }
    if (stack == nullptr) {
        return false;
    }
    const uint64_t low = stackPointer >= kRedZone ? (stackPointer - kRedZone) & ~(kPageSize - 1) : 0;
    base = stack->end;
    limit = low > stack->start ? low : stack->start;
    return true;
}

bool GetThreadStackBounds(uint32_t processId, uint64_t stackPointer, uint64_t& base, uint64_t& limit)
{
    std::vector<os::MemoryMapping> mappings;
    return os::GetProcessMappings(processId, mappings) && GetThreadStackBounds(mappings, stackPointer, base, limit);
}

bool StackCopy::Read(uint32_t processId, uint64_t stackPointer)
{
    std::vector<os::MemoryMapping> mappings;
    if (!os::GetProcessMappings(processId, mappings)) {
        m_bytes.clear();
        m_limit = 0;
        return false;
    }
    return Read(processId, stackPointer, mappings);
}

bool StackCopy::Read(uint32_t processId, uint64_t stackPointer, const std::vector<os::MemoryMapping>& mappings)
{
    m_bytes.clear();
    m_limit = 0;
    uint64_t base = 0;
    uint64_t limit = 0;
    if (!GetThreadStackBounds(mappings, stackPointer, base, limit) || limit >= base) {
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(base - limit));
    if (os::ReadProcessMemory(processId, limit, bytes.data(), bytes.size()) != bytes.size()) {
        return false;
    }
    m_bytes = std::move(bytes);
    m_limit = limit;
    return true;
}

bool StackCopy::IsOnStack(uint64_t address) const
{
    return m_bytes.size() >= 8 && address % 8 == 0 && address >= m_limit && address - m_limit <= m_bytes.size() - 8;
}

uint64_t StackCopy::ValueAt(uint64_t address) const
{
    uint64_t value = 0;
    std::memcpy(&value, m_bytes.data() + (address - m_limit), sizeof(value));
    return value;
}

}  // namespace ZEL
