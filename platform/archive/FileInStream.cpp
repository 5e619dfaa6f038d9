/*
 * Reads a whole file or a window of one through positioned reads: Open fixes the window's start
 * and size, Read reads at start plus the window-relative position and advances it, and Seek moves
 * that position within the window's size.
 */
#include "archive/FileInStream.h"

#include <algorithm>
#include <cerrno>

namespace ZEL::archive {

int FileInStream::Open(const std::string& path)
{
    const int error = m_file.Open(path);
    m_start = 0;
    m_size = error == 0 ? m_file.Size() : 0;
    m_position = 0;
    return error;
}

int FileInStream::Open(const std::string& path, uint64_t offset, uint64_t size)
{
    const int error = m_file.Open(path);
    if (error != 0) {
        return error;
    }
    // Written as a subtraction so offset plus size cannot overflow: a 100-byte file with offset 90
    // and size 20 leaves 10 < 20, so EINVAL.
    if (offset > m_file.Size() || m_file.Size() - offset < size) {
        m_file.Close();
        return EINVAL;
    }
    m_start = offset;
    m_size = size;
    m_position = 0;
    return 0;
}

Result FileInStream::Read(void* data, uint32_t size, uint32_t* processed)
{
    // Zeroed first so a failed read reports 0 bytes.
    if (processed != nullptr) {
        *processed = 0;
    }
    const uint64_t available = m_position < m_size ? m_size - m_position : 0;
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(size, available));
    if (count == 0) {
        return kOk;
    }
    // Cleared so a failed read that sets no error number reports EIO, not a stale value.
    errno = 0;
    if (!m_file.ReadAt(m_start + m_position, data, count)) {
        // A file that became shorter than it was at opening reads as an error, not as its end.
        return ResultFromError(errno != 0 ? errno : EIO);
    }
    m_position += count;
    if (processed != nullptr) {
        *processed = count;
    }
    return kOk;
}

Result FileInStream::Seek(int64_t offset, uint32_t origin, uint64_t* newPosition)
{
    return MovePosition(m_position, m_size, offset, origin, newPosition);
}

}  // namespace ZEL::archive
