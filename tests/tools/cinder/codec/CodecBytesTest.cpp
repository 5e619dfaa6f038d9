// Byte encodings pinned by literal bytes: varints, zigzag numbers, strings, the engine's digest
// and its hexadecimal form.
#include "tools/cinder/CoreTestSupport.h"

#include <openssl/evp.h>

#include "cinder/codec/BinaryReadWrite.h"
#include "cinder/codec/HexDigits.h"
#include "cinder/codec/Sha1.h"

namespace {

using namespace cinder_test;

// Each case writes one value through Encode and compares the hex of its bytes; for 300, the low
// seven bits 0x2C gain the continue bit to become 0xAC, and 300>>7 = 2 follows, giving ac02.
TEST(StreamEncodingTest, VarintAndZigzagBytes)
{
    // Zigzag maps -1 to 1 and 1 to 2, so 54321 becomes 108642, whose varint is e2 d0 06; INT64_MIN
    // maps to UINT64_MAX, hence the same ten bytes as varint64 max.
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
    // The fourteen bytes are the table's zigzag32 54321, zigzag64 -1 and varint64 max back to
    // back, so each read must stop exactly at its own value's last byte.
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

    // Seven bytes, more than the five a 32-bit varint needs, must fail, and so must a lone byte
    // whose continue bit promises more input.
    ZEL::BinaryReadWrite overlong(MemoryFile(std::string(6, '\x80') + "\x01"));
    uint32_t v32;
    EXPECT_FALSE(overlong.ReadVarint32(v32));
    ZEL::BinaryReadWrite cut(MemoryFile("\x80"));
    EXPECT_FALSE(cut.ReadVarint32(v32));
}

TEST(EngineDigestTest, CountsBytesInTheLengthField)
{
    // OpenSSL's SHA-1 is the reference; the engine agrees on empty input, where the length field
    // is zero in any unit, and differs for "abc", which the test's name ties to that field.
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
    EXPECT_NE(engine("abc"), standard("abc"));
    EXPECT_EQ(engine("abc"), "ffc36030cd405c2dfd8be8ab34e4ded35c034af8");  // an independent model gives the same

    // Fed in odd pieces, the digest is the same as in one piece.
    std::string data = RandomBytes(100000, 7);
    ZEL::Sha1 sha;
    size_t at = 0;
    // The steps add up to 5289 bytes and land just before, on and just after 64-byte block edges;
    // the remaining 94711 bytes go in one call.
    for (size_t step : {1, 63, 64, 65, 1000, 4096}) {
        ASSERT_EQ(sha.Input(data.data() + at, step), 0);
        at += step;
    }
    ASSERT_EQ(sha.Input(data.data() + at, data.size() - at), 0);
    ZEL::FileDigest pieces;
    ASSERT_TRUE(sha.Result(pieces.data()));
    EXPECT_EQ(ZEL::HexDigits::FromDigest(pieces), engine(data));
    // After Result, Input returns -1, as it also does for a null pointer or a zero length.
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
    // "g1" decoding to 0xF1 shows that a non-digit takes nibble F while the valid digit beside it
    // still counts.
    ZEL::HexDigits::ToDigest("g1", d);
    EXPECT_EQ(d[0], 0xF1);
}

}  // namespace
