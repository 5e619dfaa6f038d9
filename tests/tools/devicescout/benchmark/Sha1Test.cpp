/*
 * Checks Sha1 against known digests, including inputs fed many times over, and the order its calls
 * must keep. After Result only Result may follow, and after a refused call nothing works until
 * Reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "devicescout/benchmark/Sha1.h"

namespace ZEL {
namespace {

// Feeds the text repeat times in separate Input calls and spells the digest as upper-case hex,
// high nibble first; the EXPECTs inside count against the calling test.
std::string Digest(const std::string& text, int repeat = 1)
{
    Sha1 sha;
    for (int i = 0; i < repeat; ++i)
        EXPECT_EQ(Sha1Status::kSuccess, sha.Input(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    uint8_t digest[Sha1::kDigestSize];
    EXPECT_EQ(Sha1Status::kSuccess, sha.Result(digest));
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t byte : digest) {
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

// The test vectors of RFC 3174, and the empty message.
TEST(Sha1, ReferenceVectors)
{
    struct Row {
        std::string text;
        int repeat;
        const char* digest;
    };
    // The 55- and 56-byte rows straddle the padding limit: 55 bytes plus the 0x80 byte plus the
    // 8-byte length make exactly 64, while 56 bytes need a second block.
    const Row rows[] = {
        {"abc", 1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1, "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {"a", 1000000, "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        {"0123456701234567012345670123456701234567012345670123456701234567", 10,
         "DEA356A2CDDD90C7A7ECEDC5EBB563934F460452"},
        {"", 1, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {std::string(55, 'x'), 1, "CEF734BA81A024479E09EB5A75B6DDAE62E6ABF1"},  // padding fits the block
        {std::string(56, 'x'), 1, "901305367C259952F4E7AF8323F480D59F81335B"},  // padding needs a block
        {std::string(64, 'x'), 1, "BB2FA3EE7AFB9F54C6DFB5D021F14B1FFE40C163"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.digest, Digest(row.text, row.repeat)) << row.text.substr(0, 20) << " x" << row.repeat;
}

TEST(Sha1, RefusesInputAfterTheResult)
{
    Sha1 sha;
    const uint8_t byte = 'a';
    uint8_t digest[Sha1::kDigestSize];
    EXPECT_EQ(Sha1Status::kNull, sha.Input(nullptr, 1));
    EXPECT_EQ(Sha1Status::kSuccess, sha.Input(&byte, 1));
    EXPECT_EQ(Sha1Status::kSuccess, sha.Result(digest));
    EXPECT_EQ(Sha1Status::kSuccess, sha.Result(digest));  // the same digest again
    EXPECT_EQ(Sha1Status::kStateError, sha.Input(&byte, 1));
    // The refused Input leaves the object in its error state, so even Result, allowed just before,
    // is now refused.
    EXPECT_EQ(Sha1Status::kStateError, sha.Result(digest));
    sha.Reset();
    EXPECT_EQ(Sha1Status::kSuccess, sha.Input(&byte, 1));
}

}  // namespace
}  // namespace ZEL
