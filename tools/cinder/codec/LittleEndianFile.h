#pragma once
// Unsigned little-endian integers read from and written to stdio files, as bundles store them;
// the byte order is the one of os/LittleEndian.h.
#include <cstdint>
#include <cstdio>

#include "os/LittleEndian.h"

namespace ZEL {

// False when fewer than sizeof(T) bytes could be read; value is then unchanged.
template <typename T>
bool ReadLittleEndian(FILE* file, T& value)
{
    uint8_t bytes[sizeof(T)];
    if (std::fread(bytes, 1, sizeof(T), file) != sizeof(T))
        return false;
    value = os::LoadLittleEndian<T>(bytes);
    return true;
}

template <typename T>
bool WriteLittleEndian(FILE* file, T value)
{
    uint8_t bytes[sizeof(T)];
    os::StoreLittleEndian<T>(bytes, value);
    return std::fwrite(bytes, 1, sizeof(T), file) == sizeof(T);
}

}  // namespace ZEL
