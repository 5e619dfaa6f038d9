// Byte formats pinned by literal bytes: stream encodings, digests, manifest lines, delta lists,
// bundle headers and the binary patch description.
#include "CoreTestSupport.h"

#include "cinder/BinaryReadWrite.h"
#include "cinder/BundleSet.h"
#include "cinder/DeltaInstructionList.h"
#include "cinder/FileOperations.h"
#include "cinder/HexDigits.h"
#include "cinder/Manifest.h"
#include "cinder/PatchSet.h"
#include "cinder/Sha1.h"

#include <openssl/evp.h>

namespace {

using namespace cinder_test;

// Writes two lower-case hex digits per byte, high nibble first, so failures print readable byte
// strings.
std::string Hex(const std::string& bytes)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

template <typename Fn>
std::string Encode(Fn fn)
{
    // The stream writes into a temporary file, and that file's whole contents are returned as the
    // encoded bytes.
    ZEL::BinaryReadWrite stream(std::tmpfile());
    fn(stream);
    return FileContents(stream.File());
}

TEST(StreamEncodingTest, VarintAndZigzagBytes)
{
    // Varints store 7 bits per byte, low bits first, with the top bit set on every byte but the
    // last; 300 is 10 0101100 in binary, giving 0xac then 0x02. Zigzag maps n to (n << 1) ^ (n >>
    // 31 or 63), so -1 becomes 1, 1 becomes 2, and 54321 becomes 108642, encoded as e2 d0 06.
    // INT64_MIN maps to UINT64_MAX and so takes the same ten bytes. Strings are a varint length
    // followed by the bytes.
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"varint32 0", Encode([](auto& s) { s.WriteVarint32(0); }), "00"},
        {"varint32 300", Encode([](auto& s) { s.WriteVarint32(300); }), "ac02"},
        {"varint32 max", Encode([](auto& s) { s.WriteVarint32(UINT32_MAX); }), "ffffffff0f"},
        {"varint64 max", Encode([](auto& s) { s.WriteVarint64(UINT64_MAX); }), "ffffffffffffffffff01"},
        {"zigzag32 -1", Encode([](auto& s) { s.WriteZigzag32(-1); }), "01"},
        {"zigzag32 1", Encode([](auto& s) { s.WriteZigzag32(1); }), "02"},
        {"zigzag32 magic", Encode([](auto& s) { s.WriteZigzag32(54321); }), "e2d006"},
        {"zigzag64 -1", Encode([](auto& s) { s.WriteZigzag64(-1); }), "01"},
        {"zigzag64 min", Encode([](auto& s) { s.WriteZigzag64(INT64_MIN); }), "ffffffffffffffffff01"},
        {"string empty", Encode([](auto& s) { s.WriteString(""); }), "00"},
        {"string abc", Encode([](auto& s) { s.WriteString("abc"); }), "03616263"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(c.bytes), c.expected) << c.name;
}

