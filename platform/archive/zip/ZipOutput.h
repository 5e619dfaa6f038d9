#pragma once
// Where the archive writer puts its bytes: positioned writes, so that a local header can be
// completed after its data. A file (FileZipOutput) or memory (MemoryZipOutput, for tests and
// fuzzers).
#include <cstddef>
#include <cstdint>

namespace ZEL {

class ZipOutput {
public:
    virtual ~ZipOutput() = default;
    // The position of the archive's first byte; entry offsets count from the start of the
    // file, so an archive written after other data records where it really is.
    virtual uint64_t GetStart() const = 0;
    // Writes every byte at the position; false on a short or failed write.
    virtual bool WriteAt(uint64_t position, const void* data, size_t size) = 0;
};

}  // namespace ZEL
