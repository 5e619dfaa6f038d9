#pragma once

#include <cstdint>

namespace ZEL {

// Progress and messages of a listing, digest computation or folder check.
class VerifyProgressCallback {
public:
    virtual ~VerifyProgressCallback() = default;
    virtual void Progress(uint64_t done, uint64_t total, bool& cancel) = 0;
    virtual void LogLine(const char* text) = 0;
    virtual void ErrorLine(const char* text) = 0;
};

}  // namespace ZEL
