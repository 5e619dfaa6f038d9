#include "os/Event.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/OwnedHandle.h"

namespace ZEL::os {
namespace {

int OpenOwnDescriptor(int fd)
{
    char path[48];
    std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
    int result;
    do {
        result = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

Handle CreateEvent()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return kNullHandle;
    }
    int event = OpenOwnDescriptor(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    return event < 0 ? kNullHandle : event;
}

Handle OpenEventOfProcess(uint32_t pid, uint32_t value)
{
    OwnedHandle fd(DuplicateHandleFromProcess(pid, value));
    struct stat st;
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISFIFO(st.st_mode))) {
        return kNullHandle;  // not an event: ours is closed again
    }
    return fd.release();
}

bool SetEvent(Handle event)
{
    const char byte = 1;
    for (;;) {
        ssize_t written = ::write(event, &byte, 1);
        if (written == 1) {
            return true;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A full pipe holds unread bytes, so the event is already signalled.
        return written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void ResetEvent(Handle event)
{
    // A setter that does not know whether the waiter sleeps may have left many bytes (up to
    // the pipe's capacity); a large buffer drains them in a few reads.
    char bytes[4096];
    for (;;) {
        ssize_t got = ::read(event, bytes, sizeof(bytes));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < static_cast<ssize_t>(sizeof(bytes))) {
            return;
        }
    }
}

}  // namespace ZEL::os
