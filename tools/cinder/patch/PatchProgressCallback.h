#pragma once

#include <cstdint>

namespace ZEL {

// Progress of a patch application (and of the decompression of downloaded patch files).
class PatchProgressCallback {
public:
    virtual ~PatchProgressCallback() = default;
    virtual void Begin(uint64_t totalBytes) = 0;
    virtual void File(const char* path, uint64_t bytesDoneBefore, bool& cancel) = 0;
    // done: bytes done within the current file; second: not used by the receiver.
    virtual void Bytes(uint64_t done, uint64_t second, bool& cancel) = 0;
    virtual void ErrorLine(const char* text) = 0;
    virtual void LogLine(const char* text) = 0;
};

}  // namespace ZEL
