/*
 * Wraps POSIX file calls that report failure by their return value and store an errno value, or 0
 * on success, through an optional error pointer. OpenFileForReading yields the descriptor that the
 * read, seek and size calls take.
 */
#include "os/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace ZEL::os {

namespace {

void SetError(int* error, int value)
{
    if (error != nullptr)
        *error = value;
}

}  // namespace

Handle OpenFileForReading(const char* path, bool sequential, int* error)
{
    // A null or empty path fails with ENOENT before any system call.
    if (path == nullptr || *path == '\0') {
        SetError(error, ENOENT);
        return kNullHandle;
    }
    Handle file;
    // open is retried for as long as a signal interrupts it.
    do {
        file = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (file < 0 && errno == EINTR);
    if (file < 0) {
        SetError(error, errno);
        return kNullHandle;
    }
    // A folder opens for reading too, but reads fail on it; refuse it here, like the system
    // whose calls these are.
    struct stat info;
    int failure = 0;
    if (::fstat(file, &info) != 0)
        failure = errno;
    else if (S_ISDIR(info.st_mode))
        failure = EISDIR;
    if (failure != 0) {
        SetError(error, failure);
        ::close(file);
        return kNullHandle;
    }
    // The read-ahead hint's result is ignored; a refused hint does not fail the open.
    if (sequential)
        ::posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL);
    SetError(error, 0);
    return file;
}

bool ReadFile(Handle file, void* buffer, size_t count, size_t& done, int* error)
{
    done = 0;
    while (done < count) {
        // Short reads are repeated until count bytes are in or read returns 0 at the end of the
        // file.
        const ssize_t got = ::read(file, static_cast<char*>(buffer) + done, count - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            SetError(error, errno);
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    SetError(error, 0);
    return true;
}

bool MoveFilePosition(Handle file, int64_t distance, uint64_t& position, int* error)
{
    // The distance is relative to the current position. A move before the start of the file fails
    // with lseek's errno.
    const off_t at = ::lseek(file, static_cast<off_t>(distance), SEEK_CUR);
    if (at < 0) {
        SetError(error, errno);
        return false;
    }
    position = static_cast<uint64_t>(at);
    SetError(error, 0);
    return true;
}

bool GetFileSize(Handle file, uint64_t& size, int* error)
{
    struct stat info;
    if (::fstat(file, &info) != 0) {
        SetError(error, errno);
        return false;
    }
    size = static_cast<uint64_t>(info.st_size);
    SetError(error, 0);
    return true;
}

bool DeleteFile(const char* path, int* error)
{
    if (::unlink(path) != 0) {
        SetError(error, errno);
        return false;
    }
    SetError(error, 0);
    return true;
}

}  // namespace ZEL::os