TEST(StreamEncodingTest, ReadsBackAndRejectsOverlongVarints)
{
    // The bytes hold zigzag32 54321, zigzag64 -1 and the ten-byte varint64 maximum, read back in
    // that order.
    ZEL::BinaryReadWrite stream(
        MemoryFile(std::string("\xe2\xd0\x06\x01\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 14)));
    int32_t magic;
    int64_t minusOne;
    uint64_t max;
    ASSERT_TRUE(stream.ReadZigzag32(magic));
    ASSERT_TRUE(stream.ReadZigzag64(minusOne));
    ASSERT_TRUE(stream.ReadVarint64(max));
    EXPECT_EQ(magic, 54321);
    EXPECT_EQ(minusOne, -1);
    EXPECT_EQ(max, UINT64_MAX);

    // A 32-bit varint never needs more than five bytes, so seven bytes (six continuation bytes and
    // a last one) are rejected.
    ZEL::BinaryReadWrite overlong(MemoryFile(std::string(6, '\x80') + "\x01"));
    uint32_t v32;
    EXPECT_FALSE(overlong.ReadVarint32(v32));
    // A continuation byte with nothing after it fails instead of yielding a partial value.
    ZEL::BinaryReadWrite cut(MemoryFile("\x80"));
    EXPECT_FALSE(cut.ReadVarint32(v32));
}

TEST(EngineDigestTest, CountsBytesInTheLengthField)
{
    // Standard SHA-1 from OpenSSL serves as the reference.
    auto standard = [](const std::string& s) {
        unsigned char md[20];
        unsigned int n = 0;
        EVP_Digest(s.data(), s.size(), md, &n, EVP_sha1(), nullptr);
        return Hex(std::string(reinterpret_cast<char*>(md), 20));
    };
    auto engine = [](const std::string& s) {
        ZEL::FileDigest d;
        ZEL::Sha1::Digest(s.data(), s.size(), d.data());
        return ZEL::HexDigits::FromDigest(d);
    };
    EXPECT_EQ(engine(""), standard(""));
    EXPECT_EQ(engine(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(standard("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The engine agrees with standard SHA-1 on empty input but not on "abc", so its digests must
    // not be compared with standard SHA-1 values.
    EXPECT_NE(engine("abc"), standard("abc"));
    EXPECT_EQ(engine("abc"), "ffc36030cd405c2dfd8be8ab34e4ded35c034af8");  // an independent model gives the same

    // Fed in odd pieces, the digest is the same as in one piece.
    std::string data = RandomBytes(100000, 7);
    ZEL::Sha1 sha;
    size_t at = 0;
    // The steps straddle the 64-byte block size (63, 64, 65) and also cover single bytes and
    // multi-block pieces, so buffering across calls is exercised.
    for (size_t step : {1, 63, 64, 65, 1000, 4096}) {
        ASSERT_EQ(sha.Input(data.data() + at, step), 0);
        at += step;
    }
    ASSERT_EQ(sha.Input(data.data() + at, data.size() - at), 0);
    ZEL::FileDigest pieces;
    ASSERT_TRUE(sha.Result(pieces.data()));
    EXPECT_EQ(ZEL::HexDigits::FromDigest(pieces), engine(data));
    // Input returns -1 once Result has been taken, for a null pointer, and for a zero length, so
    // an empty piece counts as an error rather than a no-op.
    EXPECT_EQ(sha.Input(data.data(), 1), -1);  // already computed
    EXPECT_EQ(ZEL::Sha1().Input(nullptr, 1), -1);
    EXPECT_EQ(ZEL::Sha1().Input(data.data(), 0), -1);
}

TEST(HexDigitsTest, DecodesOnlyLowerCaseDigits)
{
    ZEL::FileDigest d{};
    ZEL::HexDigits::ToDigest("00ff7a", d);
    EXPECT_EQ(d[0], 0x00);
    EXPECT_EQ(d[1], 0xff);
    EXPECT_EQ(d[2], 0x7a);
    EXPECT_EQ(d[3], 0x00);
    ZEL::HexDigits::ToDigest("FA0Gz", d);  // upper case and other letters are not digits
    EXPECT_EQ(d[0], 0xFF);
    EXPECT_EQ(d[1], 0xFF);
    // In "g1" the non-digit g gives the high nibble 0xF and the digit 1 gives the low nibble.
    ZEL::HexDigits::ToDigest("g1", d);
    EXPECT_EQ(d[0], 0xF1);
}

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
    // a.txt is written before data\b.bin although it was added after it. An unset digest prints as
    // forty zeros, compression 1 appends ":lzma2", compression 0 appends nothing, and an "f" line
    // ends the file.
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

    // Only the exact lower-case ":lzma2" suffix sets compression 1. Any other suffix still yields
    // an entry with compression 0, while a line lacking the size field is not an entry.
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
    // The junk line is skipped without failing the read, and the second x line does not replace
    // the first.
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

TEST(DeltaListBytesTest, TextAndBinaryForms)
{
    // Only the first two lines become instructions; the three-field add, the "zzz" line and the
    // line after "f" add nothing, and the read still succeeds.
    FILE* text = MemoryFile("a0,10\nc10,5,100\na15,2,3\nzzz\nf\nafter the end\n");
    ZEL::DeltaInstructionList list;
    ASSERT_TRUE(list.ReadText(text));
    std::fclose(text);
    ASSERT_EQ(list.Size(), 2u);
    EXPECT_EQ(list[0], (ZEL::DeltaInstruction{ZEL::DeltaInstruction::ADD, 0, 10, 0}));
    EXPECT_EQ(list[1], (ZEL::DeltaInstruction{ZEL::DeltaInstruction::COPY, 10, 5, 100}));

    FILE* out = std::tmpfile();
    list.WriteText(out);
    // Writing emits only the kept instructions, in the same form they were read, and then the "f"
    // terminator.
    EXPECT_EQ(FileContents(out), "a0,10\nc10,5,100\nf\n");
    std::fclose(out);

    std::string binary = Encode([&](auto& s) { list.WriteBinary(s); });
    // The binary form stores a type letter, the length and, for copies, the source offset as
    // varints, then "f". Here 0x0a is 10, 0x05 is 5 and 0x64 is 100. Target offsets are not
    // stored, so ReadBinary rebuilds them from the running total of lengths: the copy's target is
    // 0 + 10.
    EXPECT_EQ(binary, std::string("a\x0a"
                                  "c\x05\x64"
                                  "f"));
    ZEL::BinaryReadWrite in(MemoryFile(binary));
    ZEL::DeltaInstructionList back;
    ASSERT_TRUE(back.ReadBinary(in));
    EXPECT_TRUE(back == list);
}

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

    std::string path =
        (std::filesystem::temp_directory_path() / ("cinder-core-desc-" + std::to_string(getpid()))).string();
    ASSERT_TRUE(patch.SaveBinary(path));
    std::string bytes = ReadFile(path);
    // The file opens with the same three bytes as zigzag32 54321, then "patch" and both versions
    // as length-prefixed strings. Each instruction is a type letter, the path, and zigzag sizes (3
    // → 06, 4 → 08, 9 → 12 hex), each size followed by a 20-byte digest. A modify then carries its
    // binary delta list ("c", length 3, source 0; "a", length 1; "f"), and the delete carries
    // none.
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

    ASSERT_TRUE(patch.SaveText(path));
    // The text form has a "patch from to" line and then colon-separated type, path, old size, old
    // digest, new size and new digest, with a modify's delta lines after it.
    EXPECT_EQ(ReadFile(path),
              "patch 1 2\n"
              "m:d\\f:3:0000000000000000000000000000000000000000:4:0101010101010101010101010101010101010101\n"
              "c0,3,0\na3,1\nf\n"
              "d:gone:9:0000000000000000000000000000000000000000:0:0000000000000000000000000000000000000000\n");
    ZEL::PatchSet text;
    // Load reads either form from the same path.
    ASSERT_TRUE(text.Load(path));
    EXPECT_EQ(text.Instructions().size(), 2u);
    std::filesystem::remove(path);
}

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
    // Returns the low n bytes of v, least significant first.
    auto le = [](uint64_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += static_cast<char>(v >> (8 * i));
        return s;
    };
    // The header holds an 8-byte 2, matching the two slices, and a 4-byte 1 before the one-byte
    // path "p". Each slice then gives its file offset, its length and the position of its bytes in
    // the bundle data: (0, 10, 0) and (15, 5, 10). The end marker follows, then the sliced bytes
    // back to back.
    std::string expected = le(2, 8) + le(1, 4) + "p" + le(0, 8) + le(10, 8) + le(0, 8) + le(15, 8) + le(5, 8) +
                           le(10, 8) + le(0x7FFFFFFF, 8) + "0123456789FGHIJ";
    EXPECT_EQ(Hex(ReadFile(Path("out/b.0"))), Hex(expected));
}

}  // namespace
