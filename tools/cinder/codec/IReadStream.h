#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZEL {

// A source of bytes with the encodings of binary patch descriptions layered on top.
class IReadStream {
public:
    virtual ~IReadStream() = default;
    // True when all length bytes were read.
    virtual bool Read(void* buffer, size_t length) = 0;
    // Bytes left before the end of the input (UINT64_MAX when unknown). Length fields are
    // checked against it before anything is allocated for them.
    virtual uint64_t Remaining() const { return UINT64_MAX; }

    bool ReadByte(uint8_t& value) { return Read(&value, 1); }
    // Fails on a missing byte and on more than 5 (32-bit) or 10 (64-bit) bytes.
    bool ReadVarint32(uint32_t& value);
    bool ReadVarint64(uint64_t& value);
    bool ReadZigzag32(int32_t& value);
    bool ReadZigzag64(int64_t& value);
    bool ReadString(std::string& text);
};

}  // namespace ZEL
