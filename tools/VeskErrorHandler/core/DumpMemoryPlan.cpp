/*
 * Collects ranges of the target's memory for a dump and returns them sorted and merged. Callers
 * Add ranges and pass stack copies to AddPointerNeighbourhoods, which looks up each word in the
 * mappings given at construction.
 */
#include "VeskErrorHandler/core/DumpMemoryPlan.h"

#include <algorithm>
#include <cstring>

namespace ZEL {
namespace {

bool IsData(const os::MemoryMapping& mapping)
{
    // Data means readable and not executable, outside /dev/ and the vvar, vvar_vclock and vsyscall
    // pages.
    return mapping.readable && !mapping.executable && mapping.path.rfind("/dev/", 0) != 0 && mapping.path != "[vvar]" &&
           mapping.path != "[vvar_vclock]" && mapping.path != "[vsyscall]";
}

}  // namespace

DumpMemoryPlan::DumpMemoryPlan(std::vector<os::MemoryMapping> mappings) : m_mappings(std::move(mappings))
{
}

void DumpMemoryPlan::Add(uint64_t start, uint64_t end)
{
    if (start < end) {
        m_ranges.push_back({start, end});
    }
}

const os::MemoryMapping* DumpMemoryPlan::FindData(uint64_t address) const
{
    const os::MemoryMapping* mapping = os::FindMapping(m_mappings, address);
    return mapping != nullptr && IsData(*mapping) ? mapping : nullptr;
}

void DumpMemoryPlan::AddPointerNeighbourhoods(const uint8_t* stack, size_t size)
{
    for (size_t at = 0; at + 8 <= size && m_blocks.size() < kMaxNeighbourhoods; at += 8) {
        uint64_t value = 0;
        std::memcpy(&value, stack + at, sizeof(value));
        const os::MemoryMapping* mapping = FindData(value);
        const uint64_t block = value & ~(kBlock - 1);
        // A block already taken is skipped, so the cap counts distinct blocks.
        if (mapping == nullptr || !m_blocks.insert(block).second) {
            continue;
        }
        // Example: in mapping 0x1000-0x2000, word 0x1234 gives block 0x1200 and range
        // 0x1100-0x1500. A word in the first block starts at the mapping start, and the end is
        // capped at the mapping end.
        const uint64_t start = block - mapping->start >= kBlock ? block - kBlock : mapping->start;
        const uint64_t end = mapping->end - block > 2 * kBlock ? block + 2 * kBlock : mapping->end;
        Add(std::max(start, mapping->start), end);
    }
}

std::vector<AddressRange> DumpMemoryPlan::GetRanges() const
{
    std::vector<AddressRange> sorted = m_ranges;
    std::sort(sorted.begin(), sorted.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });
    std::vector<AddressRange> joined;
    for (const AddressRange& range : sorted) {
        // A range that starts where the previous one ends is joined too: 0x100-0x200 and
        // 0x200-0x300 become 0x100-0x300.
        if (!joined.empty() && range.start <= joined.back().end) {
            joined.back().end = std::max(joined.back().end, range.end);
        } else {
            joined.push_back(range);
        }
    }
    return joined;
}

}  // namespace ZEL
