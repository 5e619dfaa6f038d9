/*
 * Serves delta data by copying byte ranges out of one file, which is opened at construction and
 * closed on destruction. If the open fails, every CopyRange returns false.
 */
#include "cinder/patch/FileDataSource.h"

#include "cinder/util/FileOperations.h"

namespace ZEL {

FileDataSource::FileDataSource(const std::string& path) : m_path(path), m_file(OpenFileUtf8(path, "rb"))
{
}

FileDataSource::~FileDataSource()
{
    if (m_file)
        std::fclose(m_file);
}

bool FileDataSource::CopyRange(uint64_t offset, uint64_t length, FILE* output, CopyBytesCallback* progress)
{
    if (!m_file)
        return false;
    return CopyFileWithProgress(m_file, offset, length, output, progress);
}

}  // namespace ZEL
