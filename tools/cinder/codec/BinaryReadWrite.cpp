/*
 * Implements the owning stdio stream: SetFile measures a seekable file once, so that Remaining can
 * subtract the current position from that size and length fields can be checked before any
 * allocation.
 */
#include "cinder/codec/BinaryReadWrite.h"

#include <sys/types.h>

namespace ZEL {

void BinaryReadWrite::SetFile(FILE* file)
{
    if (m_file)
        std::fclose(m_file);
    m_file = file;
    // UINT64_MAX marks the size as unknown, and it stays that way for a null or unseekable file.
    m_size = UINT64_MAX;
    if (!file)
        return;
    off_t here = ftello(file);
    if (here >= 0 && fseeko(file, 0, SEEK_END) == 0) {
        off_t end = ftello(file);
        if (end >= 0)
            m_size = static_cast<uint64_t>(end);
        // Returns to the earlier position, so taking a file does not move its reader.
        fseeko(file, here, SEEK_SET);
    }
}

bool BinaryReadWrite::AtEnd() const
{
    return m_file == nullptr || std::feof(m_file);
}

bool BinaryReadWrite::Write(const void* data, size_t length)
{
    if (!m_file)
        return true;
    return std::fwrite(data, 1, length, m_file) == length;
}

bool BinaryReadWrite::Read(void* buffer, size_t length)
{
    if (!m_file)
        return true;
    return std::fread(buffer, 1, length, m_file) == length;
}

uint64_t BinaryReadWrite::Remaining() const
{
    if (!m_file || m_size == UINT64_MAX)
        return UINT64_MAX;
    off_t here = ftello(m_file);
    if (here < 0 || static_cast<uint64_t>(here) > m_size)
        return 0;
    return m_size - static_cast<uint64_t>(here);
}

}  // namespace ZEL
