// Following the game's list of extra ranges through a synthetic memory: records sorted by base,
// a head without records, unreadable nodes, cycles and the cap on the list's length.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "VeskErrorHandler/stackwalk/ExtraRangeList.h"

namespace ZEL {
namespace {

// Nodes at their addresses, each a 48-byte record and the next node's address.
class ListMemory {
public:
    explicit ListMemory(size_t wordSize) : m_wordSize(wordSize) {}

    void Node(uint64_t address, uint32_t identifier, uint64_t base, uint32_t size, uint64_t next)
    {
        std::vector<uint8_t> node(48 + m_wordSize, 0);
        std::memcpy(node.data(), &identifier, 4);
        std::memset(node.data() + 4, static_cast<int>(identifier), 28);  // bytes only the game reads
        std::memcpy(node.data() + 32, &size, 4);
        std::memcpy(node.data() + 40, &base, m_wordSize == 8 ? 8 : 4);
        std::memcpy(node.data() + 48, &next, m_wordSize);
        m_nodes[address] = node;
    }

    ReadGameMemory Reader() const
    {
        return [this](uint64_t address, void* out, size_t size) -> size_t {
            auto found = m_nodes.find(address);
            if (found == m_nodes.end()) {
                return 0;
            }
            const size_t n = std::min(size, found->second.size() - m_cut);
            std::memcpy(out, found->second.data(), n);
            return n;
        };
    }

    size_t m_cut = 0;  // bytes every read comes short by

private:
    size_t m_wordSize;
    std::map<uint64_t, std::vector<uint8_t>> m_nodes;
};

std::vector<uint32_t> Identifiers(const std::vector<ExtraRange>& ranges)
{
    std::vector<uint32_t> identifiers;
    for (const ExtraRange& range : ranges) {
        identifiers.push_back(range.identifier);
    }
    return identifiers;
}

TEST(ExtraRangeList, RecordsComeSortedByBaseAndCopiedWhole)
{
    for (size_t wordSize : {size_t{4}, size_t{8}}) {
        SCOPED_TRACE(wordSize);
        ListMemory memory(wordSize);
        memory.Node(0x1000, 0, 0, 0, 0x2000);  // the head: its record is not used
        memory.Node(0x2000, 3, 0x90000, 64, 0x3000);
        memory.Node(0x3000, 1, 0x70000, 32, 0x4000);
        memory.Node(0x4000, 2, 0x80000, 16, 0);
        std::vector<ExtraRange> ranges;
        ASSERT_TRUE(ExtraRangeList::Read(memory.Reader(), 0x1000, wordSize, ranges));
        EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), Identifiers(ranges));
        EXPECT_EQ(0x70000u, ranges[0].base);
        EXPECT_EQ(32u, ranges[0].size);
        EXPECT_EQ(1, ranges[0].record[4]);  // the game's own bytes, as they were
        EXPECT_TRUE(ranges[0].Holds(0x7001f));
        EXPECT_FALSE(ranges[0].Holds(0x70020));
    }
}

TEST(ExtraRangeList, EndsAtTheHeadACycleOrTheCap)
{
    const struct {
        const char* name;
        uint64_t nodes;     // nodes after the head
        uint64_t lastNext;  // where the last one points
        bool read;
        size_t records;
    } rows[] = {
        {"head only", 0, 0, true, 0},
        {"back to the first record", 3, 0x2000, true, 3},
        {"back to the head", 3, 0x1000, true, 3},
        {"to itself", 1, 0x2000, true, 1},
        {"longer than the cap", 5000, 0, true, ExtraRangeList::kMaxNodes},
        {"to memory that cannot be read", 3, 0x777000, false, 0},
    };
    for (const auto& row : rows) {
        ListMemory memory(8);
        memory.Node(0x1000, 0, 0, 0, row.nodes == 0 ? row.lastNext : 0x2000);
        for (uint64_t i = 0; i < row.nodes; ++i) {
            const uint64_t next = i + 1 == row.nodes ? row.lastNext : 0x2000 + 0x100 * (i + 1);
            memory.Node(0x2000 + 0x100 * i, static_cast<uint32_t>(i), 0x100000 + 0x1000 * i, 8, next);
        }
        std::vector<ExtraRange> ranges;
        EXPECT_EQ(row.read, ExtraRangeList::Read(memory.Reader(), 0x1000, 8, ranges)) << row.name;
        EXPECT_EQ(row.records, ranges.size()) << row.name;
    }
}

TEST(ExtraRangeList, AHeadOrNodeReadShortGivesNoList)
{
    ListMemory memory(8);
    memory.Node(0x1000, 0, 0, 0, 0x2000);
    memory.Node(0x2000, 1, 0x5000, 8, 0);
    std::vector<ExtraRange> ranges;
    EXPECT_FALSE(ExtraRangeList::Read(memory.Reader(), 0x1008, 8, ranges));
    memory.m_cut = 1;
    EXPECT_FALSE(ExtraRangeList::Read(memory.Reader(), 0x1000, 8, ranges));
    EXPECT_TRUE(ranges.empty());
}

}  // namespace
}  // namespace ZEL
