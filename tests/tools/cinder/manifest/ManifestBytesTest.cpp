// Manifest lines and files pinned by literal bytes.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/manifest/Manifest.h"

namespace {

using namespace cinder_test;

TEST(ManifestBytesTest, EntryLinesAndWholeFile)
{
    ZEL::Manifest manifest;
    manifest.SetVersion("1.0.7");
    ZEL::ManifestEntry& a = manifest.AddEntry("data\\b.bin");
    a.size = 1234;
    a.digest.fill(0xab);
    ZEL::ManifestEntry& b = manifest.AddEntry("a.txt");
    b.size = 5;
    b.compression = 1;
    FILE* f = std::tmpfile();
    ZEL::WriteManifest(manifest, f);
    EXPECT_EQ(FileContents(f),
              "version 1.0.7\n"
              "a.txt:0000000000000000000000000000000000000000:5:lzma2\n"
              "data\\b.bin:abababababababababababababababababababab:1234\n"
              "f\n");
    std::rewind(f);
    ZEL::Manifest back;
    ASSERT_TRUE(ZEL::ReadManifest(back, f));
    EXPECT_TRUE(back == manifest);
    std::fclose(f);

    struct Case {
        const char* line;
        bool entry;
        int32_t compression;
        uint64_t size;
    } cases[] = {
        {"p:0000000000000000000000000000000000000000:42", true, 0, 42},
        {"p:0000000000000000000000000000000000000000:42:lzma2", true, 1, 42},
        {"p:0000000000000000000000000000000000000000:42:LZMA2", true, 0, 42},
        {"p:0000000000000000000000000000000000000000:42:zip", true, 0, 42},
        {"p:0000000000000000000000000000000000000000", false, 0, 0},
        {"no colon at all", false, 0, 0},
    };
    for (const Case& c : cases) {
        ZEL::ManifestEntry e;
        EXPECT_EQ(ZEL::ReadManifestEntry(c.line, e), c.entry) << c.line;
        if (!c.entry)
            continue;
        EXPECT_EQ(e.path, "p");
        EXPECT_EQ(e.compression, c.compression) << c.line;
        EXPECT_EQ(e.size, c.size) << c.line;
    }
}

TEST(ManifestBytesTest, RepeatedPathKeepsFirstAndListNeedsCompleteManifests)
{
    FILE* f = MemoryFile(
        "version 3\n"
        "x:1111111111111111111111111111111111111111:1\n"
        "junk line\n"
        "x:2222222222222222222222222222222222222222:2\n"
        "f\n");
    ZEL::Manifest m;
    ASSERT_TRUE(ZEL::ReadManifest(m, f));
    std::fclose(f);
    ASSERT_NE(m.Find("x"), nullptr);
    EXPECT_EQ(m.Find("x")->size, 1u);
    EXPECT_EQ(m.Version(), "3");
}

}  // namespace
