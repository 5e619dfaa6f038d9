#pragma once
// Where an extracted item's bytes go.
#include <cstdint>

#include "archive/ArchiveTypes.h"

namespace ZEL::archive {

class OutStream {
public:
    virtual ~OutStream() = default;
    // Writes every byte or fails; processed (when given) is the count written.
    virtual Result Write(const void* data, uint32_t size, uint32_t* processed) = 0;
};

}  // namespace ZEL::archive
