/*
 * Each write goes to the given position of the descriptor through os::WriteFileAt.
 */
#include "archive/zip/FileZipOutput.h"

#include "os/FileAccess.h"

namespace ZEL {

bool FileZipOutput::WriteAt(uint64_t position, const void* data, size_t size)
{
    return os::WriteFileAt(m_file, position, data, size);
}

}  // namespace ZEL
