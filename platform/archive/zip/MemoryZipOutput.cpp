/*
 * Grows a byte vector to cover each write, up to the limit.
 */
#include "archive/zip/MemoryZipOutput.h"

#include <algorithm>
#include <cstring>

namespace ZEL {

bool MemoryZipOutput::WriteAt(uint64_t position, const void* data, size_t size)
{
    // Past the limit nothing fits, so only an empty write succeeds.
    if (position > m_limit) {
        return size == 0;
    }
    // Example: with limit 10, a 5-byte write at position 8 stores 2 bytes and returns false.
    const size_t fits = std::min<uint64_t>(size, m_limit - position);
    // A write that starts beyond the current end leaves a zero-filled gap, because resize fills it
    // with zeros.
    if (m_bytes.size() < position + fits) {
        m_bytes.resize(position + fits);
    }
    if (fits > 0) {
        std::memcpy(m_bytes.data() + position, data, fits);
    }
    return fits == size;
}

}  // namespace ZEL
