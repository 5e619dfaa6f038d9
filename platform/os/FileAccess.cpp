#include "os/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ZEL::os {
namespace {

template <class T>
T Fail(int* error, T result)
{
    if (error) {
        *error = errno;
    }
    return result;
}

}  // namespace

bool ReadFileAt(Handle file, uint64_t offset, void* buffer, size_t size, size_t& done, int* error)
{
    done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(file, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(error, false);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFileAt(Handle file, uint64_t offset, const void* data, size_t size, int* error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pwrite(file, static_cast<const char*>(data) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(error, false);
        }
        if (n == 0) {
            errno = ENOSPC;
            return Fail(error, false);
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CopyFileRange(Handle from, uint64_t fromOffset, Handle to, uint64_t toOffset, size_t size, size_t& done,
                   int* error)
{
    done = 0;
    while (done < size) {
        loff_t in = static_cast<loff_t>(fromOffset + done);
        loff_t out = static_cast<loff_t>(toOffset + done);
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(error, false);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool GetFileStatus(Handle file, FileStatus& status, int* error)
{
    struct statx info {};
    if (::statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return Fail(error, false);
    }
    status.size = info.stx_size;
    status.accessTime = info.stx_atime.tv_sec;
    status.modifyTime = info.stx_mtime.tv_sec;
    status.creationTime = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    status.mode = info.stx_mode & 07777;
    status.isFolder = S_ISDIR(info.stx_mode);
    status.isRegularFile = S_ISREG(info.stx_mode);
    return true;
}

Handle CreateOpenTempFile(const char* folder, const char* prefix, std::string& path, int* error)
{
    std::string name = std::string(folder) + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, kNullHandle);
    }
    path = name;
    return fd;
}

}  // namespace ZEL::os
