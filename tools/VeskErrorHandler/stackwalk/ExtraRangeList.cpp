/*
 * Walks the game's linked list through the read callback, decoding each node's record. It stops at
 * a null link, at a node already visited, or after kMaxNodes records, then sorts what it found by
 * base.
 */
#include "VeskErrorHandler/stackwalk/ExtraRangeList.h"

#include <algorithm>
#include <unordered_set>

#include "os/LittleEndian.h"

namespace ZEL {

bool ExtraRangeList::Read(const ReadGameMemory& read, uint64_t head, size_t wordSize, std::vector<ExtraRange>& ranges)
{
    ranges.clear();
    const size_t nodeBytes = ExtraRange::kRecordBytes + wordSize;
    std::vector<uint8_t> node(nodeBytes);
    auto next = [&]() {
        const uint8_t* link = node.data() + ExtraRange::kRecordBytes;
        return wordSize == 8 ? os::LoadLittleEndian<uint64_t>(link) : os::LoadLittleEndian<uint32_t>(link);
    };
    // The head is read only for its link; its record bytes are not decoded.
    if (read(head, node.data(), nodeBytes) != nodeBytes) {
        return false;
    }
    // The head counts as seen, so a list that loops back to it ends there.
    std::unordered_set<uint64_t> seen{head};
    std::vector<ExtraRange> found;
    for (uint64_t at = next(); at != 0 && found.size() < kMaxNodes && seen.insert(at).second; at = next()) {
        if (read(at, node.data(), nodeBytes) != nodeBytes) {
            return false;
        }
        found.push_back(ExtraRange::FromRecord(node.data(), wordSize));
    }
    // Sorting by base lets the stack text binary-search the ranges; stable_sort keeps list order
    // among equal bases.
    std::stable_sort(found.begin(), found.end(),
                     [](const ExtraRange& a, const ExtraRange& b) { return a.base < b.base; });
    // `ranges` is filled only on success, so a failed read leaves it empty.
    ranges = std::move(found);
    return true;
}

}  // namespace ZEL
