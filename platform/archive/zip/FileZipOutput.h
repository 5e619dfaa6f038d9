#pragma once
// An archive written into an open file from the descriptor's position at creation. The
// descriptor stays the caller's.
#include "archive/zip/ZipOutput.h"
#include "os/Handle.h"

namespace ZEL {

class FileZipOutput : public ZipOutput {
public:
    FileZipOutput(os::Handle file, uint64_t start) : m_file(file), m_start(start) {}

    uint64_t GetStart() const override { return m_start; }
    bool WriteAt(uint64_t position, const void* data, size_t size) override;

private:
    os::Handle m_file;
    uint64_t m_start;
};

}  // namespace ZEL
