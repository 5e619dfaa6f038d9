// The bundle set: ranges served across slices and bundles, stored once, compressed parts.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/bundle/BundleSet.h"
#include "cinder/codec/Lzma2File.h"
#include "cinder/util/FileOperations.h"

namespace {

using namespace cinder_test;

class BundleSetTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // p holds 36 bytes: the digits at offsets 0 to 9 and the letters a to z at offsets 10 to
        // 35.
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
    // The 10 bytes of p[0,10), the 5 new bytes of p[10,15) and the 5 bytes of q[2,7) make 20.
    EXPECT_EQ(prepared.Bundles()[0]->TotalBytes(), 20u);

    ZEL::BundleSet set;
    // The reader's data folder is the bundle folder, and bundles are opened there by file name.
    set.SetDataFolder(Path("bundles"));
    ASSERT_TRUE(set.OpenBundle("set.0"));
    ASSERT_TRUE(set.OpenBundle("other.0"));
    EXPECT_FALSE(set.OpenBundle("missing"));
    // Offsets are those of the source files: p is stored as [0,15) in set.0 and as [15,20) and
    // [25,30) in other.0, and q is stored as [2,7).
    struct Case {
        const char* path;
        uint64_t offset, length;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"p", 3, 15, true, "3456789abcdefgh"},  // three slices, two bundles
        {"q", 2, 5, true, "QQQQQ"},
        {"p", 0, 0, true, ""},    // nothing to read
        {"p", 40, 0, true, ""},   // nothing to read, even beyond the slices
        {"p", 18, 5, false, ""},  // runs into the gap [20,25)
        {"p", 22, 2, false, ""},  // starts in the gap
        {"q", 0, 2, false, ""},   // before the first slice
        {"nobody", 0, 1, false, ""},
    };
    for (const Case& c : cases) {
        FILE* out = std::tmpfile();
        // Bytes go to out, which is only checked when the read is expected to succeed.
        bool ok = set.ReadRange(c.path, c.offset, c.length, out, nullptr);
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
    // The same range is saved once plain and once with compression 1, each set writing to its own
    // folder.
    for (auto [set, folder, compression] : {std::tuple{&plain, "plain", 0}, std::tuple{&packed, "packed", 1}}) {
        set->SetCompression(compression);
        set->SetDataFolder(Path("new"));
        set->SetBundleFolder(Path(folder));
        set->SetBaseName("b");
        set->AddRange(*set->Bundles()[0], "p", 0, 36);
        ASSERT_TRUE(set->SaveAll());
    }
    // The compressed bundle keeps the name b.0, and no side file is left behind.
    EXPECT_FALSE(std::filesystem::exists(Path("packed/b.0.compressed")));
    const std::string plainBytes = ReadFile(Path("plain/b.0"));
    ASSERT_NE(ReadFile(Path("packed/b.0")), plainBytes);

    FILE* in = ZEL::OpenFileUtf8(Path("packed/b.0"), "rb");
    ASSERT_NE(in, nullptr);
    FILE* out = std::tmpfile();
    // Decompressing the packed file must give the plain file byte for byte, so compression covers
    // the whole bundle file.
    EXPECT_TRUE(ZEL::Lzma2DecompressFile(in, out, nullptr));
    EXPECT_EQ(FileContents(out), plainBytes);
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
