// The instruction listing of xdelta3 turned into a delta list.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/patch/DeltaInstructionList.h"
#include "cinder/prepare/Xdelta.h"

namespace {

using namespace cinder_test;
using ZEL::DeltaInstruction;

TEST(XdeltaListingTest, ParsesCopiesAddsAndTargetCopies)
{
    FILE* f = MemoryFile(
        "VCDIFF version:               0\n"
        "XDELTA filename (output):     new\n"
        "  Offset Code Type1 Size1  @Addr1 + Type2 Size2 @Addr2\n"
        "  000000 019  CPY_0    512 S@0     \n"
        "  000512 001  ADD       12        \n"
        "  000524 035  CPY_1     20 T@3  ADD 4\n"
        "  000548 019  CPY_0    100 S@777\n"
        "too short line\n");
    ZEL::DeltaInstructionList list;
    ASSERT_TRUE(ZEL::ParseXdeltaDump(list, f));
    std::fclose(f);
    // A CPY_1 whose address is T@ (a copy from the target) becomes an ADD of its 20 bytes at 524.
    // The line's second half, "ADD 4", becomes an ADD at 544, which is 524 + 20. The S@777 copy
    // keeps 777 as its source offset. The header lines and the short line add nothing, and parsing
    // still succeeds.
    std::vector<DeltaInstruction> expected = {
        {DeltaInstruction::COPY, 0, 512, 0},     {DeltaInstruction::ADD, 512, 12, 0},
        {DeltaInstruction::ADD, 524, 20, 0},     {DeltaInstruction::ADD, 544, 4, 0},
        {DeltaInstruction::COPY, 548, 100, 777},
    };
    EXPECT_EQ(list.Instructions(), expected);
}

}  // namespace
