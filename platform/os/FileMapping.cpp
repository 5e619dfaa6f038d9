/*
 * Maps a file read-only and private from its first byte, and unmaps it. A failure returns nullptr
 * with errno in the optional `error`, which is set to 0 on success.
 */
#include "os/FileMapping.h"

#include <sys/mman.h>
#include <cerrno>

namespace ZEL::os {

const void* MapFileReadOnly(Handle file, size_t size, int* error)
{
    if (size == 0) {
        if (error != nullptr)
            *error = EINVAL;
        return nullptr;
    }
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
    if (view == MAP_FAILED) {
        if (error != nullptr)
            *error = errno;
        return nullptr;
    }
    if (error != nullptr)
        *error = 0;
    return view;
}

void UnmapFile(const void* view, size_t size)
{
    // The const_cast is needed only because munmap takes a non-const pointer.
    if (view != nullptr)
        ::munmap(const_cast<void*>(view), size);
}

}  // namespace ZEL::os
