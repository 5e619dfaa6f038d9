#pragma once
// The values of one key of the key store and their byte form (the content of a key file).
//
// Key file, all integers u32 little-endian:
//   "ZKEY", version 1, number of values, then for each value:
//   name length in bytes, name (UTF-8), type, data length in bytes, data.
// Types keep the numbers of the registry types they stand for: 1 text (the bytes as the
// writer gave them), 4 a u32, 11 a u64 (both little-endian).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ZEL::os {

class KeyRecord {
public:
    enum Type : uint32_t { kText = 1, kU32 = 4, kU64 = 11 };

    struct Value {
        std::string name;
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };

    // Adds the value or replaces the one of the same name (names compare exactly).
    void Set(std::string_view name, uint32_t type, const void* data, size_t size);
    void SetU32(std::string_view name, uint32_t value);
    void SetU64(std::string_view name, uint64_t value);
    // Removes the value of that name; false when there is none.
    bool Remove(std::string_view name);

    // The value of that name, or nullptr.
    const Value* Find(std::string_view name) const;
    // Reads a value of the given fixed-size type; false when absent or of another type/size.
    bool GetU32(std::string_view name, uint32_t& value) const;
    bool GetU64(std::string_view name, uint64_t& value) const;

    const std::vector<Value>& Values() const { return m_values; }

    std::vector<uint8_t> Encode() const;
    // Parses a key file; false (and `record` left empty) when it is malformed or truncated.
    static bool Decode(const uint8_t* data, size_t size, KeyRecord& record);

private:
    std::vector<Value> m_values;
};

}  // namespace ZEL::os
