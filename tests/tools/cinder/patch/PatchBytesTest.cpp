// Delta lists and patch descriptions pinned by literal bytes, in text and binary form.
#include "tools/cinder/CoreTestSupport.h"

#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/patch/DeltaInstructionList.h"
#include "cinder/patch/PatchSet.h"

namespace {

using namespace cinder_test;

// The reader keeps only two instructions. The add line with three fields and the unknown "zzz"
// line are dropped without failing, and nothing after the f line is read.
TEST(DeltaListBytesTest, TextAndBinaryForms)
{
    FILE* text = MemoryFile("a0,10\nc10,5,100\na15,2,3\nzzz\nf\nafter the end\n");
    ZEL::DeltaInstructionList list;
    ASSERT_TRUE(list.ReadText(text));
    std::fclose(text);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0], (ZEL::DeltaInstruction{ZEL::DeltaInstruction::ADD, 0, 10, 0}));
    EXPECT_EQ(list[1], (ZEL::DeltaInstruction{ZEL::DeltaInstruction::COPY, 10, 5, 100}));

    // Writes only the kept instructions, each in full, and closes the list with "f".
    FILE* out = std::tmpfile();
    list.WriteText(out);
    EXPECT_EQ(FileContents(out), "a0,10\nc10,5,100\nf\n");
    std::fclose(out);

    // The binary form stores no target offsets: 'a' 10, then 'c' 5 100 (0x64), then 'f'. back
    // still equals list, so reading rebuilds targets from the running length total.
    std::string binary = Encode([&](auto& s) { list.WriteBinary(s); });
    EXPECT_EQ(binary, std::string("a\x0a"
                                  "c\x05\x64"
                                  "f"));
    ZEL::BinaryReadWrite in(MemoryFile(binary));
    ZEL::DeltaInstructionList back;
    ASSERT_TRUE(back.ReadBinary(in));
    EXPECT_TRUE(back == list);
}

// Per instruction the bytes are: type, path, zigzag old size (3→0x06), 20-byte old digest, zigzag
// new size (4→0x08), 20-byte new digest (filled with 1), then deltas. The delete has old size
// 9→0x12 and new size 0, and is followed by no delta list.
TEST(PatchDescriptionBytesTest, BinaryFormStartsWithMagicAndRoundTrips)
{
    ZEL::PatchSet patch;
    patch.SetVersions("1", "2");
    ZEL::PatchInstruction m;
    m.m_type = ZEL::PatchInstruction::MODIFY;
    m.m_path = "d\\f";
    m.m_oldSize = 3;
    m.m_newSize = 4;
    m.m_newDigest.fill(1);
    m.m_deltas.Append({ZEL::DeltaInstruction::COPY, 0, 3, 0});
    m.m_deltas.Append({ZEL::DeltaInstruction::ADD, 3, 1, 0});
    patch.Append(m);
    ZEL::PatchInstruction d;
    d.m_type = ZEL::PatchInstruction::DELETE;
    d.m_path = "gone";
    d.m_oldSize = 9;
    patch.Append(d);

    // The process id in the name keeps concurrent test runs from sharing the file.
    std::string path =
        (std::filesystem::temp_directory_path() / ("cinder-core-desc-" + std::to_string(getpid()))).string();
    ASSERT_TRUE(patch.SaveBinary(path));
    std::string bytes = ReadFile(path);
    std::string expected = std::string("\xe2\xd0\x06", 3) + "\x05patch" +
                           "\x01"
                           "1" +
                           "\x01"
                           "2" +
                           "m" +
                           "\x03"
                           "d\\f" +
                           "\x06" + std::string(20, '\0') + "\x08" + std::string(20, '\x01') + "c\x03" +
                           std::string(1, '\0') +
                           "a\x01"
                           "f" +
                           "d" +
                           "\x04"
                           "gone" +
                           "\x12" + std::string(20, '\0') + std::string(1, '\0') + std::string(20, '\0');
    EXPECT_EQ(Hex(bytes), Hex(expected));
    ZEL::PatchSet back;
    ASSERT_TRUE(back.Load(path));
    ASSERT_EQ(back.Instructions().size(), 2u);
    EXPECT_EQ(back.Instructions()[0].m_deltas, m.m_deltas);
    EXPECT_EQ(back.Instructions()[1].m_type, ZEL::PatchInstruction::DELETE);

    // Saving text to the same path replaces the binary file. Digests are written as 40 hex
    // characters, and the delete line carries no delta block or "f" line.
    ASSERT_TRUE(patch.SaveText(path));
    EXPECT_EQ(ReadFile(path),
              "patch 1 2\n"
              "m:d\\f:3:0000000000000000000000000000000000000000:4:0101010101010101010101010101010101010101\n"
              "c0,3,0\na3,1\nf\n"
              "d:gone:9:0000000000000000000000000000000000000000:0:0000000000000000000000000000000000000000\n");
    ZEL::PatchSet text;
    ASSERT_TRUE(text.Load(path));
    EXPECT_EQ(text.Instructions().size(), 2u);
    std::filesystem::remove(path);
}

}  // namespace
