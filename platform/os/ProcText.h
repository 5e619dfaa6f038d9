#pragma once
// Numbers in the text files of /proc, for the readers of this folder.
#include <cstdint>
#include <string_view>

namespace ZEL::os {

// Reads the leading digits of `text` in `base` (10 or 16, either case) and removes them from
// it. False without a digit or when the number does not fit in 64 bits.
inline bool ReadProcNumber(std::string_view& text, unsigned base, uint64_t& value)
{
    value = 0;
    size_t used = 0;
    for (; used < text.size(); ++used) {
        const char c = text[used];
        unsigned digit = base;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        }
        if (digit >= base) {
            break;
        }
        if (value > (UINT64_MAX - digit) / base) {
            return false;
        }
        value = value * base + digit;
    }
    text.remove_prefix(used);
    return used > 0;
}

}  // namespace ZEL::os
