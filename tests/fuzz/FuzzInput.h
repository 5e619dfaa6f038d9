#pragma once
// Helpers the fuzz harnesses share: the fuzzer's bytes as the inputs the readers take.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

// A read-only stdio stream over the bytes (seekable, so readers that measure the file work).
// Null for an empty input. The caller closes it.
inline FILE* OpenBytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

inline std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
