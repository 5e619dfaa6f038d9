#pragma once
// Entry data read from a file: opened by name (and closed again), or an open descriptor that
// stays the caller's. The data is read from the file's first byte to its end, whatever the
// descriptor's position.
#include <string>

#include "archive/zip/ZipSource.h"
#include "os/OwnedHandle.h"

namespace ZEL {

class FileZipSource : public ZipSource {
public:
    // Over a descriptor of the caller's.
    explicit FileZipSource(os::Handle file) : m_file(file) {}
    // Opens the file by path; Open tells whether that worked.
    explicit FileZipSource(const std::string& path);
    ~FileZipSource() override;
    FileZipSource(const FileZipSource&) = delete;
    FileZipSource& operator=(const FileZipSource&) = delete;

    bool IsOpen() const { return m_file != os::kNullHandle; }

    bool GetInfo(ZipSourceInfo& info) override;
    bool Read(void* buffer, size_t size, size_t& done) override;

private:
    os::OwnedHandle m_opened;             // the file opened by path; none over a caller's descriptor
    os::Handle m_file = os::kNullHandle;  // what is read: the file opened or the caller's descriptor
    uint64_t m_position = 0;
};

}  // namespace ZEL
