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
    int64_t base = 0;
    switch (origin) {
    case kSeekSet:
        break;
    case kSeekCurrent:
        base = static_cast<int64_t>(m_position);
        break;
    case kSeekEnd:
        base = static_cast<int64_t>(m_size);
        break;
    default:
        return kInvalidFunction;
    }
    if (offset < 0 && base + offset < 0) {
        return kInvalidArgument;
    }
    m_position = static_cast<uint64_t>(base + offset);
    if (newPosition != nullptr) {
        *newPosition = m_position;
    }
    return kOk;
}

}  // namespace ZEL::archive
