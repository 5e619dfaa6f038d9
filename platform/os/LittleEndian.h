#pragma once
// Unsigned integers in little-endian byte order, read from and written to byte buffers: the order
// of the key files and of everything the channel puts in shared memory. Pure code; the caller
// checks that the buffer holds sizeof(T) bytes.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace ZEL::os {

template <typename T>
T LoadLittleEndian(const uint8_t* in)
{
    static_assert(std::is_unsigned_v<T>, "little-endian fields are unsigned");
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<T>(static_cast<T>(in[i]) << (8 * i));
    }
    return value;
}

template <typename T>
void StoreLittleEndian(uint8_t* out, T value)
{
    static_assert(std::is_unsigned_v<T>, "little-endian fields are unsigned");
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace ZEL::os
