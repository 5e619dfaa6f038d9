#include "os/FileRename.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

bool CreateTempFile(const char* folder, const char* prefix, std::string& path, int* error)
{
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        if (error)
            *error = errno;
        return false;
    }
    ::close(fd);
    path.assign(buffer.data());
    return true;
}

bool CreateTempFolder(const char* folder, const char* prefix, std::string& path, int* error)
{
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        if (error)
            *error = errno;
        return false;
    }
    path.assign(buffer.data());
    return true;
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
