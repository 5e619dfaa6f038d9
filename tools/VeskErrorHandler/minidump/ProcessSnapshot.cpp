/*
 * Lookups over a snapshot: the memory range holding an address, a copy of bytes from one range,
 * and a thread by id.
 */
#include "VeskErrorHandler/minidump/ProcessSnapshot.h"

#include <algorithm>
#include <cstring>

namespace ZEL {

const MinidumpMemory* ProcessSnapshot::FindMemory(uint64_t address) const
{
    // Ranges are ascending and apart: the last one starting at or below the address.
    auto after = std::upper_bound(memory.begin(), memory.end(), address,
                                  [](uint64_t value, const MinidumpMemory& range) { return value < range.start; });
    // No range starts at or below the address.
    if (after == memory.begin()) {
        return nullptr;
    }
    const MinidumpMemory& range = *(after - 1);
    // The unsigned difference tests membership: in a range at 0x1000 of 0x100 bytes, 0x10ff is
    // found and 0x1100 is not.
    return address - range.start < range.bytes.size() ? &range : nullptr;
}

bool ProcessSnapshot::ReadMemory(uint64_t address, void* out, size_t size) const
{
    const MinidumpMemory* range = FindMemory(address);
    // All the bytes must come from one range, because adjacent ranges are not joined.
    if (range == nullptr || range->End() - address < size) {
        return false;
    }
    std::memcpy(out, range->bytes.data() + (address - range->start), size);
    return true;
}

const MinidumpThread* ProcessSnapshot::FindThread(uint32_t id) const
{
    // A linear search in which, for a repeated id, the first matching thread is returned.
    for (const MinidumpThread& thread : threads) {
        if (thread.id == id) {
            return &thread;
        }
    }
    return nullptr;
}

}  // namespace ZEL
