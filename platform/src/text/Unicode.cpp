#include "text/Unicode.h"

#include <cstdint>

namespace ZEL {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// What DecodeUtf8 answers for an ill-formed sequence: above every code point, so a U+FFFD
// that stands in the input is not mistaken for an error.
constexpr char32_t kIllFormed = 0x110000;

// Decodes one code point starting at source[i]; advances i past the bytes used.
// Follows the "maximal subpart" practice: a sequence broken at its k-th byte
// consumes the k-1 bytes before it and yields one kIllFormed.
char32_t DecodeUtf8(const unsigned char* s, size_t length, size_t& i)
{
    unsigned char lead = s[i++];
    if (lead < 0x80)
        return lead;

    size_t extra;
    char32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;  // overlong
        else if (lead == 0xED)
            high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;  // overlong
        else if (lead == 0xF4)
            high = 0x8F;  // beyond U+10FFFF
    } else {
        return kIllFormed;  // continuation byte or a lead byte that is never valid
    }

    for (size_t k = 0; k < extra; ++k) {
        if (i >= length)
            return kIllFormed;
        unsigned char c = s[i];
        unsigned char lo = k == 0 ? low : 0x80;
        unsigned char hi = k == 0 ? high : 0xBF;
        if (c < lo || c > hi)
            return kIllFormed;  // the offending byte starts the next sequence
        cp = (cp << 6) | (c & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace

size_t Utf8ToUtf16(const char* source, size_t length, char16_t* destination)
{
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    size_t units = 0;
    size_t i = 0;
    while (i < length) {
        char32_t cp = DecodeUtf8(s, length, i);
        if (cp == kIllFormed)
            cp = kReplacement;
        if (cp >= 0x10000) {
            if (destination) {
                cp -= 0x10000;
                destination[units] = static_cast<char16_t>(0xD800 + (cp >> 10));
                destination[units + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
            units += 2;
        } else {
            if (destination)
                destination[units] = static_cast<char16_t>(cp);
            ++units;
        }
    }
    return units;
}

bool IsWellFormedUtf8(const char* source, size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    size_t i = 0;
    while (i < length) {
        if (DecodeUtf8(s, length, i) == kIllFormed)
            return false;
    }
    return true;
}

size_t Utf16ToUtf8(const char16_t* source, size_t length, char* destination)
{
    size_t bytes = 0;
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = source[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 < length && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (source[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = kReplacement;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = kReplacement;
        }

        unsigned char encoded[4];
        size_t n;
        if (cp < 0x80) {
            encoded[0] = static_cast<unsigned char>(cp);
            n = 1;
        } else if (cp < 0x800) {
            encoded[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            encoded[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            encoded[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            encoded[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            encoded[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            encoded[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            encoded[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            encoded[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            encoded[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (destination) {
            for (size_t k = 0; k < n; ++k)
                destination[bytes + k] = static_cast<char>(encoded[k]);
        }
        bytes += n;
    }
    return bytes;
}

}  // namespace ZEL
