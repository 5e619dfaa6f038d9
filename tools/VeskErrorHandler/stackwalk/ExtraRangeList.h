#pragma once
// Follows the game's list of extra ranges in its memory. Each node is a 48-byte ExtraRange record
// followed by the address of the next node (a word of the game's size; 0 ends the list); the
// first node, the head, holds no record.
//
// The list belongs to a process that has just crashed, so it may be damaged: it is followed for
// at most kMaxNodes records and ends at a node it has seen before (a cycle).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "VeskErrorHandler/stackwalk/ExtraRange.h"

namespace ZEL {

// Copies up to `size` bytes at `address` of the game; the number of bytes copied.
using ReadGameMemory = std::function<size_t(uint64_t address, void* out, size_t size)>;

class ExtraRangeList {
public:
    static constexpr size_t kMaxNodes = 4096;

    // True when every node up to the end of the list (or a cycle, or kMaxNodes records) was
    // read whole; the records then come sorted by base. False, with no records, as soon as a
    // node cannot be read whole.
    static bool Read(const ReadGameMemory& read, uint64_t head, size_t wordSize, std::vector<ExtraRange>& ranges);
};

}  // namespace ZEL
