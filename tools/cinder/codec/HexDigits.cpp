/*
 * Converts 20-byte file digests to and from 40-character hexadecimal text, tolerating short or
 * malformed text instead of failing.
 */
#include "cinder/codec/HexDigits.h"

namespace ZEL {

namespace {
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string HexDigits::FromDigest(const FileDigest& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out(40, '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        out[i * 2] = kDigits[digest[i] >> 4];
        out[i * 2 + 1] = kDigits[digest[i] & 15];
    }
    return out;
}

void HexDigits::ToDigest(std::string_view text, FileDigest& digest)
{
    // Clearing bit 0 drops an odd trailing character: 7 characters decode as 6, which is three
    // bytes.
    size_t length = text.size() & ~size_t(1);
    if (length > 40)
        length = 40;
    for (size_t i = 0; i < length; i += 2) {
        int high = DigitValue(text[i]);
        int low = DigitValue(text[i + 1]);
        if (high < 0)
            high = 15;
        // A bad low digit overrides whatever the high digit decoded to.
        digest[i / 2] = low < 0 ? 0xFF : static_cast<uint8_t>(high << 4 | low);
    }
}

}  // namespace ZEL
