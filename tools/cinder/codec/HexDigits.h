#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZEL {

using FileDigest = std::array<uint8_t, 20>;

// Digests as text: 40 lower-case hexadecimal digits, high nibble first.
class HexDigits {
public:
    static std::string FromDigest(const FileDigest& digest);
    // Decodes pairs of characters (at most 40, the length rounded down to even); bytes beyond the
    // decoded pairs keep their value. Only '0'-'9' and 'a'-'f' are digits: another character in
    // the high position gives a high nibble of 15, in the low position makes the byte 0xFF.
    static void ToDigest(std::string_view text, FileDigest& digest);
};

}  // namespace ZEL
