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

protected:
    // Seek for a stream of `size` bytes whose position may lie past its end but never before
    // its start (kInvalidArgument, position unchanged).
    static Result MovePosition(uint64_t& position, uint64_t size, int64_t offset, uint32_t origin,
                               uint64_t* newPosition)
    {
        int64_t base = 0;
        switch (origin) {
        case kSeekSet: break;
        case kSeekCurrent: base = static_cast<int64_t>(position); break;
        case kSeekEnd: base = static_cast<int64_t>(size); break;
        default: return kInvalidFunction;
        }
        if (offset < 0 && base + offset < 0) {
            return kInvalidArgument;
        }
        position = static_cast<uint64_t>(base + offset);
        if (newPosition != nullptr) {
            *newPosition = position;
        }
        return kOk;
    }
};

}  // namespace ZEL::archive
