/*
 * Appends little-endian fields to one growing block from zel::allocator. Every append goes through
 * Grow, which refuses a size past u32, reserves room, and returns where the new bytes go. Reserve
 * copies the used bytes into a new block and frees the old one, so a pointer from GetData is stale
 * after any later append.
 */
#include "ipc/MessageWriter.h"

#include <cstdlib>
#include <cstring>

#include "os/LittleEndian.h"

namespace ZEL {

MessageWriter::MessageWriter(uint32_t initialCapacity)
{
    Reserve(initialCapacity);
}

MessageWriter::~MessageWriter()
{
    if (m_data != nullptr) {
        m_allocator.deallocate(m_data, m_capacity);
    }
}

void MessageWriter::Reserve(uint32_t needed)
{
    if (needed <= m_capacity) {
        return;
    }
    uint64_t doubled = static_cast<uint64_t>(m_capacity) * 2;
    // From capacity 4096, needed 5000 gives 8192 and needed 10000 gives 10000; from capacity 0 the
    // doubled value is 0, so needed is taken.
    uint32_t capacity = doubled > needed ? static_cast<uint32_t>(doubled > UINT32_MAX ? UINT32_MAX : doubled) : needed;
    uint8_t* data = static_cast<uint8_t*>(m_allocator.allocate(capacity));
    if (m_size != 0) {
        std::memcpy(data, m_data, m_size);
    }
    if (m_data != nullptr) {
        m_allocator.deallocate(m_data, m_capacity);
    }
    m_data = data;
    m_capacity = capacity;
}

uint8_t* MessageWriter::Grow(uint32_t count)
{
    const uint64_t needed = static_cast<uint64_t>(m_size) + count;
    if (needed > UINT32_MAX) {
        // A record cannot exceed 4 GiB; no ring could carry it anyway.
        std::abort();
    }
    Reserve(static_cast<uint32_t>(needed));
    // The pointer is taken only after Reserve, which may have moved m_data.
    uint8_t* at = m_data + m_size;
    m_size += count;
    return at;
}

void MessageWriter::AppendU8(uint8_t value)
{
    *Grow(1) = value;
}

void MessageWriter::AppendU32(uint32_t value)
{
    os::StoreLittleEndian(Grow(4), value);
}

void MessageWriter::AppendU64(uint64_t value)
{
    os::StoreLittleEndian(Grow(8), value);
}

void MessageWriter::AppendBytes(const void* data, uint32_t size)
{
    if (size != 0) {
        std::memcpy(Grow(size), data, size);
    }
}

void MessageWriter::AppendString(const char* text)
{
    // A null text is written as an empty string.
    const uint32_t count = text == nullptr ? 0 : static_cast<uint32_t>(std::strlen(text));
    AppendU32(count);
    AppendBytes(text, count);
}

void MessageWriter::AppendString(const char16_t* text)
{
    uint32_t count = 0;
    while (text != nullptr && text[count] != 0) {
        ++count;
    }
    AppendU32(count);
    // Each UTF-16 unit goes low byte first, as the reader decodes it.
    uint8_t* at = Grow(count * 2);
    for (uint32_t i = 0; i < count; ++i) {
        at[2 * i] = static_cast<uint8_t>(text[i]);
        at[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

}  // namespace ZEL
