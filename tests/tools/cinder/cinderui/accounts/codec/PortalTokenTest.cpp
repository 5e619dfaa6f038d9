// The portal's clipboard text decoded: pieces, blocks, hexadecimal pairs, trailing spaces and
// the limits, against data written by the tests' own encoder.
#include "cinder/cinderui/accounts/codec/PortalToken.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tools/cinder/cinderui/accounts/PortalTestSupport.h"

namespace ZEL {
namespace {

const std::string kPortalKey = "LPKEY0123456789abcdef";

std::string Decoded(const std::string& text, const std::string& key = kPortalKey)
{
    std::string out = "left over";
    EXPECT_TRUE(PortalToken::Decode(text, key, out)) << text;
    return out;
}

bool Fails(const std::string& text)
{
    std::string out;
    return !PortalToken::Decode(text, kPortalKey, out);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(PortalToken, DecodesPiecesBlocksAndEitherCase)
{
    struct Row {
        std::vector<std::string> pieces;
        std::string expected;
    };
    const Row rows[] = {
        {{"exactly16chars!!"}, "exactly16chars!!"},
        {{"host1;host2,1000;2000,tokenA,tokenB,a&b&c&d&e&f&player&h"},
         "host1;host2,1000;2000,tokenA,tokenB,a&b&c&d&e&f&player&h"},
        {{"first,", "second"}, "first,second"},
        {{"pad   "}, "pad"},             // the portal's padding goes
        {{"a  b  "}, "a  b"},            // inner spaces stay
        {{"one  ", "two  "}, "onetwo"},  // each piece is stripped on its own
        {{"", "after an empty piece"}, "after an empty piece"},
    };
    for (const Row& row : rows) {
        const std::string text = test::EncodePortalData(row.pieces, kPortalKey);
        EXPECT_EQ(row.expected, Decoded(text));
        EXPECT_EQ(row.expected, Decoded(Lower(text)));
    }
}

TEST(PortalToken, ABlockEndsAtItsFirstZeroByte)
{
    // "ab" then zeros in the first block, "cd" in the second: the zeros end only their block.
    std::string first("ab");
    first.append(14, '\0');
    const std::string text = test::EncryptPortalPiece(first, kPortalKey) + test::EncryptPortalPiece("cd", kPortalKey);
    EXPECT_EQ("abcd", Decoded(text));
}

TEST(PortalToken, APairIsReadUpToItsFirstNonHexadecimalCharacter)
{
    const std::string block = test::EncryptPortalPiece("some block text", kPortalKey);
    auto with = [&](const std::string& pair) { return block.substr(0, 30) + pair; };
    std::string asZero, asSeven, asNonHex, asSevenX;
    ASSERT_TRUE(PortalToken::Decode(with("00"), kPortalKey, asZero));
    ASSERT_TRUE(PortalToken::Decode(with("07"), kPortalKey, asSeven));
    ASSERT_TRUE(PortalToken::Decode(with("g7"), kPortalKey, asNonHex));
    ASSERT_TRUE(PortalToken::Decode(with("7x"), kPortalKey, asSevenX));
    EXPECT_EQ(asZero, asNonHex);
    EXPECT_EQ(asSeven, asSevenX);
}

TEST(PortalToken, RefusesBadLengthsAndEmptyText)
{
    const std::string block = test::EncryptPortalPiece("0123456789abcdef", kPortalKey);
    EXPECT_TRUE(Fails(""));
    EXPECT_TRUE(Fails(block.substr(0, 31)));
    EXPECT_TRUE(Fails(block + "0"));
    EXPECT_TRUE(Fails(block + "|" + block.substr(1)));  // one bad piece spoils the whole read

    // A piece of 249 blocks (7968 characters) is read; 250 blocks (8000) is too long.
    std::string piece;
    for (int i = 0; i < 249; ++i)
        piece += test::EncryptPortalPiece("0123456789abcdef", kPortalKey);
    std::string out;
    EXPECT_TRUE(PortalToken::Decode(piece, kPortalKey, out));
    EXPECT_EQ(249u * 16, out.size());
    EXPECT_TRUE(Fails(piece + test::EncryptPortalPiece("x", kPortalKey)));
}

TEST(PortalToken, RefusesAResultLongerThan4095Characters)
{
    const std::string half(2048, 'x');
    std::string out;
    EXPECT_TRUE(
        PortalToken::Decode(test::EncodePortalData({half, std::string(2047, 'y')}, kPortalKey), kPortalKey, out));
    EXPECT_EQ(4095u, out.size());
    EXPECT_TRUE(Fails(test::EncodePortalData({half, half}, kPortalKey)));
}

TEST(PortalToken, AnotherKeyGivesOtherText)
{
    const std::string text = test::EncodePortalData({"secret sign-in data"}, kPortalKey);
    std::string out;
    ASSERT_TRUE(PortalToken::Decode(text, "LPKEYsomethingelse", out));
    EXPECT_NE("secret sign-in data", out);
    // Only the first 16 bytes of the key count.
    EXPECT_EQ("secret sign-in data", Decoded(text, kPortalKey.substr(0, 16) + "other tail"));
}

}  // namespace
}  // namespace ZEL
