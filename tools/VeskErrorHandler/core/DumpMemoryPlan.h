#pragma once
// Which memory of the stopped target a dump copies: the threads' stacks, the first 1 KB of
// every module (its headers) and, for the memory the stacks point to, a neighbourhood around
// each pointer. Pure code over the target's mappings and the stack copies.
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "os/ProcessMemory.h"

namespace ZEL {

struct AddressRange {
    uint64_t start = 0;
    uint64_t end = 0;  // one past the last byte

    bool operator==(const AddressRange&) const = default;
};

class DumpMemoryPlan {
public:
    // A pointer's neighbourhood: the 256-byte block that holds it and one block on either
    // side, within its mapping. At most kMaxNeighbourhoods blocks are taken for one dump.
    static constexpr uint64_t kBlock = 256;
    static constexpr size_t kMaxNeighbourhoods = 4096;

    explicit DumpMemoryPlan(std::vector<os::MemoryMapping> mappings);

    void Add(uint64_t start, uint64_t end);
    // Every 8-byte-aligned word of a stack copy that points into readable data of the target
    // (no code, no device or kernel pages) adds its neighbourhood.
    void AddPointerNeighbourhoods(const uint8_t* stack, size_t size);
    size_t GetNeighbourhoodCount() const { return m_blocks.size(); }

    // The ranges in ascending order, joined where they overlap or touch.
    std::vector<AddressRange> GetRanges() const;

private:
    const os::MemoryMapping* FindData(uint64_t address) const;

    std::vector<os::MemoryMapping> m_mappings;
    std::vector<AddressRange> m_ranges;
    std::unordered_set<uint64_t> m_blocks;
};

}  // namespace ZEL
