/*
 * Reads, writes and copies at explicit offsets on open descriptors, reports file status through
 * statx, and creates open temporary files. The three transfer functions share Repeat, which calls
 * one system call again and again with an advancing `at`, and Fail, which copies errno into the
 * optional `error`. Each call passes its own position, so the descriptor's shared offset is left
 * where it was. A step that moves no bytes ends a transfer early: for reads and copies this is the
 * end of the source, and for a write it is reported as ENOSPC.
 */
#include "os/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ZEL::os {
namespace {

// Copies errno into *error when one is given and hands back `result`, so `return Fail(error,
// value)` can follow the failed call directly, before anything else changes errno.
template <class T>
T Fail(int* error, T result)
{
    if (error) {
        *error = errno;
    }
    return result;
}

// Repeats `step(done)` (a count of bytes moved, or -1 with errno) until `size` bytes are done or a
// step moves none; an interrupted step is tried again. False when a step fails.
template <class Step>
bool Repeat(size_t size, size_t& done, Step step)
{
    done = 0;
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A zero-byte step ends the loop with success, so `done` may stay below `size`;
        // WriteFileAt checks for that case itself.
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool ReadFileAt(Handle file, uint64_t offset, void* buffer, size_t size, size_t& done, int* error)
{
    // Each step asks for the rest of the buffer at offset + at: for size 100 and a first pread of
    // 60, the second reads 40 bytes at offset + 60.
    const bool read = Repeat(size, done, [&](size_t at) {
        return ::pread(file, static_cast<char*>(buffer) + at, size - at, static_cast<off_t>(offset + at));
    });
    // Because of short-circuiting, Fail runs only when Repeat returned false; `done` still holds
    // the bytes read before the error.
    return read || Fail(error, false);
}

bool WriteFileAt(Handle file, uint64_t offset, const void* data, size_t size, int* error)
{
    size_t done = 0;
    if (!Repeat(size, done, [&](size_t at) {
            return ::pwrite(file, static_cast<const char*>(data) + at, size - at, static_cast<off_t>(offset + at));
        })) {
        return Fail(error, false);
    }
    if (done < size) {  // a write that takes nothing: the disk is full
        errno = ENOSPC;
        return Fail(error, false);
    }
    return true;
}

bool CopyFileRange(Handle from, uint64_t fromOffset, Handle to, uint64_t toOffset, size_t size, size_t& done,
                   int* error)
{
    const bool copied = Repeat(size, done, [&](size_t at) {
        // Fresh copies are made for every step because copy_file_range advances the offsets it is
        // given; the position always comes from `at`.
        loff_t in = static_cast<loff_t>(fromOffset + at);
        loff_t out = static_cast<loff_t>(toOffset + at);
        return ::copy_file_range(from, &in, to, &out, size - at, 0);
    });
    return copied || Fail(error, false);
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
    // statx leaves STATX_BTIME out of stx_mask when the file system keeps no birth time, and the
    // modification time is used in its place.
    status.creationTime = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    // Keeps the permission, setuid, setgid and sticky bits and drops the type bits, which the two
    // flags below report.
    status.mode = info.stx_mode & 07777;
    status.isFolder = S_ISDIR(info.stx_mode);
    status.isRegularFile = S_ISREG(info.stx_mode);
    return true;
}

Handle CreateOpenTempFile(const char* folder, const char* prefix, std::string& path, int* error)
{
    // mkostemp rewrites the trailing six X characters in place, so `name` holds the final path
    // afterwards; `path` is assigned only on success.
    std::string name = std::string(folder) + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, kNullHandle);
    }
    path = name;
    return fd;
}

}  // namespace ZEL::os
