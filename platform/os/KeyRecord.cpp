/*
 * Turns a KeyRecord's named, typed values into key-file bytes and back. The values live in one
 * vector in the order they were first set, and Set, Remove and Find search it linearly by exact
 * name. Encode writes the header and then each value through PutU32. Decode reads through a Cursor
 * that checks every length against the bytes left, builds a separate record, and hands it over
 * only after the last byte is consumed.
 */
#include "os/KeyRecord.h"

#include <cstring>

#include "os/LittleEndian.h"

namespace ZEL::os {
namespace {

// The only version Decode accepts; Encode always writes it.
constexpr uint32_t kVersion = 1;

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    StoreLittleEndian(bytes, value);
    out.insert(out.end(), bytes, bytes + sizeof(bytes));
}

class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool U32(uint32_t& value)
    {
        if (m_size - m_position < 4) {
            return false;
        }
        value = LoadLittleEndian<uint32_t>(m_data + m_position);
        m_position += 4;
        return true;
    }

    bool Bytes(size_t count, const uint8_t*& bytes)
    {
        // m_position never passes m_size, so this subtraction cannot wrap. Comparing the bytes
        // left, rather than m_position + count, also keeps a length of 0xFFFFFFFF read from a file
        // from overflowing; such a length simply fails.
        if (m_size - m_position < count) {
            return false;
        }
        bytes = m_data + m_position;
        m_position += count;
        return true;
    }

    // Decode uses this to refuse bytes left over after the last value.
    bool AtEnd() const { return m_position == m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

}  // namespace

void KeyRecord::Set(std::string_view name, uint32_t type, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A known name keeps its place in the vector, so setting it again does not change the order
    // Encode writes.
    for (Value& value : m_values) {
        if (value.name == name) {
            value.type = type;
            value.data.assign(bytes, bytes + size);
            return;
        }
    }
    m_values.push_back(Value{std::string(name), type, std::vector<uint8_t>(bytes, bytes + size)});
}

bool KeyRecord::Remove(std::string_view name)
{
    for (auto it = m_values.begin(); it != m_values.end(); ++it) {
        if (it->name == name) {
            m_values.erase(it);
            return true;
        }
    }
    return false;
}

void KeyRecord::SetU32(std::string_view name, uint32_t value)
{
    uint8_t bytes[4];
    StoreLittleEndian(bytes, value);
    Set(name, kU32, bytes, sizeof(bytes));
}

void KeyRecord::SetU64(std::string_view name, uint64_t value)
{
    uint8_t bytes[8];
    StoreLittleEndian(bytes, value);
    Set(name, kU64, bytes, sizeof(bytes));
}

const KeyRecord::Value* KeyRecord::Find(std::string_view name) const
{
    for (const Value& value : m_values) {
        if (value.name == name) {
            return &value;
        }
    }
    return nullptr;
}

bool KeyRecord::GetU32(std::string_view name, uint32_t& result) const
{
    const Value* value = Find(name);
    // Both the type and the length must match: a value tagged kU32 that holds 3 bytes is refused
    // rather than read past its end.
    if (value == nullptr || value->type != kU32 || value->data.size() != 4) {
        return false;
    }
    result = LoadLittleEndian<uint32_t>(value->data.data());
    return true;
}

bool KeyRecord::GetU64(std::string_view name, uint64_t& result) const
{
    const Value* value = Find(name);
    if (value == nullptr || value->type != kU64 || value->data.size() != 8) {
        return false;
    }
    result = LoadLittleEndian<uint64_t>(value->data.data());
    return true;
}

std::vector<uint8_t> KeyRecord::Encode() const
{
    // An empty record encodes to 12 bytes: the magic, 01 00 00 00 for the version and 00 00 00 00
    // for the count.
    std::vector<uint8_t> out = {'Z', 'K', 'E', 'Y'};
    PutU32(out, kVersion);
    PutU32(out, static_cast<uint32_t>(m_values.size()));
    for (const Value& value : m_values) {
        PutU32(out, static_cast<uint32_t>(value.name.size()));
        out.insert(out.end(), value.name.begin(), value.name.end());
        PutU32(out, value.type);
        PutU32(out, static_cast<uint32_t>(value.data.size()));
        out.insert(out.end(), value.data.begin(), value.data.end());
    }
    return out;
}

bool KeyRecord::Decode(const uint8_t* data, size_t size, KeyRecord& record)
{
    // Cleared first, so every failing return below leaves the caller's record empty.
    record.m_values.clear();
    Cursor cursor(data, size);
    const uint8_t* magic = nullptr;
    uint32_t version = 0;
    uint32_t count = 0;
    if (!cursor.Bytes(4, magic) || std::memcmp(magic, "ZKEY", 4) != 0 || !cursor.U32(version) || version != kVersion ||
        !cursor.U32(count)) {
        return false;
    }
    // Entries go through Set, so a name that appears twice in a file keeps only its later data,
    // and the record can end up with fewer values than the stored count.
    KeyRecord parsed;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameLength = 0;
        uint32_t type = 0;
        uint32_t dataLength = 0;
        const uint8_t* name = nullptr;
        const uint8_t* bytes = nullptr;
        if (!cursor.U32(nameLength) || !cursor.Bytes(nameLength, name) || !cursor.U32(type) ||
            !cursor.U32(dataLength) || !cursor.Bytes(dataLength, bytes)) {
            return false;
        }
        parsed.Set(std::string_view(reinterpret_cast<const char*>(name), nameLength), type, bytes, dataLength);
    }
    if (!cursor.AtEnd()) {
        return false;
    }
    record = std::move(parsed);
    return true;
}

}  // namespace ZEL::os
