// Delta lists: merging short copies, composing two lists, writing a file from a list.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/patch/DeltaInstructionList.h"
#include "cinder/patch/FileDataSource.h"
#include "cinder/util/FileOperations.h"

namespace {

using namespace cinder_test;
using ZEL::DeltaInstruction;

// Builds a list from (kind, length) pairs, where 'a' gives an ADD and any other kind a COPY;
// fields are {type, target offset, length, source offset}. Targets run on from 0 with no gaps,
// while the source starts at 5000 and skips 7 bytes after every item, so {c,300},{c,200} becomes
// COPY 0,300 from 5000 then COPY 300,200 from 5307.
ZEL::DeltaInstructionList Build(std::initializer_list<std::pair<char, uint64_t>> items)
{
    ZEL::DeltaInstructionList list;
    uint64_t target = 0, source = 5000;
    for (auto [kind, length] : items) {
        if (kind == 'a')
            list.Append({DeltaInstruction::ADD, target, length, 0});
        else
            list.Append({DeltaInstruction::COPY, target, length, source});
        target += length;
        source += length + 7;  // copies that do not continue one another in the base
    }
    return list;
}

// The expectations show that a 400-byte copy between adds folds into one add (100+400+50 = 550),
// while a 1000-byte copy and a 5000-byte copy stay. A 5-byte copy at the end is kept too, so short
// copies are only merged when an add follows them.
TEST(DeltaOptimiseTest, MergesShortCopiesAndNeighbouringAdds)
{
    struct Case {
        const char* name;
        ZEL::DeltaInstructionList input;
        std::vector<std::pair<int32_t, uint64_t>> expected;
    } cases[] = {
        {"short copy between adds", Build({{'a', 100}, {'c', 400}, {'a', 50}}), {{DeltaInstruction::ADD, 550}}},
        {"long copy stays",
         Build({{'a', 100}, {'c', 1000}, {'a', 50}}),
         {{DeltaInstruction::ADD, 100}, {DeltaInstruction::COPY, 1000}, {DeltaInstruction::ADD, 50}}},
        {"adjacent adds", Build({{'a', 1}, {'a', 2}, {'a', 3}}), {{DeltaInstruction::ADD, 6}}},
        {"trailing short copy stays",
         Build({{'a', 10}, {'c', 5}}),
         {{DeltaInstruction::ADD, 10}, {DeltaInstruction::COPY, 5}}},
        {"short leading copies join the add",
         Build({{'c', 300}, {'c', 200}, {'a', 10}, {'c', 5000}}),
         {{DeltaInstruction::ADD, 510}, {DeltaInstruction::COPY, 5000}}},
    };
    // Besides the (type, length) sequence, each optimised list is checked against the add plus
    // copy byte total from its own statistics, so merging must not change the covered size.
    for (Case& c : cases) {
        c.input.Optimise();
        std::vector<std::pair<int32_t, uint64_t>> got;
        for (const DeltaInstruction& d : c.input.Instructions())
            got.emplace_back(d.type, d.length);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(c.input.CoversExactly(c.input.GetStatistics().addBytes + c.input.GetStatistics().copyBytes))
            << c.name;
    }
    // These copies continue one another in the base (10..2010, then 2010..5010) and in the target,
    // unlike Build's copies, so they collapse into one 5000-byte copy from 10.
    ZEL::DeltaInstructionList contiguous;
    contiguous.Append({DeltaInstruction::COPY, 0, 2000, 10});
    contiguous.Append({DeltaInstruction::COPY, 2000, 3000, 2010});
    contiguous.Optimise();
    ASSERT_EQ(contiguous.Size(), 1u);
    EXPECT_EQ(contiguous[0], (DeltaInstruction{DeltaInstruction::COPY, 0, 5000, 10}));
}

// first makes B from A, and second makes C from B; the composed list makes C straight from A.
// second copies B[5..25): B[5..10) lies in first's add and becomes ADD 0,5, while B[10..25) lies
// in first's copy from A[100] and becomes COPY 5,15 from 100. The trailing add passes through
// unchanged.
TEST(DeltaComposeTest, ResolvesCopiesThroughTheFirstList)
{
    // first: B = add 10 (B[0..10)) + copy 20 from A[100..120)
    ZEL::DeltaInstructionList first;
    first.Append({DeltaInstruction::ADD, 0, 10, 0});
    first.Append({DeltaInstruction::COPY, 10, 20, 100});
    // second: C = copy B[5..25) + add 3
    ZEL::DeltaInstructionList second;
    second.Append({DeltaInstruction::COPY, 0, 20, 5});
    second.Append({DeltaInstruction::ADD, 20, 3, 0});
    ZEL::DeltaInstructionList composed;
    EXPECT_TRUE(composed.Compose(first, second));
    std::vector<DeltaInstruction> expected = {
        {DeltaInstruction::ADD, 0, 5, 0},
        {DeltaInstruction::COPY, 5, 15, 100},
        {DeltaInstruction::ADD, 20, 3, 0},
    };
    EXPECT_EQ(composed.Instructions(), expected);

    // far reads B[25..35), but first only describes 30 bytes of B, so Compose must report failure.
    ZEL::DeltaInstructionList beyond;
    ZEL::DeltaInstructionList far;
    far.Append({DeltaInstruction::COPY, 0, 10, 25});
    EXPECT_FALSE(beyond.Compose(first, far));
}

class DeltaApplyTest : public TempFolderTest {};

TEST_F(DeltaApplyTest, WritesInListOrderFromBaseAndData)
{
    // Two-byte base reads give "IJ", and four from offset 0 give "ABCD". The add's "xyz" sits at
    // data offset 2, which is its target offset, not its source field of 0, so adds read the data
    // source at target positions.
    WriteFile(Path("base"), "ABCDEFGHIJ");
    WriteFile(Path("data"), "..xyz.....");
    ZEL::DeltaInstructionList list;
    list.Append({DeltaInstruction::COPY, 0, 2, 8});
    list.Append({DeltaInstruction::ADD, 2, 3, 0});
    list.Append({DeltaInstruction::COPY, 5, 4, 0});
    ZEL::FileDataSource data(Path("data"));
    EXPECT_TRUE(ZEL::ApplyDelta(list, Path("base").c_str(), data, Path("out"), nullptr));
    EXPECT_EQ(ReadFile(Path("out")), "IJxyzABCD");
    // Without a base file a copy has nothing to copy from.
    EXPECT_FALSE(ZEL::ApplyDelta(list, nullptr, data, Path("out2"), nullptr));
    // An empty list needs no base, so a missing base is accepted and the output is created with
    // zero length.
    ZEL::DeltaInstructionList empty;
    EXPECT_TRUE(ZEL::ApplyDelta(empty, nullptr, data, Path("empty"), nullptr));
    EXPECT_EQ(ZEL::GetFileSize(Path("empty")), 0);
    // A base path that does not exist fails even though the list is otherwise sound.
    EXPECT_FALSE(ZEL::ApplyDelta(list, Path("missing").c_str(), data, Path("out3"), nullptr));
}

}  // namespace
