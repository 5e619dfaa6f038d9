/*
 * Tears down an open store file and passes data-region reads and writes straight to the OS file
 * calls at explicit offsets, so no shared state is touched here.
 */
#include "cinder/cinderui/streaming/WadFile.h"

#include "os/FileAccess.h"
#include "os/SharedFile.h"

namespace ZEL {

WadFile::~WadFile()
{
    Close();
}

void WadFile::Close()
{
    os::UnmapFileShared(view, WadDirectory::kRegionSize);
    view = nullptr;
    file.reset();
}

bool WadFile::ReadAt(uint64_t offset, void* buffer, size_t count, size_t& done, int* error) const
{
    return os::ReadFileAt(file.get(), offset, buffer, count, done, error);
}

bool WadFile::WriteAt(uint64_t offset, const void* data, size_t count, int* error) const
{
    return os::WriteFileAt(file.get(), offset, data, count, error);
}

}  // namespace ZEL
