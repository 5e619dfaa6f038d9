/*
 * Writes digests and asset ids as upper-case hexadecimal, two digits per byte with the high nibble
 * first; DigestEquals compares the raw 20 bytes.
 */
#include "cinder/cinderui/streaming/StreamingHex.h"

#include <cstring>

namespace ZEL {

namespace {

void AppendByte(std::string& text, uint8_t byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
}

}  // namespace

std::string DigestToHex(const uint8_t* digest)
{
    std::string text;
    text.reserve(40);
    for (int i = 0; i < 20; ++i)
        AppendByte(text, digest[i]);
    return text;
}

std::string AssetIdToHex(uint64_t assetId)
{
    std::string text;
    text.reserve(16);
    for (int i = 0; i < 8; ++i)
        AppendByte(text, static_cast<uint8_t>(assetId >> (8 * i)));
    return text;
}

bool DigestEquals(const uint8_t* a, const uint8_t* b)
{
    return std::memcmp(a, b, 20) == 0;
}

}  // namespace ZEL
