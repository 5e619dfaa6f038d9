#pragma once
// A ByteSource over a file opened read-only: positioned reads (pread), nothing mapped or
// loaded, so a large or hostile file costs only the bytes a reader asks for.
#include <string>

#include "os/ByteSource.h"

namespace ZEL::os {

class FileByteSource : public ByteSource {
public:
    FileByteSource() = default;
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    // Opens a regular file (following links); 0 or the system error number. The size is
    // taken once, here.
    [[nodiscard]] int Open(const std::string& path);
    void Close();

    uint64_t Size() const override { return m_size; }
    [[nodiscard]] bool ReadAt(uint64_t offset, void* buffer, size_t size) const override;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

}  // namespace ZEL::os
