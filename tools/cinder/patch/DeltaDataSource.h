#pragma once

#include <cstdint>
#include <cstdio>

namespace ZEL {

class CopyBytesCallback;

// Supplies the added bytes of one file's delta list.
class DeltaDataSource {
public:
    virtual ~DeltaDataSource() = default;
    // Appends the delta data at [offset, offset + length) to output at its current position.
    virtual bool CopyRange(uint64_t offset, uint64_t length, FILE* output, CopyBytesCallback* progress) = 0;
};

}  // namespace ZEL
