#include "os/Handle.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace ZEL::os {

void CloseHandle(Handle& handle)
{
    if (handle >= 0) {
        // The descriptor is gone after close(2) even when it reports EINTR: no retry.
        ::close(handle);
    }
    handle = kNullHandle;
}

Handle DuplicateHandleFromProcess(uint32_t pid, uint32_t value)
{
    if (value > 0x7fffffffu) {
        return kNullHandle;
    }
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%u/fd/%u", pid, value);
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNullHandle : fd;
}

}  // namespace ZEL::os
