/*
 * Serves reads from a caller-owned memory block: Init points at it and rewinds, Read copies from
 * the current position and advances it, and Seek moves that same position through MovePosition.
 */
#include "archive/BufInStream.h"

#include <algorithm>
#include <cstring>

namespace ZEL::archive {

void BufInStream::Init(const uint8_t* data, size_t size)
{
    m_data = data;
    m_size = size;
    m_position = 0;
}

Result BufInStream::Read(void* data, uint32_t size, uint32_t* processed)
{
    // A position at or past the end gives 0 bytes and kOk; with size 10 and position 8, a 5-byte
    // read copies 2.
    const uint64_t available = m_position < m_size ? m_size - m_position : 0;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, available));
    if (count > 0) {
        std::memcpy(data, m_data + m_position, count);
    }
    m_position += count;
    if (processed != nullptr) {
        *processed = count;
    }
    return kOk;
}

Result BufInStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition)
{
    return MovePosition(m_position, m_size, offset, origin, newPosition);
}

}  // namespace ZEL::archive
