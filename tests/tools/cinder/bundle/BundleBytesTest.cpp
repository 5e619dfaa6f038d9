// The bundle file pinned by literal bytes: header records, end marker, data area.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/bundle/BundleSet.h"
#include "cinder/util/FileOperations.h"

namespace {

using namespace cinder_test;

class BundleBytesTest : public TempFolderTest {};

TEST_F(BundleBytesTest, HeaderSlicesEndMarkerAndData)
{
    WriteFile(Path("data/p"), "0123456789ABCDEFGHIJ");
    ZEL::BundleSet set;
    set.SetDataFolder(Path("data"));
    set.SetBundleFolder(Path("out"));
    ASSERT_TRUE(ZEL::CreateDirectories(Path("out")));
    set.SetBaseName("b");
    set.AddRange(*const_cast<ZEL::Bundle*>(set.Bundles()[0].get()), "p", 0, 10);
    set.AddRange(*const_cast<ZEL::Bundle*>(set.Bundles()[0].get()), "p", 15, 5);
    ASSERT_TRUE(set.SaveAll());
    // Writes the n lowest bytes of v, least significant first: le(10, 4) gives 0a 00 00 00.
    auto le = [](uint64_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // The data area holds only the requested bytes, [0,10) and then [15,20), which are
    // "0123456789" and "FGHIJ": 15 bytes in all.
    std::string expected = le(2, 8) + le(1, 4) + "p" + le(0, 8) + le(10, 8) + le(0, 8) + le(15, 8) + le(5, 8) +
                           le(10, 8) + le(0x7FFFFFFF, 8) + "0123456789FGHIJ";
    // The strings are compared as hex so that a mismatch shows readable bytes.
    EXPECT_EQ(Hex(ReadFile(Path("out/b.0"))), Hex(expected));
}

}  // namespace
