/*
 * Decodes the varint, zigzag and length-prefixed string encodings that IWriteStream produces, all
 * built on ReadByte and Read.
 */
#include "cinder/codec/IReadStream.h"

namespace ZEL {

namespace {
template <typename T, int MaxBytes>
bool ReadVarint(IReadStream& stream, T& value)
{
    T result = 0;
    for (int i = 0; i < MaxBytes; ++i) {
        uint8_t b;
        if (!stream.ReadByte(b))
            return false;
        // Each byte adds seven bits, lowest group first: the bytes 0x96 0x01 give 0x16 | 1<<7 =
        // 150.
        result |= static_cast<T>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            value = result;
            return true;
        }
    }
    // Using up MaxBytes while bit 7 is still set marks a damaged value; value is left untouched.
    return false;
}
}  // namespace

bool IReadStream::ReadVarint32(uint32_t& value)
{
    return ReadVarint<uint32_t, 5>(*this, value);
}
bool IReadStream::ReadVarint64(uint64_t& value)
{
    return ReadVarint<uint64_t, 10>(*this, value);
}

bool IReadStream::ReadZigzag32(int32_t& value)
{
    uint32_t u;
    if (!ReadVarint32(u))
        return false;
    // Undoes the sign fold: u=3 gives 1 ^ all-ones = -2, and u=4 gives 2.
    value = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
    return true;
}

bool IReadStream::ReadZigzag64(int64_t& value)
{
    uint64_t u;
    if (!ReadVarint64(u))
        return false;
    value = static_cast<int64_t>((u >> 1) ^ (0ull - (u & 1)));
    return true;
}

bool IReadStream::ReadString(std::string& text)
{
    uint32_t count;
    if (!ReadVarint32(count))
        return false;
    if (count > Remaining())
        return false;  // a count longer than the input is damage, not data
    text.resize(count);
    return count == 0 || Read(text.data(), count);
}

}  // namespace ZEL
