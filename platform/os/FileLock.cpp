#include "os/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace ZEL::os {

FileLock::~FileLock()
{
    Unlock();
}

int FileLock::Lock(const std::string& path)
{
    return Acquire(path, true);
}

int FileLock::TryLock(const std::string& path)
{
    return Acquire(path, false);
}

int FileLock::Acquire(const std::string& path, bool wait)
{
    Unlock();
    // Read access is enough for flock, so a lock file that another user created (readable,
    // not writable for us) still serves as the lock of a shared installation.
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return errno;
    int result;
    do {
        result = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        int error = errno;
        ::close(fd);
        return error;
    }
    m_fd = fd;
    return 0;
}

void FileLock::Unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // closing the only descriptor of the open file releases the lock
    m_fd = -1;
}

}  // namespace ZEL::os
