#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ZEL {

// A sink of bytes with the encodings of binary patch descriptions layered on top.
class IWriteStream {
public:
    virtual ~IWriteStream() = default;
    virtual bool Write(const void* data, size_t length) = 0;

    bool WriteByte(uint8_t value) { return Write(&value, 1); }
    // Base-128 varint, lowest group first, bit 7 set on every byte but the last.
    bool WriteVarint32(uint32_t value) { return WriteVarint64(value); }
    bool WriteVarint64(uint64_t value);
    bool WriteZigzag32(int32_t value)
    {
        return WriteVarint32((static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31));
    }
    bool WriteZigzag64(int64_t value)
    {
        return WriteVarint64((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
    }
    // Varint32 byte count, then the bytes, no terminator.
    bool WriteString(std::string_view text);
};

}  // namespace ZEL
