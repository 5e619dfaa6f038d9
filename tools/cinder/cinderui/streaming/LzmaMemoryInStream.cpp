/*
 * Hands the LZMA2 coder successive bytes of one memory block, keeping the read position since the
 * last SetUp.
 */
#include "cinder/cinderui/streaming/LzmaMemoryInStream.h"

#include <algorithm>
#include <cstring>

namespace ZEL {

void LzmaMemoryInStream::SetUp(const void* source, uint32_t size)
{
    m_source = static_cast<const uint8_t*>(source);
    m_size = size;
    m_position = 0;
}

int LzmaMemoryInStream::Read(void* destination, size_t& size)
{
    // Once the position reaches the size, the copy count is 0, which the coder takes as the end of
    // input.
    const size_t n = std::min<size_t>(size, m_size - m_position);
    if (n > 0)
        std::memcpy(destination, m_source + m_position, n);
    m_position += static_cast<uint32_t>(n);
    size = n;
    return 0;
}

}  // namespace ZEL
