#pragma once

#include <cstdint>

namespace ZEL {

// Progress of one file's delta application.
class DeltaProgressUpdater {
public:
    virtual void Progress(uint64_t done, uint64_t total, bool& cancel) = 0;
    virtual void Message(const char* text) = 0;

protected:
    ~DeltaProgressUpdater() = default;
};

}  // namespace ZEL
