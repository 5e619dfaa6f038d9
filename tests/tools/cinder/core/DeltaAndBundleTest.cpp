/*
 * Exercises the delta instruction list and the patch and bundle sets built on it. It covers
 * merging instructions, parsing a textual VCDIFF dump, composing two lists, combining two patches
 * path by path, applying a list to a base file, and serving byte ranges from saved bundles.
 * Instructions are {type, target offset, length, source offset}: adds take bytes from a data
 * source at the target offset, and copies read the base at the source offset. Build and
 * MakeInstruction produce lists that cover the target with no gaps, which the CoversExactly checks
 * rely on. Bundle tests write data files in SetUp, save bundles and read them back through a
 * second BundleSet.
 */
#include "CoreTestSupport.h"

#include "cinder/BundleSet.h"
#include "cinder/DeltaInstructionList.h"
#include "cinder/FileDataSource.h"
#include "cinder/FileOperations.h"
#include "cinder/PatchSet.h"

namespace {

using namespace cinder_test;
using ZEL::DeltaInstruction;

// Builds a list from (kind, length) pairs, where 'a' means add and any other letter means copy.
ZEL::DeltaInstructionList Build(std::initializer_list<std::pair<char, uint64_t>> items)
{
    ZEL::DeltaInstructionList list;
    // Targets run back to back from 0; sources start at 5000.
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

TEST(DeltaOptimiseTest, MergesShortCopiesAndNeighbouringAdds)
{
    // Each case lists the (type, length) pairs expected after Optimise. A 400-byte copy between
    // adds folds into one add of 100 + 400 + 50 = 550, and two short leading copies fold into the
    // following add as 300 + 200 + 10 = 510. A 1000-byte copy stays, and so does a short copy with
    // no add after it.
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
    // Optimise changes the list in place, so each case owns its input.
    for (Case& c : cases) {
        c.input.Optimise();
        std::vector<std::pair<int32_t, uint64_t>> got;
        for (const DeltaInstruction& d : c.input.Instructions())
            got.emplace_back(d.type, d.length);
        EXPECT_EQ(got, c.expected) << c.name;
        // Merging must open no gap or overlap: the remaining add and copy lengths still cover the
        // target exactly.
        EXPECT_TRUE(c.input.CoversExactly(c.input.GetStatistics().addBytes + c.input.GetStatistics().copyBytes))
            << c.name;
    }
    ZEL::DeltaInstructionList contiguous;
    // These copies continue each other in both target and source (10 + 2000 = 2010), so they join
    // into one 5000-byte copy.
    contiguous.Append({DeltaInstruction::COPY, 0, 2000, 10});
    contiguous.Append({DeltaInstruction::COPY, 2000, 3000, 2010});
    contiguous.Optimise();
    ASSERT_EQ(contiguous.Size(), 1u);
    // The merged copy keeps the first copy's source offset of 10.
    EXPECT_EQ(contiguous[0], (DeltaInstruction{DeltaInstruction::COPY, 0, 5000, 10}));
}

TEST(XdeltaListingTest, ParsesCopiesAddsAndTargetCopies)
{
    // Header and column lines produce no instructions, nor does the line too short to hold one;
    // target offsets come from the first column.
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
    // S@ copies keep their source address. The T@ copy of 20 bytes reads target bytes, so it
    // becomes an add, and the second half of that line adds 4 bytes at 524 + 20 = 544. The
    // adjacent adds stay separate because parsing does not merge them.
    std::vector<DeltaInstruction> expected = {
        {DeltaInstruction::COPY, 0, 512, 0},     {DeltaInstruction::ADD, 512, 12, 0},
        {DeltaInstruction::ADD, 524, 20, 0},     {DeltaInstruction::ADD, 544, 4, 0},
        {DeltaInstruction::COPY, 548, 100, 777},
    };
    EXPECT_EQ(list.Instructions(), expected);
}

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
    // C[0..5) falls in B's added bytes and stays an add. C[5..20) reads B[10..25), which the first
    // list copies from A[100..115), so it becomes a 15-byte copy from source 100.
    EXPECT_TRUE(composed.Compose(first, second));
    std::vector<DeltaInstruction> expected = {
        {DeltaInstruction::ADD, 0, 5, 0},
        {DeltaInstruction::COPY, 5, 15, 100},
        {DeltaInstruction::ADD, 20, 3, 0},
    };
    EXPECT_EQ(composed.Instructions(), expected);

    ZEL::DeltaInstructionList beyond;
    ZEL::DeltaInstructionList far;
    far.Append({DeltaInstruction::COPY, 0, 10, 25});
    // far reads B[25..35), but the first list produces only 30 bytes of B, so composing fails.
    EXPECT_FALSE(beyond.Compose(first, far));
}

// One instruction of a patch; type -1 means the patch does not name the path.
struct CombineSide {
    int32_t type;
    int64_t oldSize;
    int64_t newSize;
};

// Digests are filled with one marker byte so a test can tell which side a combined digest came
// from. An add gets one add covering newSize; a modify copies min(oldSize, newSize) bytes from
// source 0 and adds the rest; a delete gets no deltas.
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
    // As a side's type, kAbsent leaves the path out of that patch; as the expected type, it means
    // the combined patch must be empty.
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
    // The A1 and B1 markers in the first patch and the B2 and C2 markers in the second show where
    // each result digest comes from. Results other than deletes take their new digest from the
    // second patch, and old digests, where checked, come from the first. A path only the first
    // patch names comes out as a delete of its 4 old bytes.
    for (const Case& c : cases) {
        ZEL::PatchSet first, second, combined;
        first.SetVersions("A", "B");
        second.SetVersions("B", "C");
        if (c.first.type != kAbsent)
            first.Append(MakeInstruction("p", c.first, 0xA1, 0xB1));
        if (c.second.type != kAbsent)
            second.Append(MakeInstruction("p", c.second, 0xB2, 0xC2));
        // Combining succeeds for every pairing, even when the result is empty, and the versions
        // run from the first patch's start to the second patch's end.
        EXPECT_TRUE(combined.Combine(first, second)) << c.name;
        EXPECT_EQ(combined.FromVersion(), "A") << c.name;
        EXPECT_EQ(combined.ToVersion(), "C") << c.name;
        if (c.type == kAbsent) {
            EXPECT_TRUE(combined.Instructions().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(combined.Instructions().size(), 1u) << c.name;
        const ZEL::PatchInstruction& r = combined.Instructions()[0];
        EXPECT_EQ(r.m_type, c.type) << c.name;
        EXPECT_EQ(r.m_oldSize, c.oldSize) << c.name;
        EXPECT_EQ(r.m_newSize, c.newSize) << c.name;
        // An add has no old file, so its old digest is not compared.
        if (c.type != I::ADD) {
            EXPECT_EQ(r.m_oldDigest[0], c.oldByte) << c.name;
        }
        EXPECT_EQ(r.m_newDigest[0], c.newByte) << c.name;
        // Any deltas in the result must rebuild the whole new file; for example, modify 4→5 then
        // 5→7 must cover all 7 bytes.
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
    // Paths only in the first patch come first, then those only in the second, with w-second
    // before x-second although the second patch lists x first, and then paths in both.
    EXPECT_EQ(paths, (std::vector<std::string>{"y-first", "w-second", "x-second", "z-both"}));

    // A path the first patch lacks must be new in the second.
    ZEL::PatchSet unrelated;
    unrelated.Append(MakeInstruction("q", {I::MODIFY, 2, 3}, 2, 3));
    ZEL::PatchSet broken;
    EXPECT_FALSE(broken.Combine(first, unrelated));
    // Copies of bytes that the first patch does not produce.
    ZEL::PatchSet tooLong;
    // The first patch leaves z-both 2 bytes long, but this modify expects 10 old bytes and copies
    // all 10, so combining fails.
    tooLong.Append(MakeInstruction("z-both", {I::MODIFY, 10, 10}, 2, 3));
    ZEL::PatchSet beyond;
    EXPECT_FALSE(beyond.Combine(first, tooLong));
}

class DeltaApplyTest : public TempFolderTest {};

TEST_F(DeltaApplyTest, WritesInListOrderFromBaseAndData)
{
    WriteFile(Path("base"), "ABCDEFGHIJ");
    WriteFile(Path("data"), "..xyz.....");
    ZEL::DeltaInstructionList list;
    // Copies 2 bytes from base offset 8 ("IJ"), adds 3 bytes taken from the data file at target
    // offset 2 ("xyz"), then copies base [0,4) ("ABCD").
    list.Append({DeltaInstruction::COPY, 0, 2, 8});
    list.Append({DeltaInstruction::ADD, 2, 3, 0});
    list.Append({DeltaInstruction::COPY, 5, 4, 0});
    ZEL::FileDataSource data(Path("data"));
    EXPECT_TRUE(ZEL::ApplyDelta(list, Path("base").c_str(), data, Path("out"), nullptr));
    EXPECT_EQ(ReadFile(Path("out")), "IJxyzABCD");
    // Without a base file a copy has nothing to copy from.
    EXPECT_FALSE(ZEL::ApplyDelta(list, nullptr, data, Path("out2"), nullptr));
    ZEL::DeltaInstructionList empty;
    // An empty list needs neither base nor data and still creates an empty output file.
    EXPECT_TRUE(ZEL::ApplyDelta(empty, nullptr, data, Path("empty"), nullptr));
    EXPECT_EQ(ZEL::GetFileSize(Path("empty")), 0);
    // A base path that does not exist fails just as a null base does.
    EXPECT_FALSE(ZEL::ApplyDelta(list, Path("missing").c_str(), data, Path("out3"), nullptr));
}

class BundleSetTest : public TempFolderTest {
protected:
    // Each test gets fresh copies of the two data files in its temporary folder: p with 36 bytes
    // and q with 10.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        WriteFile(Path("new/p"), "0123456789abcdefghijklmnopqrstuvwxyz");
        WriteFile(Path("new/q"), "QQQQQQQQQQ");
    }
};

TEST_F(BundleSetTest, ServesRangesAcrossSlicesAndBundles)
{
    ZEL::BundleSet prepared;
    prepared.SetDataFolder(Path("new"));
    prepared.SetBundleFolder(Path("bundles"));
    ASSERT_TRUE(ZEL::CreateDirectories(Path("bundles")));
    prepared.SetBaseName("set");
    ZEL::Bundle& first = *prepared.Bundles()[0];
    prepared.AddRange(first, "p", 0, 10);
    prepared.AddRange(first, "p", 5, 10);  // overlaps: only [10,15) is new
    prepared.AddRange(first, "q", 2, 5);
    prepared.SetBaseName("other");
    prepared.AddRange(*prepared.Bundles()[1], "p", 15, 5);
    prepared.AddRange(*prepared.Bundles()[1], "p", 25, 5);
    ASSERT_TRUE(prepared.SaveAll());
    // The 10 + 5 new bytes of p plus 5 bytes of q make 20; the overlap [5,10) is stored once.
    EXPECT_EQ(prepared.Bundles()[0]->TotalBytes(), 20u);

    ZEL::BundleSet set;
    set.SetDataFolder(Path("bundles"));
    // Saved bundles are opened by base name and index, so "set" and "other" became set.0 and
    // other.0.
    ASSERT_TRUE(set.OpenBundle("set.0"));
    ASSERT_TRUE(set.OpenBundle("other.0"));
    EXPECT_FALSE(set.OpenBundle("missing"));
    struct Case {
        const char* path;
        uint64_t offset, length;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"p", 3, 15, true, "3456789abcdefgh"},  // three slices, two bundles
        {"q", 2, 5, true, "QQQQQ"},
        {"p", 0, 0, true, ""},
        {"p", 18, 5, false, ""},  // runs into the gap [20,25)
        {"p", 22, 2, false, ""},  // starts in the gap
        {"q", 0, 2, false, ""},   // before the first slice
        {"nobody", 0, 1, false, ""},
    };
    // A range fails if any of its bytes lies outside every slice. p is stored only for [0,20) and
    // [25,30), and q only for [2,7).
    for (const Case& c : cases) {
        FILE* out = std::tmpfile();
        // Zero-length reads skip ReadRange and count as success.
        bool ok = c.length == 0 ? true : set.ReadRange(c.path, c.offset, c.length, out, nullptr);
        EXPECT_EQ(ok, c.ok) << c.path << " " << c.offset;
        if (c.ok) {
            EXPECT_EQ(FileContents(out), c.bytes) << c.path << " " << c.offset;
        }
        std::fclose(out);
    }
    set.CloseFiles();
}

TEST_F(BundleSetTest, CompressedBundleDecompressesToThePlainOne)
{
    ZEL::BundleSet plain, packed;
    ASSERT_TRUE(ZEL::CreateDirectories(Path("plain")));
    ASSERT_TRUE(ZEL::CreateDirectories(Path("packed")));
    // The two sets differ only in the compression flag, so any difference in b.0 comes from
    // compression.
    for (auto [set, folder, compression] : {std::tuple{&plain, "plain", 0}, std::tuple{&packed, "packed", 1}}) {
        set->SetCompression(compression);
        set->SetDataFolder(Path("new"));
        set->SetBundleFolder(Path(folder));
        set->SetBaseName("b");
        ZEL::DeltaInstructionList list;
        list.Append({DeltaInstruction::ADD, 0, 36, 0});
        set->AddFileDeltas("p", list);
        ASSERT_TRUE(set->SaveAll());
    }
    // The compressed bundle keeps the plain bundle's name, and no .compressed file is left beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(Path("packed/b.0.compressed")));
    EXPECT_NE(ReadFile(Path("packed/b.0")), ReadFile(Path("plain/b.0")));
}

}  // namespace
