/*
 * Serves a regular file opened read-only as a byte source whose size is taken once, at Open.
 * ReadAt returns exact ranges with pread and fails rather than returning fewer bytes than asked.
 * Open and the destructor both call Close first, so an object can be opened again without leaking
 * its earlier descriptor.
 */
#include "os/FileByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace ZEL::os {

FileByteSource::~FileByteSource()
{
    Close();
}

int FileByteSource::Open(const std::string& path)
{
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        // Anything but a regular file is refused: a folder with EISDIR, anything else (device,
        // pipe, socket) with EINVAL.
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(info.st_size);
    return 0;
}

void FileByteSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

bool FileByteSource::ReadAt(uint64_t offset, void* buffer, size_t size) const
{
    // Comparing size with m_size - offset avoids overflow: offset 90 and size 20 on a 100-byte
    // file give 20 > 10, and the read fails.
    if (m_fd < 0 || offset > m_size || size > m_size - offset)
        return false;
    auto* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(m_fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;  // an error, or the file shrank under us
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace ZEL::os
