#pragma once
// Builds one channel record from typed fields, little-endian. Strings go out as a u32 count
// and the characters without a terminator (bytes for narrow text, UTF-16 units for wide
// text), taken up to their first NUL.
#include <cstdint>

#include "zelstl/allocator.h"
#include "zelstl/string.h"

namespace ZEL {

class MessageWriter {
public:
    explicit MessageWriter(uint32_t initialCapacity = 4096);
    MessageWriter(const MessageWriter&) = delete;
    MessageWriter& operator=(const MessageWriter&) = delete;
    ~MessageWriter();

    // Grows to max(needed, 2 x capacity) bytes when the capacity is below needed.
    void Reserve(uint32_t needed);

    void AppendU8(uint8_t value);
    void AppendBool(bool value) { AppendU8(value ? 1 : 0); }
    void AppendU32(uint32_t value);
    void AppendU64(uint64_t value);
    // A fixed-size record, byte for byte.
    void AppendBytes(const void* data, uint32_t size);
    void AppendString(const char* text);
    void AppendString(const char16_t* text);
    template <typename A>
    void AppendString(const zel::basic_string<char, A>& text)
    {
        AppendString(text.c_str());
    }
    template <typename A>
    void AppendString(const zel::basic_string<char16_t, A>& text)
    {
        AppendString(text.c_str());
    }

    const uint8_t* GetData() const { return m_data; }
    uint32_t GetSize() const { return m_size; }
    uint32_t GetCapacity() const { return m_capacity; }

private:
    uint8_t* Grow(uint32_t count);

    zel::allocator m_allocator;
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;
};

}  // namespace ZEL
