// Which memory of the target a dump copies: ranges joined, and the neighbourhoods of the
// pointers a stack holds, within their mappings, for data only, up to the cap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VeskErrorHandler/core/DumpMemoryPlan.h"

namespace ZEL {
namespace {

os::MemoryMapping Mapping(uint64_t start, uint64_t end, const char* permissions, const char* path = "")
{
    os::MemoryMapping mapping;
    mapping.start = start;
    mapping.end = end;
    mapping.readable = permissions[0] == 'r';
    mapping.writable = permissions[1] == 'w';
    mapping.executable = permissions[2] == 'x';
    mapping.path = path;
    return mapping;
}

std::vector<uint8_t> Stack(const std::vector<uint64_t>& words)
{
    std::vector<uint8_t> bytes(words.size() * 8);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

TEST(DumpMemoryPlan, RangesComeAscendingAndJoined)
{
    DumpMemoryPlan plan({});
    plan.Add(0x5000, 0x6000);
    plan.Add(0x1000, 0x2000);
    plan.Add(0x2000, 0x2800);  // touches the one before
    plan.Add(0x5800, 0x5900);  // inside another
    plan.Add(0x7000, 0x7000);  // empty
    EXPECT_EQ((std::vector<AddressRange>{{0x1000, 0x2800}, {0x5000, 0x6000}}), plan.GetRanges());
}

TEST(DumpMemoryPlan, PointersIntoDataBringTheirNeighbourhood)
{
    DumpMemoryPlan plan({Mapping(0x10000, 0x20000, "rw-"), Mapping(0x20000, 0x30000, "r-x", "/usr/lib/libc.so.6"),
                         Mapping(0x30000, 0x31000, "rw-", "/dev/dri/card0"), Mapping(0x40000, 0x41000, "r--", "[vvar]"),
                         Mapping(0x50000, 0x50400, "rw-"), Mapping(0x60000, 0x61000, "---")});
    const std::vector<uint8_t> stack = Stack({
        0x10480,  // data: the block 0x10400 and one on either side
        0x104f0,  // the same block again
        0x20010,  // code
        0x30010,  // a device
        0x40010,  // the kernel's page
        0x50010,  // at the start of a mapping
        0x503f0,  // at its end
        0x60010,  // unreadable
        0x90000,  // no mapping
    });
    plan.AddPointerNeighbourhoods(stack.data(), stack.size());
    EXPECT_EQ(3u, plan.GetNeighbourhoodCount());
    EXPECT_EQ((std::vector<AddressRange>{{0x10300, 0x10600}, {0x50000, 0x50400}}), plan.GetRanges());
}

TEST(DumpMemoryPlan, NeighbourhoodsStopAtTheCap)
{
    DumpMemoryPlan plan({Mapping(0x100000, 0x10000000, "rw-")});
    std::vector<uint64_t> words;
    for (uint64_t i = 0; i < 5000; ++i) {
        words.push_back(0x100000 + 0x1000 * i);
    }
    const std::vector<uint8_t> stack = Stack(words);
    plan.AddPointerNeighbourhoods(stack.data(), stack.size());
    EXPECT_EQ(DumpMemoryPlan::kMaxNeighbourhoods, plan.GetNeighbourhoodCount());
    EXPECT_EQ(DumpMemoryPlan::kMaxNeighbourhoods, plan.GetRanges().size());
}

}  // namespace
}  // namespace ZEL
