// Manifest lines and files pinned by literal bytes.
#include "tools/cinder/CoreTestSupport.h"

#include <list>
#include <string>
#include <vector>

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
    // The expected bytes show a.txt written first although it was added second, and each digest as
    // 40 hex digits. Compression 1 appears as a ":lzma2" suffix while 0 has none, and a final "f"
    // line closes the manifest.
    EXPECT_EQ(FileContents(f),
              "version 1.0.7\n"
              "a.txt:0000000000000000000000000000000000000000:5:lzma2\n"
              "data\\b.bin:abababababababababababababababababababab:1234\n"
              "f\n");
    std::rewind(f);
    ZEL::Manifest back;
    // Reading the same bytes back from the start must give a manifest equal to the one written.
    ASSERT_TRUE(ZEL::ReadManifest(back, f));
    EXPECT_TRUE(back == manifest);
    std::fclose(f);

    // Only the exact lowercase "lzma2" suffix sets compression to 1; any other suffix still makes
    // a valid entry with 0. A line missing its size field, or with no colon, is no entry.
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

TEST(ManifestBytesTest, RepeatedPathKeepsFirstAndOtherLinesAreSkipped)
{
    FILE* f = MemoryFile(
        "version 3\n"
        "x:1111111111111111111111111111111111111111:1\n"
        "junk line\n"
        "x:2222222222222222222222222222222222222222:2\n"
        "f\n");
    ZEL::Manifest m;
    // The read succeeds despite the junk line. Of the two lines for "x", the first wins: size 1,
    // not 2.
    ASSERT_TRUE(ZEL::ReadManifest(m, f));
    std::fclose(f);
    ASSERT_NE(m.Find("x"), nullptr);
    EXPECT_EQ(m.Find("x")->size, 1u);
    EXPECT_EQ(m.Version(), "3");
}

class ManifestListTest : public TempFolderTest {};

TEST_F(ManifestListTest, ReadsWholeManifestsAndRefusesOneCutShort)
{
    // A recovery manifest list: manifests one after the other, each ended by its "f" line.
    const std::string digest(40, '0');
    // Each manifest holds one entry and ends with its "f" line, which the list reader needs to
    // close it.
    const std::string one = "version 1\na:" + digest + ":1\nf\n";
    const std::string two = "version 2\nb:" + digest + ":2\nf\n";
    // Blank or whitespace-only lines before, between or after manifests are ignored, and CRLF
    // endings are accepted. The read fails if the last manifest has no "f" line, if a non-header
    // line appears where a manifest should start, or if there is no manifest at all.
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        std::vector<std::string> versions;
    } cases[] = {
        {"two manifests", one + two, true, {"1", "2"}},
        {"blank line after the last", one + "\n", true, {"1"}},
        {"blank lines and blanks after the last", one + two + "\n \t\n\n", true, {"1", "2"}},
        {"blank lines between and before", "\n" + one + "\n\n" + two, true, {"1", "2"}},
        {"carriage return lines", one + "\r\n", true, {"1"}},
        {"last one cut short", one + "version 2\na:" + digest, false, {}},
        {"last one only a header", one + "version 2\n", false, {}},
        {"a line that is no header", one + "junk\n", false, {}},
        {"empty file", "", false, {}},
        {"only blank lines", "\n\n", false, {}},
    };
    for (const Case& c : cases) {
        WriteFile(Path("list"), c.text);
        std::list<ZEL::Manifest> list;
        EXPECT_EQ(ZEL::ReadManifestList(Path("list"), list), c.ok) << c.name;
        // The list contents are not checked after a failed read.
        if (!c.ok)
            continue;
        std::vector<std::string> versions;
        for (const ZEL::Manifest& m : list)
            versions.push_back(m.Version());
        EXPECT_EQ(versions, c.versions) << c.name;
        EXPECT_EQ(list.front().GetEntries().size(), 1u) << c.name;
    }
}

}  // namespace
