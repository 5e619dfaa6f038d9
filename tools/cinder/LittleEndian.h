/*
 * Writes and reads unsigned integers of 1 to 8 bytes on stdio files, with the lowest byte first.
 */
#pragma once

#include <cstdint>
#include <cstdio>

namespace ZEL {

// Little-endian integers on stdio files, as bundles store them.
inline bool WriteLE(FILE* file, uint64_t value, int bytes)
{
    uint8_t b[8];
    // 0x0102 written with 4 bytes gives the bytes 02 01 00 00.
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<uint8_t>(value >> (8 * i));
    return std::fwrite(b, 1, static_cast<size_t>(bytes), file) == static_cast<size_t>(bytes);
}

inline bool ReadLE(FILE* file, uint64_t& value, int bytes)
{
    uint8_t b[8];
    // On a short read the value is left as it was.
    if (std::fread(b, 1, static_cast<size_t>(bytes), file) != static_cast<size_t>(bytes))
        return false;
    value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(b[i]) << (8 * i);
    return true;
}

}  // namespace ZEL
