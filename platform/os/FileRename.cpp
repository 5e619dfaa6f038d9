#include "os/FileRename.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "os/FileSystem.h"
#include "os/StopPoint.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace ZEL::os {

int RenameNoReplace(const char* from, const char* to)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // File systems without the flag: a hard link also refuses an existing target.
    if (::link(from, to) != 0)
        return errno;
    if (::unlink(from) != 0) {
        error = errno;
        ::unlink(to);
        return error;
    }
    return 0;
}

int RenameReplacing(const char* from, const char* to)
{
    return ::rename(from, to) == 0 ? 0 : errno;
}

namespace {

// "<folder>/<prefix>XXXXXX" as a writable, NUL-ended buffer for mkstemp and mkdtemp.
std::vector<char> TempPattern(const char* folder, const char* prefix)
{
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return buffer;
}

bool Failed(int* error)
{
    if (error)
        *error = errno;
    return false;
}

}  // namespace

bool CreateTempFile(const char* folder, const char* prefix, std::string& path, int* error)
{
    std::vector<char> buffer = TempPattern(folder, prefix);
    int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        return Failed(error);
    ::close(fd);
    path.assign(buffer.data());
    return true;
}

bool CreateTempFolder(const char* folder, const char* prefix, std::string& path, int* error)
{
    std::vector<char> buffer = TempPattern(folder, prefix);
    if (::mkdtemp(buffer.data()) == nullptr)
        return Failed(error);
    path.assign(buffer.data());
    return true;
}

namespace {

constexpr char kReplacementSuffix[] = ".tmp";
constexpr size_t kReplacementDigits = 8;

// ".<8 hex digits>.tmp"
std::string ReplacementSuffix()
{
    uint32_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        std::random_device random;
        value = static_cast<uint32_t>(random());
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%s", value, kReplacementSuffix);
    return suffix;
}

bool IsReplacementOf(const std::string& entry, const std::string& base)
{
    const size_t tail = sizeof(kReplacementSuffix) - 1;
    if (entry.size() != base.size() + 1 + kReplacementDigits + tail || entry.compare(0, base.size(), base) != 0 ||
        entry[base.size()] != '.' || entry.compare(entry.size() - tail, tail, kReplacementSuffix) != 0) {
        return false;
    }
    for (size_t i = base.size() + 1; i < base.size() + 1 + kReplacementDigits; ++i) {
        const char c = entry[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

void SplitPath(const std::string& path, std::string& folder, std::string& base)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12 takes the inlined copy of a string literal into a basic_string for an overlapping
// copy at -O2 and above (-Wrestrict; GCC bug 105329): nothing here overlaps.
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        folder = ".";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        base = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
}

// An open file description lock over the whole file: it ends when the last descriptor of that
// opening closes, so also when its process ends, however it ends. 0 or the error number
// (EAGAIN or EACCES while another opening holds a conflicting one).
int LockWhole(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

int RemoveAbandonedReplacements(const std::string& path)
{
    std::string folder;
    std::string base;
    SplitPath(path, folder, base);
    if (base.empty()) {
        return 0;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return 0;
    }
    std::vector<std::string> candidates;
    while (const struct dirent* entry = ::readdir(listing)) {
        if (IsReplacementOf(entry->d_name, base)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& name : candidates) {
        const std::string candidate = folder + "/" + name;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // A lock we get means no living writer holds the file; the name is removed only while it
        // still names the file we looked at.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && LockWhole(fd, F_RDLCK) == 0 &&
            ::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
            ::unlink(candidate.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

int ReplaceFile(const std::string& path, const void* data, size_t size, const ReplaceOptions& options)
{
    std::string target = path;
    if (options.throughLink) {
        std::error_code error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, error))) {
            const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
            if (error) {
                return error.value();
            }
            target = resolved.string();
        }
    }
    std::string folder;
    std::string base;
    SplitPath(target, folder, base);
    if (base.empty()) {
        return EISDIR;
    }
    RemoveAbandonedReplacements(target);

    struct stat existing {};
    const uint32_t mode = ::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                              ? static_cast<uint32_t>(existing.st_mode & 07777)
                              : options.newFileMode;
    // A named temporary (no O_TMPFILE) can be taken for an abandoned one by another writer of
    // the same file in the moment before it is locked: it is then made again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool named = false;
        std::string temporary;
        int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) {
            // EISDIR from kernels without the flag, EOPNOTSUPP from file systems without it.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return errno;
            }
            named = true;
            for (int tries = 0; fd < 0 && tries < 16; ++tries) {
                temporary = target + ReplacementSuffix();
                fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd < 0 && errno != EEXIST) {
                    return errno;
                }
            }
            if (fd < 0) {
                return EEXIST;
            }
        }
        const int locked = LockWhole(fd, F_WRLCK);
        if (named && (locked == EAGAIN || locked == EACCES)) {
            ::close(fd);  // being removed as abandoned
            continue;
        }
        int error = 0;
        if (!WriteAll(fd, data, size) || !SyncFile(fd)) {
            error = errno;
        } else if (::fchmod(fd, mode) != 0) {
            error = errno;
        } else if (options.setOwner && ::fchown(fd, options.ownerUid, options.ownerGid) != 0) {
            error = errno;
        }
        StopPoint("replace-file-written");
        if (error == 0 && !named) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd);
            error = EEXIST;
            for (int tries = 0; error == EEXIST && tries < 16; ++tries) {
                temporary = target + ReplacementSuffix();
                error =
                    ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            }
            if (error != 0) {
                temporary.clear();
            }
        }
        StopPoint("replace-file-linked");
        if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
            error = errno;
            if (named && error == ENOENT) {
                ::close(fd);  // removed as abandoned before it was locked
                continue;
            }
        }
        if (error != 0 && !temporary.empty()) {
            ::unlink(temporary.c_str());
        }
        ::close(fd);
        if (error != 0) {
            return error;
        }
        // Makes the renamed entry itself durable; the new contents are in place either way.
        SyncPath(folder.c_str());
        return 0;
    }
    return EAGAIN;
}

std::string TempFolder()
{
    const char* dir = std::getenv("TMPDIR");
    if (dir && *dir)
        return dir;
    return "/tmp";
}

std::string ErrorText(int error)
{
    char buffer[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return text ? text : "";
}

}  // namespace ZEL::os
