/*
 * Reads typed little-endian fields in order from a buffer it does not copy, moving one shared
 * position forward. Each fixed-size read checks the bytes left before it touches the buffer.
 * Strings go through TakeString, which reads a u32 count, clamps it to the whole characters left,
 * and sets m_complete to say whether every announced character was present.
 */
#include "ipc/MessageReader.h"

#include <cstring>

#include "os/LittleEndian.h"

namespace ZEL {

// Null data gets size 0, so every later read fails.
MessageReader::MessageReader(const void* data, uint32_t size)
    : m_data(static_cast<const uint8_t*>(data)), m_size(data == nullptr ? 0 : size)
{
}

bool MessageReader::ReadU8(uint8_t& value)
{
    if (m_position == m_size) {
        return false;
    }
    value = m_data[m_position++];
    return true;
}

bool MessageReader::ReadBool(bool& value)
{
    uint8_t byte = 0;
    if (!ReadU8(byte)) {
        return false;
    }
    value = byte != 0;
    return true;
}

bool MessageReader::ReadU32(uint32_t& value)
{
    if (GetRemaining() < 4) {
        return false;
    }
    value = os::LoadLittleEndian<uint32_t>(m_data + m_position);
    m_position += 4;
    return true;
}

bool MessageReader::ReadU64(uint64_t& value)
{
    if (GetRemaining() < 8) {
        return false;
    }
    value = os::LoadLittleEndian<uint64_t>(m_data + m_position);
    m_position += 8;
    return true;
}

bool MessageReader::ReadBytes(void* data, uint32_t size)
{
    if (GetRemaining() < size) {
        return false;
    }
    if (size != 0) {
        std::memcpy(data, m_data + m_position, size);
    }
    m_position += size;
    return true;
}

const uint8_t* MessageReader::TakeString(uint32_t unit, uint32_t& count)
{
    uint32_t announced = 0;
    if (!ReadU32(announced)) {
        return nullptr;
    }
    // With 5 bytes left and 2-byte units, available is 2; an announced 3 gives count 2, m_complete
    // false, the position moves 4 bytes, and 1 byte stays unread.
    const uint32_t available = GetRemaining() / unit;
    count = announced < available ? announced : available;
    m_complete = count == announced;
    const uint8_t* bytes = m_data + m_position;
    m_position += count * unit;
    return bytes;
}

}  // namespace ZEL
