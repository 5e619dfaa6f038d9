/*
 * Wraps POSIX file calls: free space, truncation, syncing, opening for writing, folders, path
 * status, owner, mode and access checks. The int functions return 0 or errno, the others a bool, a
 * handle or a string, and nothing throws. Several calls are repeated when EINTR interrupts them.
 * No state is kept between calls.
 */
#include "os/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ZEL::os {

uint64_t FreeDiskSpace(const char* path)
{
    // UINT64_MAX is the answer whenever the space cannot be measured, here for a null or empty
    // path.
    if (path == nullptr || *path == '\0')
        return UINT64_MAX;
    std::string probe(path);
    for (;;) {
        struct statvfs info;
        if (::statvfs(probe.c_str(), &info) == 0)
            return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
        if (errno != ENOENT && errno != ENOTDIR)
            return UINT64_MAX;
        // Walk up to the nearest existing parent.
        while (probe.size() > 1 && probe.back() == '/')
            probe.pop_back();
        // For a missing "/data/new/sub" the next probe is "/data/new", then "/data". "rel" has no
        // slash and becomes ".", and "/top" cuts to "/".
        size_t cut = probe.find_last_of('/');
        // Shortened in place (resize and one character), never assigned from a literal: the
        // compiler's overlap check misreads such an assignment in this loop.
        if (cut == std::string::npos) {
            // The walk stops at "." or "/": if even that cannot be measured, the space is reported
            // as unknown.
            if (probe == ".")
                return UINT64_MAX;
            probe.assign(1, '.');
        } else if (cut == 0) {
            if (probe == "/")
                return UINT64_MAX;
            probe.resize(1);
        } else {
            probe.resize(cut);
        }
    }
}

bool TruncateDescriptor(int fd, uint64_t size)
{
    // off_t is signed, so a larger size would not fit in it.
    if (size > static_cast<uint64_t>(INT64_MAX))
        return false;
    // The position moves to the new end first, so a following write continues at the cut.
    if (::lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0)
        return false;
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool SyncFile(int fd)
{
    for (;;) {
        if (::fsync(fd) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool SyncPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    int fd;
    do {
        // Opening read-only also works for a folder, so SyncPath can make a folder's entries
        // durable, for example after a rename.
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    bool ok = SyncFile(fd);
    ::close(fd);
    return ok;
}

namespace {

Handle OpenForWriting(const char* path, int flags, int* error, unsigned mode)
{
    int fd;
    do {
        // O_NOFOLLOW fails on a symbolic link in the last component, so a link at the path is
        // never written through. `mode` applies only when the file is created, narrowed by the
        // umask.
        fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && error != nullptr) {
        *error = errno;
    }
    return fd < 0 ? kNullHandle : fd;
}

}  // namespace

Handle CreateFileForWriting(const char* path, int* error, unsigned mode)
{
    return OpenForWriting(path, O_TRUNC, error, mode);
}

Handle OpenFileForAppending(const char* path, int* error, unsigned mode)
{
    return OpenForWriting(path, O_APPEND, error, mode);
}

bool WriteToFile(Handle file, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A short write continues with the remaining bytes, and only EINTR is retried.
        const ssize_t written = ::write(file, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int SetDescriptorMode(Handle file, uint32_t mode)
{
    return ::fchmod(file, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int CreateFolder(const char* path)
{
    // 0777 is narrowed by the process umask.
    return ::mkdir(path, 0777) == 0 ? 0 : errno;
}

bool IsFolder(const char* path)
{
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder, while PathExists uses lstat
    // and so reports a dangling link as existing.
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const char* path)
{
    struct stat info;
    return ::lstat(path, &info) == 0;
}

std::string GetCurrentFolder()
{
    std::string folder(4096, '\0');
    for (;;) {
        if (::getcwd(folder.data(), folder.size()) != nullptr) {
            folder.resize(std::strlen(folder.c_str()));
            return folder;
        }
        if (errno != ERANGE) {
            return std::string();
        }
        // The buffer starts at 4096 bytes and doubles on each ERANGE; on success it is cut at
        // getcwd's terminating NUL.
        folder.resize(folder.size() * 2);
    }
}

int RemoveFolder(const char* path)
{
    return ::rmdir(path) == 0 ? 0 : errno;
}

int GetPathStatus(const char* path, PathStatus& status)
{
    // The reset means a failed lstat leaves every field at its default; with lstat, a link is
    // reported as isLink and not as what it leads to.
    status = PathStatus();
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return errno;
    }
    status.isFolder = S_ISDIR(info.st_mode);
    status.isFile = S_ISREG(info.st_mode);
    status.isLink = S_ISLNK(info.st_mode);
    status.mode = static_cast<uint32_t>(info.st_mode & 07777);
    status.uid = static_cast<uint32_t>(info.st_uid);
    return 0;
}

std::string ResolvePath(const char* path, int* error)
{
    // With a null buffer, realpath allocates the result with malloc, so it is copied and then
    // freed.
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr) {
        if (error != nullptr) {
            *error = errno;
        }
        return std::string();
    }
    std::string result(resolved);
    std::free(resolved);
    return result;
}

int ChangeOwner(const char* path, uint32_t uid, uint32_t gid)
{
    // AT_SYMLINK_NOFOLLOW changes the owner of a link itself, not of its target.
    return ::fchownat(AT_FDCWD, path, static_cast<uid_t>(uid), static_cast<gid_t>(gid), AT_SYMLINK_NOFOLLOW) == 0
               ? 0
               : errno;
}

int SetPathMode(const char* path, uint32_t mode)
{
    return ::chmod(path, static_cast<mode_t>(mode & 07777)) == 0 ? 0 : errno;
}

int CheckFolderWriteAccess(const char* path)
{
    // AT_EACCESS checks with the effective user and group ids; a folder needs write and search
    // permission for entries to be made in it.
    return ::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int CheckFileWriteAccess(const char* path)
{
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace ZEL::os
