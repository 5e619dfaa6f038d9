#pragma once
// Takes one channel record apart, field by field (see MessageWriter). Every read checks the
// bytes left first and returns false without moving when too few remain.
#include <cstdint>

#include "zelstl/string.h"

namespace ZEL {

class MessageReader {
public:
    MessageReader(const void* data, uint32_t size);

    bool ReadU8(uint8_t& value);
    bool ReadBool(bool& value);
    bool ReadU32(uint32_t& value);
    bool ReadU64(uint64_t& value);
    // A fixed-size record, byte for byte.
    bool ReadBytes(void* data, uint32_t size);
    // Reads the count, then takes min(count, what remains) characters and moves past them;
    // true only when every announced character was present. A NUL among them ends the text.
    template <typename A>
    bool ReadString(zel::basic_string<char, A>& text)
    {
        uint32_t count = 0;
        const uint8_t* bytes = TakeString(1, count);
        if (bytes == nullptr) {
            return false;
        }
        uint32_t length = 0;
        while (length < count && bytes[length] != 0) {
            ++length;
        }
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return m_complete;
    }
    template <typename A>
    bool ReadString(zel::basic_string<char16_t, A>& text)
    {
        uint32_t count = 0;
        const uint8_t* bytes = TakeString(2, count);
        if (bytes == nullptr) {
            return false;
        }
        // The length first, then one allocation: the count comes from the peer, and the string
        // grows exactly, so a character at a time would cost time quadratic in it.
        uint32_t length = 0;
        while (length < count && (bytes[2 * length] | bytes[2 * length + 1]) != 0) {
            ++length;
        }
        text.resize(length);
        for (uint32_t i = 0; i < length; ++i) {
            text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        return m_complete;
    }

    uint32_t GetPosition() const { return m_position; }
    uint32_t GetRemaining() const { return m_size - m_position; }

private:
    // Reads a string's count and takes its characters of `unit` bytes each; the characters
    // present go to count; null when the count itself is missing.
    const uint8_t* TakeString(uint32_t unit, uint32_t& count);

    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
    bool m_complete = false;
};

}  // namespace ZEL
