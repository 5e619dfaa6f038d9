// Two patches that follow one another combined into one.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/patch/PatchSet.h"

namespace {

using namespace cinder_test;
using ZEL::DeltaInstruction;

// Describes one patch's instruction for a path; a test gives it the type kAbsent (-1) to mean that
// patch has no instruction for the path.
struct CombineSide {
    int32_t type;
    int64_t oldSize;
    int64_t newSize;
};

// Fills each digest with one byte, so a test can tell from a result's first digest byte which
// patch the digest came from. Delta entries read as {type, target offset, length, source offset},
// and a DELETE gets no entries.
ZEL::PatchInstruction MakeInstruction(const std::string& path, CombineSide side, uint8_t oldByte, uint8_t newByte)
{
    ZEL::PatchInstruction i;
    i.m_type = side.type;
    i.m_path = path;
    i.m_oldSize = side.oldSize;
    i.m_oldDigest.fill(oldByte);
    i.m_newSize = side.newSize;
    i.m_newDigest.fill(newByte);
    if (side.type == ZEL::PatchInstruction::ADD) {
        i.m_deltas.Append({DeltaInstruction::ADD, 0, static_cast<uint64_t>(side.newSize), 0});
    } else if (side.type == ZEL::PatchInstruction::MODIFY) {
        // Copies the shared prefix and adds the rest, so the list covers exactly newSize bytes;
        // e.g. MODIFY 4 to 5 gives COPY at 0 of 4 bytes and then ADD at 4 of 1 byte.
        const uint64_t kept = static_cast<uint64_t>(std::min(side.oldSize, side.newSize));
        i.m_deltas.Append({DeltaInstruction::COPY, 0, kept, 0});
        if (static_cast<uint64_t>(side.newSize) > kept)
            i.m_deltas.Append({DeltaInstruction::ADD, kept, static_cast<uint64_t>(side.newSize) - kept, 0});
    }
    return i;
}

TEST(PatchCombineTest, EveryPairOfInstructionsCombines)
{
    using I = ZEL::PatchInstruction;
    // No instruction type is negative, so -1 can mark a side or a result that is absent.
    constexpr int32_t kAbsent = -1;
    struct Case {
        const char* name;
        CombineSide first;   // A to B: old bytes 0xA1, new bytes 0xB1
        CombineSide second;  // B to C: old bytes 0xB2, new bytes 0xC2
        int32_t type;        // kAbsent: nothing in the result
        int64_t oldSize;
        uint8_t oldByte;
        int64_t newSize;
        uint8_t newByte;
    } cases[] = {
        {"only first", {I::MODIFY, 4, 5}, {kAbsent, 0, 0}, I::DELETE, 4, 0xA1, 0, 0x00},
        {"only second, an add", {kAbsent, 0, 0}, {I::ADD, 0, 6}, I::ADD, 0, 0xB2, 6, 0xC2},
        {"add then delete", {I::ADD, 0, 5}, {I::DELETE, 5, 0}, kAbsent, 0, 0, 0, 0},
        {"add then modify", {I::ADD, 0, 5}, {I::MODIFY, 5, 7}, I::ADD, 0, 0xA1, 7, 0xC2},
        {"modify then modify", {I::MODIFY, 4, 5}, {I::MODIFY, 5, 7}, I::MODIFY, 4, 0xA1, 7, 0xC2},
        {"delete then add", {I::DELETE, 4, 0}, {I::ADD, 0, 9}, I::MODIFY, 4, 0xA1, 9, 0xC2},
        {"modify then delete", {I::MODIFY, 4, 5}, {I::DELETE, 5, 0}, I::DELETE, 4, 0xA1, 0, 0x00},
        {"delete then modify", {I::DELETE, 4, 0}, {I::MODIFY, 5, 7}, kAbsent, 0, 0, 0, 0},
        {"add then add", {I::ADD, 0, 5}, {I::ADD, 0, 7}, kAbsent, 0, 0, 0, 0},
    };
    // Each case uses fresh patch sets holding at most the one path "p". Combine is expected to
    // succeed even when the result holds nothing, as in "add then add".
    for (const Case& c : cases) {
        ZEL::PatchSet first, second, combined;
        first.SetVersions("A", "B");
        second.SetVersions("B", "C");
        if (c.first.type != kAbsent)
            first.Append(MakeInstruction("p", c.first, 0xA1, 0xB1));
        if (c.second.type != kAbsent)
            second.Append(MakeInstruction("p", c.second, 0xB2, 0xC2));
        EXPECT_TRUE(combined.Combine(first, second)) << c.name;
        EXPECT_EQ(combined.FromVersion(), "A") << c.name;
        EXPECT_EQ(combined.ToVersion(), "C") << c.name;
        // An absent result must leave no instruction at all, and the size and digest checks below
        // do not apply.
        if (c.type == kAbsent) {
            EXPECT_TRUE(combined.Instructions().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(combined.Instructions().size(), 1u) << c.name;
        const ZEL::PatchInstruction& r = combined.Instructions()[0];
        EXPECT_EQ(r.m_type, c.type) << c.name;
        EXPECT_EQ(r.m_oldSize, c.oldSize) << c.name;
        EXPECT_EQ(r.m_newSize, c.newSize) << c.name;
        // An ADD has no old side: its expected old size is 0, so only its new digest is compared.
        if (c.type != I::ADD) {
            EXPECT_EQ(r.m_oldDigest[0], c.oldByte) << c.name;
        }
        EXPECT_EQ(r.m_newDigest[0], c.newByte) << c.name;
        // Deltas that are present must produce each new byte exactly once; e.g. "modify then
        // modify" must cover 7 bytes.
        if (r.HasDeltas()) {
            EXPECT_TRUE(r.m_deltas.CoversExactly(static_cast<uint64_t>(r.m_newSize))) << c.name;
        }
    }
}

TEST(PatchCombineTest, PassesGoInOrderAndInconsistentPatchesFail)
{
    using I = ZEL::PatchInstruction;
    ZEL::PatchSet first, second;
    first.Append(MakeInstruction("z-both", {I::MODIFY, 1, 2}, 1, 2));
    first.Append(MakeInstruction("y-first", {I::MODIFY, 1, 2}, 1, 2));
    second.Append(MakeInstruction("x-second", {I::ADD, 0, 3}, 0, 3));
    second.Append(MakeInstruction("z-both", {I::MODIFY, 2, 3}, 2, 3));
    second.Append(MakeInstruction("w-second", {I::ADD, 0, 3}, 0, 3));
    ZEL::PatchSet combined;
    ASSERT_TRUE(combined.Combine(first, second));
    std::vector<std::string> paths;
    for (const auto& i : combined.Instructions())
        paths.push_back(i.m_path);
    // The path found only in the first patch comes first. The second patch's paths follow as w, x,
    // z, not in the order they were appended (x, z, w).
    EXPECT_EQ(paths, (std::vector<std::string>{"y-first", "w-second", "x-second", "z-both"}));

    // A path the first patch lacks must be new in the second.
    ZEL::PatchSet unrelated;
    unrelated.Append(MakeInstruction("q", {I::MODIFY, 2, 3}, 2, 3));
    ZEL::PatchSet broken;
    EXPECT_FALSE(broken.Combine(first, unrelated));
    // Copies of bytes that the first patch does not produce.
    ZEL::PatchSet tooLong;
    // The first patch makes z-both 2 bytes long, but this instruction copies 10 bytes from offset
    // 0 of it, which reads past what that patch produces.
    tooLong.Append(MakeInstruction("z-both", {I::MODIFY, 10, 10}, 2, 3));
    ZEL::PatchSet beyond;
    EXPECT_FALSE(beyond.Combine(first, tooLong));
}

}  // namespace
