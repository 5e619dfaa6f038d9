/*
 * Supplies an entry's status and data from a file, either opened here by path or from a caller's
 * descriptor. Reads use an offset of this source's own, starting at 0.
 */
#include "archive/zip/FileZipSource.h"

#include "os/File.h"
#include "os/FileAccess.h"

namespace ZEL {

// m_opened is declared before m_file, so the file is opened first and m_file takes its handle.
// IsOpen then tells whether the open worked.
FileZipSource::FileZipSource(const std::string& path)
    : m_opened(os::OpenFileForReading(path.c_str(), true)), m_file(m_opened.get())
{
}

FileZipSource::~FileZipSource() = default;

bool FileZipSource::GetInfo(ZipSourceInfo& info)
{
    os::FileStatus status;
    // A source whose open failed gives no info, so AddEntry returns kZipCannotOpen before it
    // writes anything.
    if (!IsOpen() || !os::GetFileStatus(m_file, status)) {
        return false;
    }
    info.size = status.size;
    info.accessTime = status.accessTime;
    info.modifyTime = status.modifyTime;
    info.creationTime = status.creationTime;
    info.mode = status.mode;
    info.isFolder = status.isFolder;
    return true;
}

bool FileZipSource::Read(void* buffer, size_t size, size_t& done)
{
    // Reads at this source's own offset, so the descriptor's position has no effect on what is
    // read. A done of 0 marks the end.
    if (!os::ReadFileAt(m_file, m_position, buffer, size, done)) {
        return false;
    }
    m_position += done;
    return true;
}

}  // namespace ZEL
