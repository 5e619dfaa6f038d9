#pragma once

#include <cstdint>

namespace ZEL {

// Progress of a compression or decompression, counted in input bytes consumed.
class CompressionCallback {
public:
    virtual ~CompressionCallback() = default;
    virtual void Begin(uint64_t totalInputBytes) = 0;
    virtual void Progress(uint64_t inputBytesDone, bool& cancel) = 0;
    virtual void ErrorLine(const char* text) = 0;
    virtual void LogLine(const char* text) = 0;
};

}  // namespace ZEL
