#pragma once
// Random access to the bytes of a file or a buffer, so that the readers of executable
// formats (ELF section tables, PE headers) do no I/O of their own: tests and fuzzers hand them
// memory, programs hand them an open file.
#include <cstddef>
#include <cstdint>

namespace ZEL::os {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Total number of bytes.
    virtual uint64_t Size() const = 0;
    // Copies size bytes starting at offset into buffer; false (buffer contents undefined)
    // unless every one of them could be read.
    [[nodiscard]] virtual bool ReadAt(uint64_t offset, void* buffer, size_t size) const = 0;
};

}  // namespace ZEL::os
