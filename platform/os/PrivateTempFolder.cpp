#include "os/PrivateTempFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "os/FileRename.h"

namespace ZEL::os {
namespace {

constexpr size_t kUniqueLength = 6;  // mkdtemp's XXXXXX

// The lock of a folder, waiting while a sweeper holds it to look.
bool LockFolder(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool SameEntry(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

PrivateTempFolder::~PrivateTempFolder()
{
    Remove();
}

bool PrivateTempFolder::Create(const char* parent, const char* prefix, int* error)
{
    Remove();
    // A sweeper that looked at the new folder before its lock was taken may have removed it:
    // it is then made again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string path;
        if (!CreateTempFolder(parent, prefix, path, error))
            return false;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (error)
                *error = errno;
            ::rmdir(path.c_str());
            return false;
        }
        // A file system without locks keeps the folder unlocked: no sweeper removes it then.
        (void)LockFolder(fd);
        if (!SameEntry(fd, path)) {
            ::close(fd);
            continue;
        }
        m_path = path;
        m_lock.reset(fd);
        return true;
    }
    if (error)
        *error = EAGAIN;
    return false;
}

void PrivateTempFolder::Remove()
{
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        m_path.clear();
    }
    m_lock.reset();
}

int RemoveAbandonedTempFolders(const char* parent, const char* prefix)
{
    const std::string folder = parent;
    const size_t prefixLength = std::strlen(prefix);
    DIR* listing = ::opendir(parent);
    if (listing == nullptr)
        return 0;
    std::vector<std::string> candidates;
    while (const struct dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() == prefixLength + kUniqueLength && name.compare(0, prefixLength, prefix) == 0)
            candidates.push_back(folder + "/" + name);
    }
    ::closedir(listing);
    int removed = 0;
    for (const std::string& path : candidates) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by nobody: its owner and whoever it handed the lock to have ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameEntry(fd, path)) {
            std::error_code error;
            std::filesystem::remove_all(path, error);
            removed += error ? 0 : 1;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace ZEL::os
