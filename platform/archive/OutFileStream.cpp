/*
 * Creates a file for writing and passes each Write straight to it; Write fails with kFail when
 * Open did not succeed first.
 */
#include "archive/OutFileStream.h"

#include <cerrno>

#include "os/FileSystem.h"

namespace ZEL::archive {

OutFileStream::~OutFileStream() = default;

int OutFileStream::Open(const std::string& path)
{
    int error = 0;
    m_file.reset(os::CreateFileForWriting(path.c_str(), &error));
    // When the create fails without giving an error number, EIO is reported, so a failed open
    // never returns 0.
    return !m_file ? (error != 0 ? error : EIO) : 0;
}

Result OutFileStream::Write(const void* data, uint32_t size, uint32_t* processed)
{
    if (processed != nullptr) {
        *processed = 0;
    }
    if (!m_file) {
        return kFail;
    }
    // errno is cleared first, so a failed write that sets no error number reports EIO and not a
    // stale value.
    errno = 0;
    if (!os::WriteToFile(m_file.get(), data, size)) {
        return ResultFromError(errno != 0 ? errno : EIO);
    }
    if (processed != nullptr) {
        *processed = size;
    }
    return kOk;
}

}  // namespace ZEL::archive
