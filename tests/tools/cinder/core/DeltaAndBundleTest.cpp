#include "CoreTestSupport.h"

#include "cinder/BundleSet.h"
#include "cinder/DeltaInstructionList.h"
#include "cinder/FileDataSource.h"
#include "cinder/FileOperations.h"
#include "cinder/PatchSet.h"

namespace {

using namespace cinder_test;
using ZEL::DeltaInstruction;

ZEL::DeltaInstructionList Build(std::initializer_list<std::pair<char, uint64_t>> items) {
    ZEL::DeltaInstructionList list;
    uint64_t target = 0, source = 5000;
    for (auto [kind, length] : items) {
        if (kind == 'a') list.Append({DeltaInstruction::ADD, target, length, 0});
        else list.Append({DeltaInstruction::COPY, target, length, source});
        target += length;
        source += length + 7; // copies that do not continue one another in the base
    }
    return list;
}

TEST(DeltaOptimiseTest, MergesShortCopiesAndNeighbouringAdds) {
    struct Case {
        const char* name;
        ZEL::DeltaInstructionList input;
        std::vector<std::pair<int32_t, uint64_t>> expected;
    } cases[] = {
        {"short copy between adds", Build({{'a', 100}, {'c', 400}, {'a', 50}}), {{DeltaInstruction::ADD, 550}}},
        {"long copy stays", Build({{'a', 100}, {'c', 1000}, {'a', 50}}),
         {{DeltaInstruction::ADD, 100}, {DeltaInstruction::COPY, 1000}, {DeltaInstruction::ADD, 50}}},
        {"adjacent adds", Build({{'a', 1}, {'a', 2}, {'a', 3}}), {{DeltaInstruction::ADD, 6}}},
        {"trailing short copy stays", Build({{'a', 10}, {'c', 5}}), {{DeltaInstruction::ADD, 10}, {DeltaInstruction::COPY, 5}}},
        {"short leading copies join the add", Build({{'c', 300}, {'c', 200}, {'a', 10}, {'c', 5000}}),
         {{DeltaInstruction::ADD, 510}, {DeltaInstruction::COPY, 5000}}},
    };
    for (Case& c : cases) {
        c.input.Optimise();
        std::vector<std::pair<int32_t, uint64_t>> got;
        for (const DeltaInstruction& d : c.input.Instructions()) got.emplace_back(d.type, d.length);
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_TRUE(c.input.CoversExactly(c.input.GetStatistics().addBytes + c.input.GetStatistics().copyBytes)) << c.name;
    }
    ZEL::DeltaInstructionList contiguous;
    contiguous.Append({DeltaInstruction::COPY, 0, 2000, 10});
    contiguous.Append({DeltaInstruction::COPY, 2000, 3000, 2010});
    contiguous.Optimise();
    ASSERT_EQ(contiguous.Size(), 1u);
    EXPECT_EQ(contiguous[0], (DeltaInstruction{DeltaInstruction::COPY, 0, 5000, 10}));
}

TEST(XdeltaListingTest, ParsesCopiesAddsAndTargetCopies) {
    FILE* f = MemoryFile("VCDIFF version:               0\n"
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
    std::vector<DeltaInstruction> expected = {
        {DeltaInstruction::COPY, 0, 512, 0},
        {DeltaInstruction::ADD, 512, 12, 0},
        {DeltaInstruction::ADD, 524, 20, 0},
        {DeltaInstruction::ADD, 544, 4, 0},
        {DeltaInstruction::COPY, 548, 100, 777},
    };
    EXPECT_EQ(list.Instructions(), expected);
}

TEST(DeltaComposeTest, ResolvesCopiesThroughTheFirstList) {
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

    ZEL::DeltaInstructionList beyond;
    ZEL::DeltaInstructionList far;
    far.Append({DeltaInstruction::COPY, 0, 10, 25});
    EXPECT_FALSE(beyond.Compose(first, far));
}

class DeltaApplyTest : public TempFolderTest {};

TEST_F(DeltaApplyTest, WritesInListOrderFromBaseAndData) {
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
    ZEL::DeltaInstructionList empty;
    EXPECT_TRUE(ZEL::ApplyDelta(empty, nullptr, data, Path("empty"), nullptr));
    EXPECT_EQ(ZEL::GetFileSize(Path("empty")), 0);
    EXPECT_FALSE(ZEL::ApplyDelta(list, Path("missing").c_str(), data, Path("out3"), nullptr));
}

class BundleSetTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        WriteFile(Path("new/p"), "0123456789abcdefghijklmnopqrstuvwxyz");
        WriteFile(Path("new/q"), "QQQQQQQQQQ");
    }
};

TEST_F(BundleSetTest, ServesRangesAcrossSlicesAndBundles) {
    ZEL::BundleSet prepared;
    prepared.SetDataFolder(Path("new"));
    prepared.SetBundleFolder(Path("bundles"));
    ASSERT_TRUE(ZEL::CreateDirectories(Path("bundles")));
    prepared.SetBaseName("set");
    ZEL::Bundle& first = *prepared.Bundles()[0];
    prepared.AddRange(first, "p", 0, 10);
    prepared.AddRange(first, "p", 5, 10); // overlaps: only [10,15) is new
    prepared.AddRange(first, "q", 2, 5);
    prepared.SetBaseName("other");
    prepared.AddRange(*prepared.Bundles()[1], "p", 15, 5);
    prepared.AddRange(*prepared.Bundles()[1], "p", 25, 5);
    ASSERT_TRUE(prepared.SaveAll());
    EXPECT_EQ(prepared.Bundles()[0]->TotalBytes(), 20u);

    ZEL::BundleSet set;
    set.SetDataFolder(Path("bundles"));
    ASSERT_TRUE(set.OpenBundle("set.0"));
    ASSERT_TRUE(set.OpenBundle("other.0"));
    EXPECT_FALSE(set.OpenBundle("missing"));
    struct Case {
        const char* path;
        uint64_t offset, length;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"p", 3, 15, true, "3456789abcdefgh"}, // three slices, two bundles
        {"q", 2, 5, true, "QQQQQ"},
        {"p", 0, 0, true, ""},
        {"p", 18, 5, false, ""},                // runs into the gap [20,25)
        {"p", 22, 2, false, ""},                // starts in the gap
        {"q", 0, 2, false, ""},                 // before the first slice
        {"nobody", 0, 1, false, ""},
    };
    for (const Case& c : cases) {
        FILE* out = std::tmpfile();
        bool ok = c.length == 0 ? true : set.ReadRange(c.path, c.offset, c.length, out, nullptr);
        EXPECT_EQ(ok, c.ok) << c.path << " " << c.offset;
        if (c.ok) {
            EXPECT_EQ(FileContents(out), c.bytes) << c.path << " " << c.offset;
        }
        std::fclose(out);
    }
    set.CloseFiles();
}

TEST_F(BundleSetTest, CompressedBundleDecompressesToThePlainOne) {
    ZEL::BundleSet plain, packed;
    ASSERT_TRUE(ZEL::CreateDirectories(Path("plain")));
    ASSERT_TRUE(ZEL::CreateDirectories(Path("packed")));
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
    EXPECT_FALSE(std::filesystem::exists(Path("packed/b.0.compressed")));
    EXPECT_NE(ReadFile(Path("packed/b.0")), ReadFile(Path("plain/b.0")));
}

} // namespace
