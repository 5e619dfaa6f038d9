#include "os/SharedFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ZEL::os {

namespace {

void SetSharedFileError(int* error, int value)
{
    if (error != nullptr)
        *error = value;
}

// The writer lock: a write lock over the whole file that belongs to this open file description,
// so it conflicts with every other open of the file, also in this process, and ends when the
// last descriptor of this open is closed.
int TakeWriterLock(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return 0;
    return errno == EAGAIN || errno == EACCES ? kSharingViolation : errno;
}

Handle OpenChecked(const char* path, int flags, bool writer, int* error)
{
    if (path == nullptr || *path == '\0') {
        SetSharedFileError(error, ENOENT);
        return kNullHandle;
    }
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetSharedFileError(error, errno);
        return kNullHandle;
    }
    struct stat info;
    int failure = 0;
    if (::fstat(fd, &info) != 0)
        failure = errno;
    else if (S_ISDIR(info.st_mode))
        failure = EISDIR;
    else if (writer)
        failure = TakeWriterLock(fd);
    if (failure != 0) {
        SetSharedFileError(error, failure);
        ::close(fd);
        return kNullHandle;
    }
    SetSharedFileError(error, 0);
    return fd;
}

}  // namespace

Handle OpenSharedFile(const char* path, bool writer, int* error)
{
    return OpenChecked(path, writer ? O_RDWR : O_RDONLY, writer, error);
}

Handle CreateSharedFile(const char* path, int* error)
{
    // No O_TRUNC: the file is emptied only once its writer lock is ours, so a file that another
    // writer holds keeps its bytes.
    Handle file = OpenChecked(path, O_RDWR | O_CREAT, true, error);
    if (file == kNullHandle)
        return kNullHandle;
    // A file that is empty already (a new one) is not truncated: ext4 takes a truncation to 0
    // for a file being replaced and flushes all that was written to it when it is closed, in
    // the closing thread, which would cost the store's owner a writeback of every asset.
    struct stat info {};
    if (::fstat(file, &info) == 0 && info.st_size == 0)
        return file;
    if (!SetFileSize(file, 0, error)) {
        ::close(file);
        return kNullHandle;
    }
    return file;
}

void* MapFileShared(Handle file, size_t size, bool writable, int* error)
{
    if (size == 0) {
        SetSharedFileError(error, EINVAL);
        return nullptr;
    }
    void* view = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, file, 0);
    if (view == MAP_FAILED) {
        SetSharedFileError(error, errno);
        return nullptr;
    }
    SetSharedFileError(error, 0);
    return view;
}

void UnmapFileShared(void* view, size_t size)
{
    if (view != nullptr)
        ::munmap(view, size);
}

bool SetFileSize(Handle file, uint64_t size, int* error)
{
    int result;
    do {
        result = ::ftruncate(file, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        SetSharedFileError(error, errno);
        return false;
    }
    SetSharedFileError(error, 0);
    return true;
}

bool ListFolder(const char* path, std::vector<FolderEntry>& entries, int* error)
{
    entries.clear();
    DIR* folder = ::opendir(path);
    if (folder == nullptr) {
        SetSharedFileError(error, errno);
        return false;
    }
    const int fd = ::dirfd(folder);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            const int failure = errno;
            ::closedir(folder);
            if (failure != 0) {
                entries.clear();
                SetSharedFileError(error, failure);
                return false;
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // A link counts as what it points to, as a folder scan of the original system sees it.
            struct stat info;
            const bool known = ::fstatat(fd, entry->d_name, &info, 0) == 0;
            isFolder = known && S_ISDIR(info.st_mode);
            isFile = known && S_ISREG(info.st_mode);
        }
        entries.push_back({name, isFolder, isFile});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    SetSharedFileError(error, 0);
    return true;
}

}  // namespace ZEL::os
