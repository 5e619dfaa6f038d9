#pragma once
// A seekable input stream that an archive is read from. One reader at a time.
#include <cstdint>

#include "archive/ArchiveTypes.h"

namespace ZEL::archive {

class InStream {
public:
    virtual ~InStream() = default;
    // Reads up to size bytes at the position and moves it on; processed (when given) is the
    // count read. Fewer bytes than asked only at the end of the stream (0 there), with kOk.
    virtual Result Read(void* data, uint32_t size, uint32_t* processed) = 0;
    // Moves the position (origin kSeekSet, kSeekCurrent or kSeekEnd) and gives the new one.
    virtual Result Seek(int64_t offset, uint32_t origin, uint64_t* newPosition) = 0;
};

}  // namespace ZEL::archive
