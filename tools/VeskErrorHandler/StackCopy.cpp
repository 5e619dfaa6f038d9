/*
 * Copies the used part of a stopped thread's stack, taken from the mapping that holds the stack
 * pointer, and reads 8-byte words from that copy. Each Read clears the copy first, so a failed
 * Read leaves it empty with limit 0.
 */
#include "VeskErrorHandler/StackCopy.h"

#include <cstring>

#include "os/ProcessMemory.h"

namespace ZEL {
namespace {

// The x86-64 red zone: bytes below the stack pointer that the thread may still use, so they are
// copied too.
constexpr uint64_t kRedZone = 128;
constexpr uint64_t kPageSize = 4096;

}  // namespace

bool GetThreadStackBounds(const std::vector<os::MemoryMapping>& mappings, uint64_t stackPointer, uint64_t& base,
                          uint64_t& limit)
{
    const os::MemoryMapping* found = os::FindMapping(mappings, stackPointer);
    if (found == nullptr) {
        return false;
    }
    const os::MemoryMapping& mapping = *found;
    // Example: stack pointer 0x7ffd1234 minus 128 is 0x7ffd11b4, rounded down to the page
    // 0x7ffd1000. The limit is the higher of that and the mapping start, and the base is the
    // mapping end.
    const uint64_t low = stackPointer >= kRedZone ? (stackPointer - kRedZone) & ~(kPageSize - 1) : 0;
    base = mapping.end;
    limit = low > mapping.start ? low : mapping.start;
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
    // The size check comes first so that size - 8 cannot wrap; an address passes only when it is
    // 8-aligned and a whole word fits before the copy's end.
    return m_bytes.size() >= 8 && address % 8 == 0 && address >= m_limit && address - m_limit <= m_bytes.size() - 8;
}

uint64_t StackCopy::ValueAt(uint64_t address) const
{
    uint64_t value = 0;
    // No bounds check here: the caller must first have IsOnStack hold for the address.
    std::memcpy(&value, m_bytes.data() + (address - m_limit), sizeof(value));
    return value;
}

}  // namespace ZEL
