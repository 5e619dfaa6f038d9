/*
 * Encodes integers as base-128 varints, with each varint sent in a single Write, and encodes
 * strings as a count followed by their bytes.
 */
#include "cinder/codec/IWriteStream.h"

namespace ZEL {

bool IWriteStream::WriteVarint64(uint64_t value)
{
    uint8_t bytes[10];
    size_t n = 0;
    do {
        uint8_t b = value & 0x7F;
        value >>= 7;
        if (value)
            b |= 0x80;
        bytes[n++] = b;
    } while (value);
    return Write(bytes, n);
}

bool IWriteStream::WriteString(std::string_view text)
{
    // A longer count has no Varint32 prefix, so the string is refused.
    if (text.size() > UINT32_MAX)
        return false;
    return WriteVarint32(static_cast<uint32_t>(text.size())) && Write(text.data(), text.size());
}

}  // namespace ZEL
