#pragma once

#include <cstdint>

namespace ZEL {

// Receives the progress of a byte copy or a digest computation, block by block.
class CopyBytesCallback {
public:
    virtual ~CopyBytesCallback() = default;
    // count: bytes just processed. Setting cancel stops the operation, which then fails.
    virtual void BytesDone(uint64_t count, bool& cancel) = 0;
    virtual void Message(const char* text) = 0;
};

}  // namespace ZEL
