#pragma once
// An input stream over a file, or over a range of one (a resource inside a program file), read
// with positioned reads: nothing is mapped, so a file cut short while it is read gives a read
// failure rather than a fault.
#include <cstdint>
#include <string>

#include "archive/InStream.h"
#include "os/FileByteSource.h"

namespace ZEL::archive {

class FileInStream : public InStream {
public:
    // The whole file; 0 or the system error number.
    [[nodiscard]] int Open(const std::string& path);
    // `size` bytes from `offset`; EINVAL when the range does not lie inside the file.
    [[nodiscard]] int Open(const std::string& path, uint64_t offset, uint64_t size);
    uint64_t Size() const { return m_size; }

    Result Read(void* data, uint32_t size, uint32_t* processed) override;
    Result Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) override;

private:
    os::FileByteSource m_file;
    uint64_t m_start = 0;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
};

}  // namespace ZEL::archive
