/*
 * Creates, opens, maps and removes shared memory held by file descriptors: sealed memfds passed
 * between processes by descriptor number, and POSIX named sections under "/<name>". Each object is
 * sized with SetSize right after it is created, and its size is read back with GetSize when it is
 * opened. Mapping, protecting, reading and removal then work on the descriptor or the name.
 */
#include "os/SharedMemory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/Process.h"

namespace ZEL::os {
namespace {

// F_SEAL_SEAL stops anyone from changing the seals afterwards, so the fixed size cannot be
// unsealed later.
constexpr unsigned kRequiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

bool SetSize(int fd, size_t size)
{
    int result;
    do {
        result = ::ftruncate(fd, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool GetSize(int fd, size_t& size)
{
    struct stat st;
    // Anything but a regular file fails.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        return false;
    }
    size = static_cast<size_t>(st.st_size);
    return true;
}

std::string SectionPath(const char* name)
{
    return std::string("/") + name;
}

}  // namespace

uint32_t GetAllocationGranularity()
{
    // A constant, whatever the system's page size is.
    return 65536;
}

Handle CreateSharedMemory(size_t size)
{
    if (size == 0) {
        return kNullHandle;
    }
    int fd = ::memfd_create("zel-shared-memory", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return kNullHandle;
    }
    // The size must be set before sealing: once F_SEAL_GROW and F_SEAL_SHRINK are added, ftruncate
    // on this descriptor fails.
    if (!SetSize(fd, size) || ::fcntl(fd, F_ADD_SEALS, kRequiredSeals) != 0) {
        ::close(fd);
        return kNullHandle;
    }
    return fd;
}

Handle OpenSharedMemoryOfProcess(uint32_t pid, uint32_t value, size_t& size)
{
    size = 0;
    Handle fd = DuplicateHandleFromProcess(pid, value);
    if (fd == kNullHandle) {
        return kNullHandle;
    }
    // A memfd whose size cannot shrink: anything else (a plain file, an unsealed memfd)
    // could be cut short under our view and turn a ring access into SIGBUS.
    int seals = ::fcntl(fd, F_GET_SEALS);
    size_t actual = 0;
    // A zero-sized object is refused as well, since a view of zero bytes cannot be mapped.
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0 || !GetSize(fd, actual) || actual == 0) {
        ::close(fd);
        return kNullHandle;
    }
    size = actual;
    return fd;
}

void* MapSharedMemory(Handle mapping, size_t size)
{
    return MapNamedSharedMemory(mapping, size, false);
}

void UnmapSharedMemory(void* view, size_t size)
{
    if (view != nullptr) {
        ::munmap(view, size);
    }
}

bool ProtectSharedMemory(void* view, size_t size, bool readOnly)
{
    return ::mprotect(view, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
}

Handle CreateNamedSharedMemory(const char* name, size_t size)
{
    if (size == 0) {
        return kNullHandle;
    }
    // Any old object of this name is unlinked before the exclusive create, so O_EXCL fails only if
    // another creator takes the name in between.
    std::string path = SectionPath(name);
    ::shm_unlink(path.c_str());
    int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return kNullHandle;
    }
    // On a failed resize the descriptor is closed and the name unlinked, so no empty section is
    // left behind.
    if (!SetSize(fd, size)) {
        ::close(fd);
        ::shm_unlink(path.c_str());
        return kNullHandle;
    }
    return fd;
}

Handle OpenNamedSharedMemory(const char* name, bool readOnly, size_t& size)
{
    size = 0;
    std::string path = SectionPath(name);
    int fd = ::shm_open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0);
    if (fd < 0) {
        return kNullHandle;
    }
    if (!GetSize(fd, size)) {
        ::close(fd);
        return kNullHandle;
    }
    return fd;
}

void* MapNamedSharedMemory(Handle section, size_t size, bool readOnly)
{
    // A negative handle or a zero size gives nullptr without calling mmap.
    if (section < 0 || size == 0) {
        return nullptr;
    }
    void* view = ::mmap(nullptr, size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, section, 0);
    return view == MAP_FAILED ? nullptr : view;
}

bool ReadNamedSharedMemory(Handle section, void* buffer, size_t size, size_t& copied)
{
    copied = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (copied < size) {
        // Each read continues at offset copied, so a short read resumes where it stopped.
        const ssize_t got = ::pread(section, bytes + copied, size - copied, static_cast<off_t>(copied));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return false;
        }
        // End of the section: for a 4096-byte section and size 8192, copied ends at 4096 and the
        // call still returns true.
        if (got == 0) {
            break;
        }
        copied += static_cast<size_t>(got);
    }
    return true;
}

bool RemoveNamedSharedMemory(const char* name)
{
    return ::shm_unlink(SectionPath(name).c_str()) == 0;
}

int RemoveNamedSharedMemoryOfEndedProcesses(const char* prefix)
{
    // Where shm_open keeps its names on Linux.
    static const char kFolder[] = "/dev/shm";
    DIR* listing = ::opendir(kFolder);
    if (listing == nullptr) {
        return 0;
    }
    const size_t prefixLength = std::strlen(prefix);
    std::vector<std::string> candidates;
    while (const struct dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix, prefixLength) != 0) {
            continue;
        }
        const char* digits = name + prefixLength;
        char* end = nullptr;
        errno = 0;
        const unsigned long pid = std::strtoul(digits, &end, 10);
        // The first digit must be 1 to 9, which rejects leading zeros and the signs and blanks
        // strtoul would accept, and end must reach the end of the name. With prefix "zel-",
        // "zel-1234" gives pid 1234, while "zel-0123" and "zel-12a" are skipped.
        if (digits[0] >= '1' && digits[0] <= '9' && *end == '\0' && errno == 0 && pid <= 0x7fffffffu &&
            !IsProcessRunning(static_cast<uint32_t>(pid))) {
            candidates.emplace_back(name);
        }
    }
    ::closedir(listing);
    // Names are gathered and the listing closed before any is unlinked, so the folder does not
    // change while readdir walks it.
    int removed = 0;
    for (const std::string& name : candidates) {
        struct stat status {};
        const std::string path = std::string(kFolder) + "/" + name;
        // lstat does not follow links, so only a regular file owned by this effective user is
        // removed.
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
            RemoveNamedSharedMemory(name.c_str())) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace ZEL::os
