/*
 * Percent-encodes text byte by byte for a URL query, with blanks as "+".
 */
#include "VeskInstaller/engine/UrlEncode.h"

#include <cstring>

namespace ZEL {

std::string UrlEncode(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            (byte != 0 && std::strchr("-_.!~*'()", byte) != nullptr)) {
            encoded.push_back(c);
        } else if (byte == ' ') {
            encoded.push_back('+');
        } else {
            encoded.push_back('%');
            // E.g. byte 0xC3 gives "%C3".
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
        }
    }
    return encoded;
}

}  // namespace ZEL
